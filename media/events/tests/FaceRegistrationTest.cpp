// Face registration through the control's page methods: the queue of single faces, the person
// record, the free-space checks, the batch of a folder with its names, its count and its stop.
#include <unistd.h>

#include <gtest/gtest.h>

#include "media/events/CLocalServerCtrl.h"
#include "media/events/tests/EventsHost.h"

namespace {

using EventsTesting::EventsHost;
using EventsTesting::FilesIn;
using EventsTesting::Jpeg;
using EventsTesting::ReadFile;
namespace fs = std::filesystem;

// Each test starts from a running control with face reception switched on and an empty batch
// folder. Single faces go through Register() and SyncFaceRecognitionDB, batches through
// GetPicFileNum and StartBatchRegister; both report each face in a "FaceInfoRegister" event, and
// the fake device keeps what reached it in snap_.persons.
class FaceRegistrationTest : public EventsHost {
  protected:
    // The folder is permitted and the storage path set before the control exists and StartUp()
    // runs, so the control finds both in place from its first call.
    void SetUp() override {
        PermitFolder();
        n_.storage["LiveSnapshot"] = (folder_ / "live").string();
        control_ = RegisterObject(new Avcore::CLocalServerCtrl(&context_));
        StartUp();
        ASSERT_EQ(Call("StartRecvFacePic", Channel(0)), true);
        batch_ = folder_ / "batch";
        fs::create_directories(batch_);
    }
    // Also serves StopBatchRegister, which the stop test calls with -1.
    static Json::Value Channel(int channel) {
        Json::Value params;
        params["nChannel"] = channel;
        return params;
    }
    // The person goes in as JSON text inside a string, which lets a test hand over text that does
    // not parse. A true answer does not mean the face was registered or even queued; that shows
    // only in PendingFaceCount() and in the later event.
    Json::Value Register(const std::string& json, const std::string& name = "face.jpg", int type = 1) {
        Json::Value params;
        params["JsonConfig"] = json;
        params["szName"] = name;
        params["nOperateType"] = type;
        return Call("RegisterFaceInfo", params);
    }
    // Zero bytes are appended behind a real 32 x 32 JPEG until the file has the wanted length, so
    // the size checks can be met without large images. A value not above the JPEG's own length,
    // such as the default 0, leaves the picture as it is.
    void WritePicture(const fs::path& path, size_t bytes = 0) {
        std::vector<uint8_t> picture = Jpeg(32, 32);
        if (bytes > picture.size()) {
            picture.resize(bytes, 0);
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()),
                   static_cast<std::streamsize>(picture.size()));
    }
    // Runs the component thread until the test holds or the time is up.
    template <class Test>
    bool WaitFor(Test test) {
        // The steady clock keeps the limit at 10 seconds even if the system time is set meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (test()) {
                return true;
            }
            // Gives the face threads time to work between two pumps instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The answer stays in force for every later question until it is replaced or erased. The free
    // size counts in MiB, as the batch test with 10.25 MiB of pictures shows.
    void SpaceReply(int freeCount, int freeSize) {
        n_.replies["faceRecognitionServer.getGroupSpaceInfo"] =
            R"({"result": true, "params": {"freeCount": )" + std::to_string(freeCount) + R"(, "freeSize": )" +
            std::to_string(freeSize) + "}}";
    }
    Json::Value Path(const char* name, const fs::path& path) {
        Json::Value params;
        params[name] = path.string();
        return params;
    }

    // Handed to RegisterObject() on creation and not deleted by this fixture.
    Avcore::CLocalServerCtrl* control_ = nullptr;
    fs::path batch_;
};

TEST_F(FaceRegistrationTest, QueuedFacesAsATable) {
    // A single face names its picture relative to this root, so the "face.jpg" that Register()
    // sends by default is looked up here.
    WritePicture(fs::path(n_.roots.back().second) / "face.jpg");
    struct Case {
        std::string json;
        int status;
        bool deviceCall;
    };
    SpaceReply(10, 0);
    // Only the first face reaches the device. The 64-character name, the 32-character ID and the
    // face with its own token each end in an error status without a device call, so a failure here
    // must still produce its event.
    const Case cases[] = {
        {R"({"tag": "1", "Name": "Plain"})", 1, true},
        {R"({"tag": "2", "Name": ")" + std::string(64, 'n') + R"("})", 288620591, false},
        {R"({"tag": "3", "Name": "Full", "Token": 4})", 288620569, false},
        {R"({"tag": "4", "ID": ")" + std::string(32, '9') + R"("})", 288620591, false},
    };
    for (const Case& c : cases) {
        // Events and persons pile up over the whole test; without clearing both, the counts below
        // would include the cases before.
        ClearTexts();
        snap_.persons.clear();
        ASSERT_EQ(Register(c.json), true);
        // The queue is worked off here, not in Register(). The answer is true even for a face that
        // fails, so the outcome has to be read from the event.
        ASSERT_EQ(Call("SyncFaceRecognitionDB", Json::Value(Json::objectValue)), true);
        const std::vector<Json::Value> events = Events("FaceInfoRegister");
        ASSERT_EQ(events.size(), 1u) << c.json;
        EXPECT_EQ(events[0]["Status"], c.status) << c.json;
        // Only faces of a batch carry a file name; a single face is recognised by its tag.
        EXPECT_FALSE(events[0].isMember("FileName"));
        EXPECT_EQ(snap_.persons.size(), c.deviceCall ? 1u : 0u) << c.json;
    }
}

TEST_F(FaceRegistrationTest, SecondFaceUnderTheSameTagIsNotQueued) {
    WritePicture(fs::path(n_.roots.back().second) / "face.jpg");
    ASSERT_EQ(Register(R"({"tag": "7", "Name": "A", "Sex": "Female", "Birthday": "1985-07-21"})"), true);
    // The answer is true although the face is dropped: the tag 7 is already waiting, and the first
    // entry wins. The untagged face below is answered and dropped in the same way.
    ASSERT_EQ(Register(R"({"tag": "7", "Name": "B"})"), true);
    ASSERT_EQ(Register(R"({"Name": "untagged"})"), true);
    EXPECT_EQ(Register("not json"), false);
    Json::Value tag;
    tag["szTag"] = "unknown";
    // Deleting a tag that is not queued counts as done and leaves the queue alone.
    EXPECT_EQ(Call("DeleteOneFaceInfo", tag), true);
    // Three accepted calls leave one face: A is queued, B repeats its tag and the third has none.
    EXPECT_EQ(control_->Receiver()->PendingFaceCount(), 1u);
    ASSERT_EQ(Call("SyncFaceRecognitionDB", Json::Value(Json::objectValue)), true);
    ASSERT_EQ(snap_.persons.size(), 1u);
    EXPECT_EQ(snap_.persons[0].name, "A");
    EXPECT_EQ(snap_.persons[0].birthday, "1985-07-21");
    // "Female" in the page's JSON becomes 2 in the device's record; "#S2" in a picture name ends
    // in the same value.
    EXPECT_EQ(snap_.persons[0].sex, 2);
    EXPECT_EQ(snap_.persons[0].picture, ReadFile(fs::path(n_.roots.back().second) / "face.jpg"));
    ASSERT_EQ(Events("FaceInfoRegister").size(), 1u);
    EXPECT_EQ(Events("FaceInfoRegister")[0]["Tag"], "7");
    EXPECT_EQ(Events("FaceInfoRegister")[0]["Status"], 1);
    EXPECT_EQ(control_->Receiver()->PendingFaceCount(), 0u);

    // Deleted before any sync, so this face leaves the queue without reaching the device.
    ASSERT_EQ(Register(R"({"tag": "8", "Name": "C"})"), true);
    EXPECT_EQ(Call("DeleteOneFaceInfo",
                   [] {
                       Json::Value p;
                       p["szTag"] = "8";
                       return p;
                   }()),
              true);
    EXPECT_EQ(control_->Receiver()->PendingFaceCount(), 0u);
}

TEST_F(FaceRegistrationTest, PictureNamesCarryThePersonAndTheProvinceRule) {
    struct Case {
        const char* base;
        const char* name;
        const char* province;
        const char* country;
        int sex;
        const char* birthday;
    };
    // The fields after the name are read from left to right, and the first of province and country
    // settles the country. In row 1 the known province sets CN and the later "fr" is ignored; in
    // row 2 "fr" comes first and the province is dropped. An unknown province sets neither. A name
    // that starts with "#" stays whole as the person's name, yet its province is still read.
    const Case cases[] = {
        {"Li Lei#B19900102#S1#Pguangdong#Nfr", "Li Lei", "Guangdong", "CN", 1, "19900102"},
        {"Li Lei#B19900102#S1#Nfr#Pguangdong", "Li Lei", nullptr, "fr", 1, "19900102"},
        {"Ann#S2#Pnowhere", "Ann", nullptr, nullptr, 2, nullptr},
        {"#Pbeijing", "#Pbeijing", "Beijing", "CN", 0, nullptr},
    };
    for (const Case& c : cases) {
        const Json::Value person = Avcore::CEventPicReceiver::PersonOfPictureName(c.base);
        EXPECT_EQ(person["Name"], c.name) << c.base;
        // A missing member is a null value and not a string; reading it as "" lets a nullptr in
        // the table stand for "not set".
        EXPECT_EQ(person["Province"].isString() ? person["Province"].asString() : "",
                  c.province ? c.province : "")
            << c.base;
        EXPECT_EQ(person["Country"].isString() ? person["Country"].asString() : "",
                  c.country ? c.country : "")
            << c.base;
        // A 0 in the table skips this check; it does not prove that the member is missing.
        if (c.sex != 0) {
            EXPECT_EQ(person["Sex"], c.sex == 1 ? "Male" : "Female") << c.base;
        }
        if (c.birthday != nullptr) {
            EXPECT_EQ(person["Birthday"], c.birthday);
        }
    }
}

TEST_F(FaceRegistrationTest, BatchRegistersThePicturesOfAFolder) {
    WritePicture(batch_ / "Li Lei#B19900102#S1#Pguangdong#Nfr.jpg");
    WritePicture(batch_ / "Bo#S2.JPG");
    // The mixed-case ending keeps this file out of the count, as being a directory does for
    // "dir.jpg" below: four entries, two pictures.
    WritePicture(batch_ / "skipped.Jpg");
    fs::create_directories(batch_ / "dir.jpg");
    snap_.appendAnswer = 1;
    ASSERT_EQ(Call("GetPicFileNum", Path("szFilePath", batch_)), true);
    // The count comes as an event some time after the call has answered, and the batch takes its
    // files from that count, so the test waits before it starts the batch.
    ASSERT_TRUE(WaitFor([this] { return !Events("RegPicNum").empty(); }));
    EXPECT_EQ(Events("RegPicNum")[0]["num"], 2) << "regular files with their own .jpg or .JPG";
    EXPECT_EQ(Events("RegPicNum")[0]["status"], 0);
    Json::Value config;
    config["JsonConfig"] = R"({"GroupID": "3", "GroupName": "Staff"})";
    ASSERT_EQ(Call("StartBatchRegister", config), true);
    ASSERT_TRUE(WaitFor([this] { return Events("FaceInfoRegister").size() == 2; }));
    // Looked up by name so that the test does not depend on the order in which the folder's files
    // are registered.
    std::map<std::string, EventsTesting::FakeSnapManager::Person> byName;
    for (const auto& person : snap_.persons) {
        byName[person.name] = person;
    }
    ASSERT_EQ(byName.count("Li Lei"), 1u);
    // The digits 19900102 of the file name reach the device with dashes; PersonOfPictureName()
    // itself leaves them as written.
    EXPECT_EQ(byName["Li Lei"].birthday, "1990-01-02");
    EXPECT_EQ(byName["Li Lei"].sex, 1);
    EXPECT_EQ(byName["Li Lei"].province, "Guangdong");
    EXPECT_EQ(byName["Li Lei"].country, "CN");
    // The group comes from the batch's own JsonConfig and not from the file name.
    EXPECT_EQ(byName["Li Lei"].groupName, "Staff");
    EXPECT_EQ(byName["Li Lei"].picture, ReadFile(batch_ / "Li Lei#B19900102#S1#Pguangdong#Nfr.jpg"));
    EXPECT_EQ(byName["Bo"].sex, 2);
    for (const Json::Value& event : Events("FaceInfoRegister")) {
        // rfind() with position 0 tests for a prefix: the event carries the picture's full path,
        // not just its name.
        EXPECT_EQ(event["FileName"].asString().rfind(batch_.string() + "/", 0), 0u) << event;
    }
}

TEST_F(FaceRegistrationTest, FailedPicturesAreCopiedByTheirBaseNames) {
    WritePicture(batch_ / "A#S1.jpg");
    // The device's answer 5 becomes the event's status and puts the file on the list of failed
    // ones, which SaveFailRegisterFile copies from.
    snap_.appendAnswer = 5;
    Call("GetPicFileNum", Path("szFilePath", batch_));
    ASSERT_TRUE(WaitFor([this] { return !Events("RegPicNum").empty(); }));
    Json::Value config;
    config["JsonConfig"] = "{}";
    Call("StartBatchRegister", config);
    ASSERT_TRUE(WaitFor([this] { return control_->Receiver()->FailedFiles().size() == 1; }));
    EXPECT_EQ(Events("FaceInfoRegister").at(0)["Status"], 5);
    const fs::path failed = folder_ / "failed";
    fs::create_directories(failed);
    ASSERT_EQ(Call("SaveFailRegisterFile", Path("szFilePath", failed)), true);
    // The copy is written under a temporary name and renamed once whole: only its own name counts.
    ASSERT_TRUE(WaitFor([&] { return FilesIn(failed) == std::vector<std::string>{"A#S1.jpg"}; }));
}

TEST_F(FaceRegistrationTest, TooLittleSpaceEmptiesTheBatch) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        // Three files of 3,500 KiB make 10,500 KiB, or about 10.25 MiB, which is the sum the size
        // check below works on.
        WritePicture(batch_ / name, 3500 * 1024);
    }
    Json::Value token;
    token["nToken"] = 5;
    ASSERT_EQ(Call("SetFaceDBToken", token), true);
    // Three pictures for two free places give status 1, although 100 MiB would hold them. The
    // number found is still reported, but the file list is emptied.
    SpaceReply(2, 100);
    Call("GetPicFileNum", Path("szFilePath", batch_));
    ASSERT_TRUE(WaitFor([this] { return !Events("RegPicNum").empty(); }));
    EXPECT_EQ(Events("RegPicNum")[0]["num"], 3);
    EXPECT_EQ(Events("RegPicNum")[0]["status"], 1);
    EXPECT_TRUE(control_->Receiver()->BatchFiles().empty());
    Json::Value config;
    config["JsonConfig"] = "{}";
    Call("StartBatchRegister", config);
    // With no files left the batch's threads end by themselves, without a stop.
    EXPECT_TRUE(WaitFor([this] { return !control_->Receiver()->FaceThreadsAlive(); }));
    EXPECT_TRUE(snap_.persons.empty()) << "a batch after a refused count registers nothing";

    // Without this the next WaitFor() would be satisfied at once by the event of the previous
    // count.
    ClearTexts();
    // Five places are enough for three pictures, so now the size decides.
    SpaceReply(5, 10);
    Call("GetPicFileNum", Path("szFilePath", batch_));
    ASSERT_TRUE(WaitFor([this] { return !Events("RegPicNum").empty(); }));
    EXPECT_EQ(Events("RegPicNum")[0]["status"], 2) << "10.25 MiB of pictures is above 10 MiB free";
    // With no answer about the space the count ends in status -1.
    n_.replies.erase("faceRecognitionServer.getGroupSpaceInfo");
    ClearTexts();
    Call("GetPicFileNum", Path("szFilePath", batch_));
    ASSERT_TRUE(WaitFor([this] { return !Events("RegPicNum").empty(); }));
    EXPECT_EQ(Events("RegPicNum")[0]["status"], -1);
}

TEST_F(FaceRegistrationTest, TheLibrarysRoomIsReadAsWholeNumbersOnly) {
    struct Case {
        const char* params;
        int64_t freeCount;
        int64_t freeSize;
    };
    // 3.0 has no fraction and is read as 3. 1e300 and 18446744073709551615 do not fit a signed
    // 64-bit number, 2.5 is not whole and "10" is a string, so each of them gives -1 while the
    // call still returns true.
    const Case cases[] = {
        {R"({"freeCount": 12, "freeSize": 3.0})", 12, 3},
        {R"({"freeCount": 1e300, "freeSize": 18446744073709551615})", -1, -1},
        {R"({"freeCount": 2.5, "freeSize": "10"})", -1, -1},
    };
    for (const Case& c : cases) {
        n_.replies["faceRecognitionServer.getGroupSpaceInfo"] =
            std::string(R"({"result": true, "params": )") + c.params + "}";
        // Starting from 0 shows that the -1 is written by the call and not left over.
        int64_t freeCount = 0;
        int64_t freeSize = 0;
        EXPECT_TRUE(control_->Receiver()->GetFaceGroupSpaceInfo(n_.login, freeCount, freeSize)) << c.params;
        EXPECT_EQ(freeCount, c.freeCount) << c.params;
        EXPECT_EQ(freeSize, c.freeSize) << c.params;
    }
}

TEST_F(FaceRegistrationTest, StopAndExitLeaveNoFaceThread) {
    for (int i = 0; i < 20; ++i) {
        WritePicture(batch_ / ("p" + std::to_string(i) + ".jpg"));
    }
    Call("GetPicFileNum", Path("szFilePath", batch_));
    ASSERT_TRUE(WaitFor([this] { return !Events("RegPicNum").empty(); }));
    // With 20 ms for each append the 20 pictures need about 400 ms, so the stop arrives while the
    // batch still has work.
    snap_.appendDelayMs = 20;
    Json::Value config;
    config["JsonConfig"] = "{}";
    Call("StartBatchRegister", config);
    ASSERT_EQ(Call("StopBatchRegister", Channel(-1)), true);
    // The threads are checked straight after the signal without any waiting, so they must have
    // ended by the time Emit() returns.
    localFuncExit_.Emit();
    EXPECT_FALSE(control_->Receiver()->FaceThreadsAlive());
    EXPECT_LT(snap_.persons.size(), 20u) << "the batch ended early";
}

}  // namespace

// A face picture past the picture file bound (a sparse file of 4 GiB and 1,000 bytes, whose length
// an int would take for 1,000) is not read: its registration fails and no device hears of it.
TEST_F(FaceRegistrationTest, AFacePicturePastTheFileBoundFailsWithoutReachingTheDevice) {
    const fs::path picture = fs::path(n_.roots.back().second) / "huge.jpg";
    // The file begins as a valid JPEG, so its length is the only reason left for the failure.
    WritePicture(picture);
    // truncate() also lengthens a file, filling it with a hole. The shift is done in 64 bits
    // because 4 << 30 does not fit an int.
    ASSERT_EQ(::truncate(picture.c_str(), static_cast<off_t>((int64_t{4} << 30) + 1000)), 0);
    ASSERT_EQ(Register(R"({"tag": "9", "Name": "Huge"})", "huge.jpg"), true);
    ASSERT_EQ(Call("SyncFaceRecognitionDB", Json::Value(Json::objectValue)), true);
    ASSERT_TRUE(WaitFor([this] { return !Events("FaceInfoRegister").empty(); }));
    const std::vector<Json::Value> events = Events("FaceInfoRegister");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["Tag"], "9");
    EXPECT_EQ(events[0]["Status"], -1);
    EXPECT_TRUE(snap_.persons.empty());
}
