// Panorama joining against a simulated device and a scripted panorama program placed in the test's
// own host folder: the sensor order, the 688-byte request, the rotate mode, the program's verdicts,
// the lens information and the picture downloads.
#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IJpegDecSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/calibration/CAutoMultiVideoJoin.h"
#include "media/calibration/tests/DeviceSimulation.h"
#include "media/core/CJpegDec.h"
#include "media/players/tests/WindowsHost.h"
#include "platform/RunFolder.h"
#include "platform/tests/FullFolderWriters.h"

namespace {

using Avcore::CAutoMultiVideoJoin;
using namespace CalibrationTesting;

// Width and height differ so that a swap shows in the request. One prepared picture takes 64 * 48
// * 3 / 2 = 4608 bytes. SetUp's "getAVSAutoFTConfig" reply repeats both numbers as text, so they
// must change together.
constexpr int kWidth = 64;
constexpr int kPictureHeight = 48;

// Stands in for the customer and file system interfaces. User() and Host() read the strings at
// each call, so a test can move the user's folder after SetUp; the pointers they return last only
// until the string is assigned again.
struct JoinFolders {
    std::string user;
    std::string host;
    const char* User() { return user.c_str(); }
    const char* Host() { return host.c_str(); }
    const char* Root() { return "/"; }
    // The first two arguments are ignored: the file opened is exactly the name given, whatever
    // root or folder comes with it.
    FILE* Open(const char*, const char*, const char* name, const char* mode) { return std::fopen(name, mode); }
    // fclose writes out what fwrite still had buffered, so a full disk may first show in this
    // result; it is passed on unchanged.
    int Close(FILE* file) { return std::fclose(file); }
    // The result counts whole items of the given size, not bytes, and is less than count when a
    // write falls short.
    int Write(FILE* file, const void* data, int size, int count) {
        return static_cast<int>(std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), file));
    }
};

// Runs the real join component against a simulated device and a separate program. The test and the
// program share nothing but files in the host folder and the channel: Script() leaves the reply
// there before a join, Request() reads afterwards what the program received.
class JoiningTest : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::filesystem::path& base = base_.Path();
        folders_.user = (base / "user").string();
        folders_.host = (base / "host").string();
        std::filesystem::create_directories(folders_.user);
        std::filesystem::create_directories(folders_.host);
        // The program finds its folder from its own path, so this copy makes it read "script.json"
        // and leave "request.bin" in this test's host folder.
        std::filesystem::copy_file(JOIN_TEST_PROGRAM, base / "host" / "Stitchery");
        // The process number and test name keep tests running at the same time off each other's
        // channel. The program learns the name from the environment and the component through
        // SetChannelName, and both must get the same one.
        channel_ = "JoinTest" + std::to_string(::getpid()) + name;
        ::setenv("JOIN_TEST_CHANNEL", channel_.c_str(), 1);
        customer_->GetUserDirectory.bind(&folders_, &JoinFolders::User);
        auto files = RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        files->GetRootPath.bind(&folders_, &JoinFolders::Root);
        files->GetHostFolder.bind(&folders_, &JoinFolders::Host);
        files->OpenFile.bind(&folders_, &JoinFolders::Open);
        files->CloseFile.bind(&folders_, &JoinFolders::Close);
        files->WriteFile.bind(&folders_, &JoinFolders::Write);
        RegisterEmpty<Partsdeck::IDeviceManagerSet>()->GetLastLoginResult.bind(&device_, &SimulatedDevice::LastLogin);
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote->TransmitInfoOf.bind(&device_, &SimulatedDevice::Transmit);
        remote->TransmitInfoExOf.bind(&device_, &SimulatedDevice::TransmitEx);
        deviceCalls_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        RegisterEmpty<Partsdeck::IRemoteFileManagerSet>()->DownloadPiece.bind(&device_, &SimulatedDevice::Download);
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        RegisterEmpty<Partsdeck::IJpegDecSet>();
        Load<Avcore::CJpegDec>();
        join_ = Load<CAutoMultiVideoJoin>();
        join_->SetChannelName(channel_);
        StartUp();
        // Replies are looked up by method name; a test makes one step fail by changing or erasing
        // its entry.
        device_.replies["MultiVideo.genAVSAutoFTPicture"] = R"({"result":true})";
        device_.replies["MultiVideo.getAVSAutoFTConfig"] =
            R"({"result":true,"params":{"SrcWidth":64,"SrcHeight":48}})";
        // Only cameras 0 to 3 exist. The download tests ask for six and count on "/camera_4.jpg"
        // failing.
        for (int i = 0; i < 4; ++i) {
            device_.files["/camera_" + std::to_string(i) + ".jpg"] = SensorJpeg(i * 50, 3, kWidth, kPictureHeight);
        }
        Script(R"({"result": true})", true);
    }
    // The join's worker uses the folders, the device and the environment, so it has to end before
    // any of them is taken away.
    void TearDown() override {
        join_->WaitForJoin();
        ::unsetenv("JOIN_TEST_CHANNEL");
        WindowsHost::TearDown();
    }

    // The program reads the script afresh at each start, so this must come before the join it is
    // meant for. The reply travels as a string inside the JSON, which lets a test send text that
    // is not JSON itself.
    void Script(const std::string& reply, bool write) {
        Json::Value script;
        script["reply"] = reply;
        script["write"] = write;
        std::ofstream(folders_.host + "/script.json") << Foundation::WriteFastJson(script);
    }
    // Clears the earlier texts first, so the one event expected belongs to this join.
    // StartVideoJoin answers true even for a join that fails later; the outcome is only in the
    // event, which is complete once WaitForJoin returns. Without an event the result is a null
    // value.
    Json::Value Join(int startIndex, int num) {
        ClearTexts();
        Json::Value params;
        params["channel"] = 2;
        params["startIndex"] = startIndex;
        params["num"] = num;
        EXPECT_TRUE(Call("StartVideoJoin", params).asBool());
        join_->WaitForJoin();
        const std::vector<Json::Value> events = Events("JpegVideoJoinInfo");
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? Json::Value() : events.back();
    }
    bool Lens(const std::string& text) {
        Json::Value params;
        params["leninfo"] = text;
        return Call("SetLensInfo", params).asBool();
    }
    // The program's own copy of the bytes. It stays from one join to the next within a test, so an
    // empty result means that no join of this test has reached the program yet.
    std::vector<unsigned char> Request() { return ReadFile(folders_.host + "/request.bin"); }

    // Declared ahead of the other members, so it is destroyed after them.
    const platform::RunFolder base_{"join"};
    JoinFolders folders_;
    SimulatedDevice device_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceCalls_;
    Foundation::CSignal1<unsigned int> preLogout_;
    std::string channel_;
    CAutoMultiVideoJoin* join_ = nullptr;
};

// Four sensors from index 3 wrap at the total of 4: 3, then 4, 5 and 6 become 0, 1 and 2.
TEST_F(JoiningTest, AWrappedRangePreparesSensorsInOrderAndSendsTheFixedRequest) {
    ASSERT_TRUE(Lens(R"({"totalSensorNum": 4, "targetWidth": 3000, "lensInfo": {"rotate": 0}})"));
    const Json::Value event = Join(3, 4);
    EXPECT_EQ(join_->PreparedSensors(), (std::vector<int>{3, 0, 1, 2}));
    const std::vector<unsigned char> request = Request();
    ASSERT_EQ(request.size(), 688u);
    Avcore::PanoStitchRequest record{};
    std::memcpy(&record, request.data(), sizeof(record));
    const std::string work = folders_.user + "/dat/";
    // Raw offsets instead of field names, so a shifted layout fails here even if both sides were
    // built from the same header. The texts start 260 bytes apart, and 260 more bytes reach the
    // end at 688. The first path ends in a slash, the second does not.
    EXPECT_STREQ(reinterpret_cast<const char*>(request.data() + 168), work.c_str());
    EXPECT_STREQ(reinterpret_cast<const char*>(request.data() + 428), folders_.user.c_str());
    EXPECT_EQ(record.bytesPerImage, kWidth * kPictureHeight * 3 / 2);
    EXPECT_EQ(record.width, kWidth);
    EXPECT_EQ(record.height, kPictureHeight);
    EXPECT_EQ(record.channel, 2);
    EXPECT_EQ(record.lens.imageCount, 4);
    EXPECT_EQ(record.lens.targetWidth, 3000);
    // The data file holds the four pictures, back to back.
    EXPECT_EQ(std::stol(std::string(reinterpret_cast<const char*>(ReadFile(folders_.host + "/datasize.txt").data()),
                                    ReadFile(folders_.host + "/datasize.txt").size())),
              4L * record.bytesPerImage);
    ASSERT_TRUE(event["result"].asBool());
    EXPECT_EQ(event["pano"].asString(), work + "Zor_Pano.pto");
    EXPECT_EQ(event["dist"].asString(), work + "Zor_Pano_Config.dat");
    EXPECT_EQ(event["pic"].asString(), work + "pano.bmp");
    // The parameter file is UTF-8 now.
    const std::vector<unsigned char> pto = ReadFile(work + "Zor_Pano.pto");
    const std::string text(pto.begin(), pto.end());
    // The program wrote the last character as the two bytes b2 e2; the three bytes here show that
    // the join rewrote the file after the program finished.
    EXPECT_EQ(text, "p f2 w3000 h1000 \xe6\xb5\x8b");
    EXPECT_FALSE(join_->IsVideoJoining());
}

// Mode 2 with start index 1 is sent as 3.
TEST_F(JoiningTest, RotateModeTwoWithAnOddStartCarriesThree) {
    ASSERT_TRUE(Lens(R"({"totalSensorNum": 4, "lensInfo": {"rotate": 2}})"));
    Join(1, 2);
    Avcore::PanoStitchRequest record{};
    const std::vector<unsigned char> request = Request();
    ASSERT_EQ(request.size(), sizeof(record));
    std::memcpy(&record, request.data(), sizeof(record));
    EXPECT_EQ(record.lens.rotateMode, 3);
    // The lens information held by the component reads 3 after the join as well, not just the copy
    // in the request.
    EXPECT_EQ(join_->Lens().rotateMode, 3);
    // Rotated: the sizes are swapped.
    EXPECT_EQ(record.width, kPictureHeight);
    // The 64 x 48 source is announced as 48 x 64.
    EXPECT_EQ(record.height, kWidth);
    EXPECT_EQ(record.lens.imageWidth, kPictureHeight);
}

TEST_F(JoiningTest, TheProgramsVerdictDecidesTheEvent) {
    ASSERT_TRUE(Lens(R"({"totalSensorNum": 2})"));
    struct Case {
        const char* reply;
        bool result;
        int errorcode;
    };
    // Success needs a true result and no "errorCode" member at all: the second case fails although
    // its code is 0, and that 0 is what the event carries. A reply that cannot be parsed gives 1.
    const Case cases[] = {
        {R"({"result": true})", true, 0},
        {R"({"result": true, "errorCode": 0})", false, 0},
        {R"({"result": false, "errorCode": -7})", false, -7},
        {"not json", false, 1},
    };
    // The cases share one component, so the third and fourth joins start while the flag is still
    // set from the failure before them; it does not keep a new join from starting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Script(c.reply, true);
        const Json::Value event = Join(0, 2);
        EXPECT_EQ(event["result"].asBool(), c.result);
        if (!c.result) {
            EXPECT_EQ(event["errorcode"].asInt(), c.errorcode);
            EXPECT_TRUE(join_->IsVideoJoining());  // a failed join leaves it set
        }
    }
}

TEST_F(JoiningTest, FailingStepsGiveTheirErrorCodes) {
    ASSERT_TRUE(Lens(R"({"totalSensorNum": 2})"));
    // Only the width is reported, which is not enough to go on.
    device_.replies["MultiVideo.getAVSAutoFTConfig"] = R"({"result":true,"params":{"SrcWidth":64}})";
    EXPECT_EQ(Join(0, 2)["errorcode"].asInt(), CAutoMultiVideoJoin::kNoSourceSize);
    device_.replies["MultiVideo.getAVSAutoFTConfig"] = R"({"result":true,"params":{"SrcWidth":64,"SrcHeight":48}})";
    // Three bytes that are no JPEG: the download works, the decoding does not.
    device_.files["/camera_1.jpg"] = {1, 2, 3};
    EXPECT_EQ(Join(0, 2)["errorcode"].asInt(), CAutoMultiVideoJoin::kPictureFailed);
    // A picture of another size than the first: the request could name only one, so none is sent.
    device_.files["/camera_1.jpg"] = SensorJpeg(50, 3, kWidth / 2, kPictureHeight / 2);
    EXPECT_EQ(Join(0, 2)["errorcode"].asInt(), CAutoMultiVideoJoin::kPictureFailed);
    // Holds because each join so far in this test stopped before the program was started; a
    // successful one would have left its request behind.
    EXPECT_TRUE(Request().empty()) << "no request for the program";
    // Camera 1 still has the picture of the wrong size, so getting 1 instead of kPictureFailed
    // shows that the device is asked to take the pictures before any is prepared.
    device_.replies.erase("MultiVideo.genAVSAutoFTPicture");
    EXPECT_EQ(Join(0, 2)["errorcode"].asInt(), 1);
}

// The user's folder on a disk that is full once a join of two of the four sensors went through: the
// four pictures come again over their old bytes, but the data file of a join of all four does not
// fit. The join fails as a picture that could not be prepared, and the earlier data file stays whole
// beside no temporary (it is not cut to what fitted and handed to the program).
TEST_F(JoiningTest, ADataFileTheDiskRefusesFailsTheJoinAndKeepsTheEarlierOne) {
    // One mebibyte. Where such a disk cannot be mounted, the test is skipped, not failed.
    PlatformTesting::SmallFolder disk(1u << 20);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    // Only the user's folder moves to the small disk. The host folder stays where it was, so the
    // program's own files are not affected by the lack of space.
    folders_.user = disk.Path().string();
    ASSERT_TRUE(Lens(R"({"totalSensorNum": 4})"));
    ASSERT_TRUE(Join(0, 2)["result"].asBool());
    const auto before = PlatformTesting::FolderContents(disk);
    // Two pictures make 2 * 4608 = 9216 bytes; the join of all four needs 18432.
    ASSERT_EQ(before.at(CAutoMultiVideoJoin::kDataFile).size(), 2u * kWidth * kPictureHeight * 3 / 2);
    disk.Fill();
    const Json::Value event = Join(0, 4);
    EXPECT_FALSE(event["result"].asBool());
    EXPECT_EQ(event["errorcode"].asInt(), CAutoMultiVideoJoin::kPictureFailed);
    PlatformTesting::ExpectSameFiles(PlatformTesting::FolderContents(disk), before);
}

TEST_F(JoiningTest, LensInformationTakesOnlyValuesOfTheRightType) {
    // The nines fill the array beforehand, so the next call shows which elements it left alone.
    ASSERT_TRUE(Lens(R"({"lensInfo": {"distortion": [9, 9, 9, 9, 9, 9]}})"));
    // The call succeeds although two values have the wrong type: the text for "targetHeight" and
    // the fraction for "type" are passed over. An integer is accepted where a double is kept, as
    // for "focus", and a short array replaces just its own elements.
    ASSERT_TRUE(Lens(R"({"imageNums": 5, "targetHeight": "x", "lensInfo": {"distortion": [1, 2.5], "focus": 3,
                      "type": 1.5, "yawAngle": 12.5}})"));
    const Avcore::PanoLensParams lens = join_->Lens();
    EXPECT_DOUBLE_EQ(lens.distortion[0], 1.0);
    EXPECT_DOUBLE_EQ(lens.distortion[1], 2.5);
    EXPECT_DOUBLE_EQ(lens.distortion[2], 9.0);
    EXPECT_DOUBLE_EQ(lens.distortion[4], 9.0);
    EXPECT_DOUBLE_EQ(lens.focus, 3.0);
    EXPECT_DOUBLE_EQ(lens.yawAngle, 12.5);
    EXPECT_EQ(lens.lensType, 0);
    EXPECT_EQ(lens.imageCount, 5);
    EXPECT_EQ(lens.targetHeight, 0);
    // Unlike a single value of the wrong type, a "lensInfo" that is no object refuses the whole
    // text.
    for (const char* bad : {"", "not json", R"({"lensInfo": 3})"}) {
        EXPECT_FALSE(Lens(bad)) << bad;
    }
}

TEST_F(JoiningTest, DownloadingAllPictures) {
    Json::Value params;
    params["channel"] = 2;
    params["sensorNum"] = 0;
    // With no sensors the call answers false but still sends its event, with a null value in place
    // of the paths.
    EXPECT_FALSE(Call("DownloadAllPicFromDevice", params).asBool());
    std::vector<Json::Value> events = Events("PicturesResult");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].isNull());
    ClearTexts();
    params["sensorNum"] = 6;  // two more than the device has
    EXPECT_TRUE(Call("DownloadAllPicFromDevice", params).asBool());
    events = Events("PicturesResult");
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0]["path"].size(), 4u);
    EXPECT_EQ(events[0]["path"][3].asString(), folders_.user + "/camera_3.jpg");
    // The file on disk is byte for byte what the device sent.
    EXPECT_EQ(ReadFile(folders_.user + "/camera_3.jpg"), device_.files["/camera_3.jpg"]);
}

// The pictures held on the device's worker, one at a time, until the test lets each come.
struct HeldPictures {
    SimulatedDevice* device = nullptr;
    struct Held {
        int deviceID;
        std::string remote;
        std::string local;
        Partsdeck::LaterAnswer answer;
    };
    std::vector<Held> held;
    bool DownloadLater(int deviceID, const char* remote, const char* local, const Partsdeck::LaterAnswer* answer) {
        // The paths are copied into strings and the answer by value, since they are used after
        // this call has returned.
        held.push_back({deviceID, remote, local, *answer});
        return true;
    }
    // The last held picture comes (or fails) as the device sends it.
    void Finish() {
        // A copy, not a reference: the answer can ask for the next picture at once, which adds to
        // the list and may move its elements.
        const Held last = held.back();
        const int result = device->Download(last.deviceID, last.remote.c_str(), last.local.c_str()) ? 1 : 0;
        // The file is fetched in either case, but the answer is called only while someone still
        // waits for it.
        if (last.answer.Wanted()) {
            last.answer.done(result, nullptr);
        }
    }
};

// Answered later: the pictures come one after another off the component thread, the answer and the
// event once the row ends; a logout while one waits answers false at once with those that came.
TEST_F(JoiningTest, PicturesAnsweredLaterComeOneAfterAnotherAndEndWithTheirLogin) {
    HeldPictures pictures{&device_, {}};
    // SetUp binds just the immediate DownloadPiece; with this one bound too, the component takes
    // the pictures through later answers.
    Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "")
        ->DownloadPieceLater.bind(&pictures, &HeldPictures::DownloadLater);
    Json::Value params;
    params["channel"] = 2;
    params["sensorNum"] = 6;  // two more than the device has
    const Json::Value pending = Call("DownloadAllPicFromDevice", params);
    EXPECT_TRUE(pending.isNull()) << "answered before its pictures came";
    const int id = nextId_;
    // Five rounds for six sensors: cameras 0 to 3 come, camera 4 fails in the fifth, and camera 5
    // is never asked for.
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(pictures.held.size(), i + 1) << "one picture at a time";
        EXPECT_TRUE(texts_.Reply(id).isNull());
        pictures.Finish();
    }
    EXPECT_EQ(pictures.held.size(), 5u) << "the row ends at the first picture that did not come";
    // The picture that failed ends the row but does not turn the answer false.
    EXPECT_EQ(texts_.Reply(id)["result"], true);
    std::vector<Json::Value> events = Events("PicturesResult");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["path"].size(), 4u);

    ClearTexts();
    pictures.held.clear();
    Call("DownloadAllPicFromDevice", params);
    const int ended = nextId_;
    pictures.Finish();
    ASSERT_EQ(pictures.held.size(), 2u);
    // The signal carries the login the pictures were asked under; one picture has come and the
    // second is held at this point.
    preLogout_.Emit(static_cast<unsigned int>(device_.LastLogin()));
    EXPECT_EQ(texts_.Reply(ended)["result"], false);
    pictures.Finish();  // the device's late answer changes nothing
    // No third picture was requested after the logout.
    EXPECT_EQ(pictures.held.size(), 2u);
    events = Events("PicturesResult");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["path"].size(), 1u);
}

TEST_F(JoiningTest, UploadSendsTheConfigurationThenThePanoramaFile) {
    // Before any join there is no panorama to send, so the call fails without contacting the
    // device for an upload.
    EXPECT_FALSE(Call("UpLoadSpliceFile", Json::Value([] {
                          Json::Value p;
                          p["channel"] = 1;
                          return p;
                      }()))
                     .asBool());
    EXPECT_TRUE(device_.uploads.empty());
    ASSERT_TRUE(Lens(R"({"totalSensorNum": 2})"));
    // The join leaves the two output files that the upload then reads from the "dat" folder.
    ASSERT_TRUE(Join(0, 2)["result"].asBool());
    Json::Value params;
    params["channel"] = 1;
    EXPECT_TRUE(Call("UpLoadSpliceFile", params).asBool());
    ASSERT_EQ(device_.uploads.size(), 2u);
    EXPECT_EQ(device_.uploads[0].request["params"]["FileFormat"].asString(), "config");
    EXPECT_EQ(device_.uploads[1].request["params"]["FileFormat"].asString(), "pto");
    EXPECT_EQ(device_.uploads[0].data, ReadFile(folders_.user + "/dat/Zor_Pano_Config.dat"));
}

}  // namespace
