// Picture downloads against the device client and the simulated device: a batch's pictures are
// written into the save folder and reported one by one; the name-format set's calls, the cut-outs,
// the progress and the show mode of traffic products.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <tuple>

#include "framework/Settings.h"
#include "interfaces/INameFormatConfigMgrSet.h"
#include "media/recording/CDownloadRemotePictureCtrl.h"
#include "media/recording/tests/DeviceDownloadHost.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

namespace fs = std::filesystem;

// The device of the host's login, holding an empty picture and two small files.
const char* kDevices = R"({"devices": [{
  "address": "10.1.0.5", "port": 37777, "channels": 2, "user": "admin", "password": "secret1",
  "files": {"/pic/empty.jpg": "", "/pic/2.jpg": "second", "/pic/3.jpg": "third"}
}]})";

// Day 20801 of the epoch, times 86400. Expected file names spell it as 20261214000000, so names
// are built from UTC, whatever zone the test machine is in.
constexpr int64_t kUtc = 1797206400;  // 2026-12-14 00:00:00 UTC

// The tests fill this by position, so the field order matters: {"/pic/a.jpg", 2048, 1, kUtc, 11,
// 7} sets path, length, channel, utc, recNo and groupID.
struct Picture {
    std::string path;
    // Bytes the request claims. It need not match the device's file, and tests often leave it
    // wrong.
    int length = 1024;
    // Counted from 0 here, while file names and naming records count from 1.
    int channel = 0;
    int64_t utc = kUtc;
    int recNo = 1;
    int groupID = 0;
};

// A missing file reads as an empty string, so comparing with a non-empty text also proves that the
// file exists and lets a test poll for it.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The name-format set's provider as a test sees it: what each slot was asked, on the worker's thread.
struct NameFormats {
    // The recording slots take this on the worker's thread. A test holds it to read the records or
    // to change info between batches, and must let it go before waiting for a batch, or the worker
    // blocks in a slot.
    std::mutex mutex;
    std::vector<int> formatCodes;
    std::vector<Partsdeck::INameFormatConfigMgrSet::NameFormatRecord> namings;
    std::vector<std::tuple<std::string, std::string, bool>> placings;
    std::vector<std::tuple<std::string, int, int>> cutOuts;  // (cut-out path, first, second)
    std::vector<uint8_t> info = std::vector<uint8_t>(Avcore::CDownloadRemotePictureCtrl::kInfoBlockSize, 0);
    std::string name = "named";
    std::string placeAs;  // the final name the provider gives; empty keeps the path
    // Year, month from 1, day, hour, minute and second, read as local time.
    int32_t pictureTime[6] = {2026, 12, 14, 20, 30, 15};
    int preparations = 0;

    // The slots are bound to this object, so it has to outlive every batch that may call them.
    // With placing false PlacePicture stays unbound, and the control moves the picture to its
    // final path itself. GetPictureTime is left out here; the one test that needs it binds it.
    void Bind(Partsdeck::INameFormatConfigMgrSet& set, bool placing) {
        set.FormatPictureName.bind(this, &NameFormats::FormatName);
        set.GetPictureInfo.bind(this, &NameFormats::FillInfo);
        set.GetNamingFormat.bind(this, &NameFormats::Format);
        set.CutOutPicture.bind(this, &NameFormats::CutOut);
        set.Slot5.bind(this, &NameFormats::Prepare);
        if (placing) {
            set.PlacePicture.bind(this, &NameFormats::Place);
        }
    }
    // Gives back a literal, so the pointer stays valid after the lock is released.
    const char* Format(int code) {
        std::lock_guard<std::mutex> lock(mutex);
        formatCodes.push_back(code);
        return "FMT";
    }
    bool FormatName(const Partsdeck::INameFormatConfigMgrSet::NameFormatRecord* record, char* buffer) {
        std::lock_guard<std::mutex> lock(mutex);
        namings.push_back(*record);
        // Cuts the name to 259 characters and a terminator; the caller's buffer must hold 260
        // bytes.
        std::snprintf(buffer, 260, "%s", name.c_str());
        return true;
    }
    // Copies the whole block whatever the picture is, so the receiver needs kInfoBlockSize bytes.
    bool FillInfo(const char*, void* block) {
        std::lock_guard<std::mutex> lock(mutex);
        std::memcpy(block, info.data(), info.size());
        return true;
    }
    // The path goes both ways: it comes in as the proposed file and goes out as the one really
    // used. With placeAs "placed.jpg", ".../pictures/named.jpg" becomes ".../pictures/placed.jpg".
    // The rename also takes the temporary file out of the work folder.
    bool Place(const char* temporary, char* path, bool show) {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before path is overwritten, so placings keeps the proposal and not the final
        // name.
        placings.emplace_back(temporary, path, show);
        std::string target = path;
        if (!placeAs.empty()) {
            target = fs::path(target).parent_path().string() + "/" + placeAs;
            std::snprintf(path, 260, "%s", target.c_str());
        }
        fs::rename(temporary, target);
        return true;
    }
    // Only records the call and writes no file, so the cut-out tests compare calls, not files on
    // disk.
    bool CutOut(const char*, int first, int second, const char* path) {
        std::lock_guard<std::mutex> lock(mutex);
        cutOuts.emplace_back(path, first, second);
        return true;
    }
    bool PictureTime(const char*, int32_t* parts) {
        std::memcpy(parts, pictureTime, sizeof(pictureTime));
        return true;
    }
    // Must not take the mutex: a test calls PrePictureDownload while holding it and expects the
    // count at once, so locking here would hang.
    void Prepare() { ++preparations; }
    // The copy goes byte by byte in the machine's own byte order, so the offset needs no
    // alignment, but offset + 4 must stay within the block.
    void SetInt(size_t offset, int32_t value) { std::memcpy(info.data() + offset, &value, sizeof(value)); }
};

class PictureDownloadTest : public DownloadTesting::DeviceDownloadHost {
  protected:
    // Devices, settings and the name-format set are all in place before the control is built, and
    // the login comes after it.
    void SetUp() override {
        DeviceDownloadHost::SetUp();
        ASSERT_EQ(DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText")(
                      kDevices),
                  1);
        workDir_ = fs::path(tempDir_) / "work";
        saveDir_ = folder_ / "pictures";
        const fs::path settings = fs::path(tempDir_) / "settings.json";
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before the variable points to them.
        std::ofstream(settings) << R"({"pictureDownloadWorkFolder": ")" << workDir_.string()
                                << R"(", "pageFileFolders": [")" << tempDir_ << R"("]})";
        ::setenv(Foundation::CSettings::kPathVariable, settings.c_str(), 1);
        // Registered with no slot bound. A test that binds nothing therefore sees the control's
        // own naming and placing.
        nameFormats_ = RegisterEmpty<Partsdeck::INameFormatConfigMgrSet>("");
        control_ = std::make_unique<Avcore::CDownloadRemotePictureCtrl>(&context_);
        StartAndLogin();
        stall_ = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_StallDevice)>("WIRELINK_Sim_StallDevice");
    }
    void TearDown() override {
        // Releases the device first, in case a test ended while it was stalled.
        stall_("10.1.0.5", 37777, 0);
        // The control holds a pointer to the host's context, so it goes before the host is torn
        // down.
        control_.reset();
        ::unsetenv(Foundation::CSettings::kPathVariable);
        DeviceDownloadHost::TearDown();
    }

    // Builds a request that is valid by default. The members of extra, a JSON object, replace or
    // add top-level ones: {"AttrTimeType": 1} overrides the 0 set below. Text that does not parse
    // is ignored without a failure, and an empty picture list leaves "Files" out altogether.
    std::string Request(const std::vector<Picture>& pictures, const std::string& extra = "") {
        Json::Value root;
        for (const Picture& picture : pictures) {
            Json::Value file;
            file["Channel"] = picture.channel;
            file["Length"] = picture.length;
            file["GroupID"] = picture.groupID;
            file["UTC"] = static_cast<Json::Int64>(picture.utc);
            file["RecNo"] = picture.recNo;
            file["Path"] = picture.path;
            file["CustomFileName"] = "";
            root["Files"].append(file);
        }
        root["NameCaps"] = "caps";
        root["AttrTimeType"] = 0;
        root["SavedDir"] = saveDir_.string();
        Json::Value more;
        if (!extra.empty() && Foundation::ParseJson(extra, more)) {
            for (const std::string& key : more.getMemberNames()) {
                root[key] = more[key];
            }
        }
        return Foundation::WriteFastJson(root);
    }
    // True means that the batch was accepted. Its pictures arrive later, while the test pumps.
    bool Start(const std::string& request) { return control_->StartPictureDownload(request.c_str()); }
    // Pumps until the batch's last picture is handled and reported.
    bool WaitForBatch(int files) {
        // Both the control's counter and the last delivered event must show the count. Events pile
        // up over a whole test, so after an earlier batch of the same size the event half is
        // already met; tests that repeat a batch count the extra-info events instead.
        return PumpUntil([&] {
            const auto progress = Events("PicDownloadProgress");
            return control_->GetPictureDownloadMsg(3) == files && !progress.empty() &&
                   progress.back()["Progress"]["FileCount"] == files;
        });
    }
    size_t WorkFiles() {
        return static_cast<size_t>(std::distance(fs::directory_iterator(workDir_), fs::directory_iterator()));
    }
    // The assertion leaves only this helper, not the test that called it.
    void Stall(bool stalled) { ASSERT_EQ(stall_("10.1.0.5", 37777, stalled ? 1 : 0), 1); }

    fs::path workDir_;
    fs::path saveDir_;
    Foundation::CSharedPtr<Partsdeck::INameFormatConfigMgrSet> nameFormats_;
    std::unique_ptr<Avcore::CDownloadRemotePictureCtrl> control_;
    decltype(&WIRELINK_Sim_StallDevice) stall_ = nullptr;
};

// Nobody names the pictures here: each keeps its time, channel and record number as its name.
TEST_F(PictureDownloadTest, ABatchWritesItsPicturesAndSendsTheirExtraInfo) {
    ASSERT_TRUE(fs::is_directory(workDir_)) << "the work folder is made when the sets are fetched";
    ASSERT_TRUE(
        Start(Request({{"/pic/a.jpg", 2048, 1, kUtc, 11, 7}, {"/pic/b.jpg", 1024, 0, kUtc + 60, 12, 8}})));
    // 2048 + 1024 = 3072 bytes, and 3072 >> 10 = 3. The figure comes from the requested lengths,
    // so it is known before any data arrives.
    EXPECT_EQ(control_->GetPictureDownloadMsg(2), 3) << "KiB asked for";
    EXPECT_NE(CallLog().find("WIRELINK_DownLoadMultiFile login="), std::string::npos);
    ASSERT_TRUE(WaitForBatch(2));

    const auto extras = Events("PicDownloadExtraInfo");
    ASSERT_EQ(extras.size(), 2u);
    const Json::Value& first = extras[0]["ExtraInfo"];
    EXPECT_EQ(first["Channel"], 1);
    EXPECT_EQ(first["GroupID"], 7);
    EXPECT_EQ(first["UTC"].asUInt(), static_cast<uint32_t>(kUtc));
    EXPECT_EQ(first["RecNo"], 11);
    // The name is the UTC time, the channel plus 1 and the record number: channel 1 and record 11
    // give "_2_11".
    EXPECT_EQ(first["localFilePath"], (saveDir_ / "20261214000000_2_11.jpg").string());
    EXPECT_EQ(extras[1]["ExtraInfo"]["localFilePath"], (saveDir_ / "20261214000100_1_12.jpg").string());
    uintmax_t bytes = 0;
    for (const Json::Value& extra : extras) {
        // The device's own picture, as the device painted it.
        const std::string data = ReadAll(extra["ExtraInfo"]["localFilePath"].asString());
        // A 1 x 1 placeholder for Decode to replace; the width of 160 checked below shows that it
        // did.
        Streamformat::Picture picture(1, 1, {0, 0, 0});
        ASSERT_TRUE(Streamformat::JpegCodec::Decode(reinterpret_cast<const uint8_t*>(data.data()),
                                                    data.size(), picture));
        EXPECT_EQ(picture.Width(), 160);
        bytes += data.size();
    }
    EXPECT_EQ(WorkFiles(), 0u) << "no temporary file stays behind";

    const Json::Value last = Events("PicDownloadProgress").back()["Progress"];
    // A percentage despite its name: it ends at 100 although 3072 bytes were asked for.
    EXPECT_EQ(last["FileSize"], 100);
    // The received bytes are added up before the shift. Two files of 1536 bytes make 3 KiB this
    // way, where shifting each one first would give 2.
    EXPECT_EQ(last["Speed"].asUInt(), bytes >> 10);
    EXPECT_EQ(control_->GetPictureDownloadMsg(0), 100);
    EXPECT_EQ(control_->GetPictureDownloadMsg(1), static_cast<int>(bytes >> 10));
    // An unknown mode answers 0.
    EXPECT_EQ(control_->GetPictureDownloadMsg(9), 0);
}

TEST_F(PictureDownloadTest, AnEmptyPictureIsCountedButNotReported) {
    // The empty file is requested with the default length of 1024, so the request itself gives no
    // hint that it is empty.
    ASSERT_TRUE(Start(Request({{"/pic/empty.jpg"}, {"/pic/2.jpg", 6, 0, kUtc, 2}})));
    // This wait would time out if the empty picture were not counted as handled.
    ASSERT_TRUE(WaitForBatch(2));
    const auto extras = Events("PicDownloadExtraInfo");
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0]["ExtraInfo"]["RecNo"], 2);
    EXPECT_EQ(ReadAll(extras[0]["ExtraInfo"]["localFilePath"].asString()), "second");
}

TEST_F(PictureDownloadTest, RefusedRequestsStartNothing) {
    // Each case below differs from this accepted request in one member, so a refusal can be put
    // down to that member.
    const std::string good = Request({{"/pic/2.jpg"}});
    Json::Value base;
    ASSERT_TRUE(Foundation::ParseJson(good, base));
    const auto without = [&](const char* key) {
        Json::Value copy = base;
        copy.removeMember(key);
        return Foundation::WriteFastJson(copy);
    };
    const auto with = [&](const char* key, const Json::Value& value) {
        Json::Value copy = base;
        copy[key] = value;
        return Foundation::WriteFastJson(copy);
    };
    Json::Value notAnObject(Json::arrayValue);
    notAnObject.append(3);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not JSON", "{Files"},
        {"an array", "[1]"},
        {"no files", without("Files")},
        {"an empty list", with("Files", Json::Value(Json::arrayValue))},
        {"a file that is no object", with("Files", notAnObject)},
        {"no name caps", without("NameCaps")},
        {"a time type as text", with("AttrTimeType", "1")},
        {"no folder", without("SavedDir")},
        {"a folder of two characters", with("SavedDir", "ab")},
        {"a folder too long", with("SavedDir", "/" + std::string(300, 'f'))},
    };
    // Clears the calls made so far, so the search below sees only what the refused requests
    // caused.
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    for (const auto& [what, request] : cases) {
        EXPECT_FALSE(Start(request)) << what;
    }
    // The refusals have to come before the device client is asked for anything.
    EXPECT_EQ(CallLog().find("WIRELINK_DownLoadMultiFile"), std::string::npos);
    EXPECT_FALSE(Start(""));
    EXPECT_FALSE(control_->StartPictureDownload(nullptr));
    // Stopping is allowed at any time and succeeds without a running batch.
    EXPECT_TRUE(control_->StopPictureDownload()) << "nothing runs";
    const Partsdeck::PictureProgress progress{0, -1, 10};
    EXPECT_EQ(control_->OnPictureProgress(0, &progress), -1) << "no download has that handle";
    // Succeeds here with no provider bound to the preparation slot.
    EXPECT_TRUE(control_->PrePictureDownload("anything"));
}

// The page reaches the four methods by name.
TEST_F(PictureDownloadTest, PageMethodsAnswerByName) {
    auto call = [&](const std::string& method, const std::string& params) {
        const std::string request = R"({"id": 5, "method": ")" + method + R"(", "params": )" + params + "}";
        Json::Value reply;
        // If the reply does not parse it stays null, and so does its "result", which then fails
        // the comparison.
        Foundation::ParseJson(registries_.Dispatcher().CallMethodSync(request.c_str()), reply);
        return reply["result"];
    };
    Json::Value params;
    // The parameter is a string that holds JSON text, so the request is encoded a second time
    // inside params.
    params["strFilesInfo"] = Request({{"/pic/2.jpg", 3072}});
    EXPECT_EQ(call("StartPictureDownload", Foundation::WriteFastJson(params)), true);
    // 3072 >> 10 = 3, although the file itself has only 6 bytes.
    EXPECT_EQ(call("GetPictureDownloadMsg", R"({"mode": 2})"), 3);
    ASSERT_TRUE(WaitForBatch(1));
    EXPECT_EQ(call("StopPictureDownload", "{}"), true);
    EXPECT_EQ(call("PrePictureDownload", R"({"config": ""})"), true);
}

// The 1000 ms timer reports while pictures are outstanding; a stop ends the batch.
TEST_F(PictureDownloadTest, ProgressIsReportedWhileTheBatchRunsAndAStopEndsIt) {
    // Stalled before the start, so no picture can arrive before the first tick and the zeros below
    // are certain.
    Stall(true);
    ASSERT_TRUE(Start(Request({{"/pic/2.jpg", 6}, {"/pic/3.jpg", 5}})));
    const uint64_t tick = timers_.Of(1000);
    ASSERT_NE(tick, 0u);
    // A result of 1 keeps the timer running; -1 would end it.
    EXPECT_EQ(timers_.Fire(tick), 1);
    ASSERT_TRUE(PumpUntil([&] { return Events("PicDownloadProgress").size() == 1; }));
    const Json::Value progress = Events("PicDownloadProgress")[0]["Progress"];
    EXPECT_EQ(progress["FileCount"], 0);
    EXPECT_EQ(progress["FileSize"], 0);
    EXPECT_EQ(progress["Speed"], 0);

    EXPECT_TRUE(control_->StopPictureDownload());
    EXPECT_NE(CallLog().find("WIRELINK_StopLoadMultiFile"), std::string::npos);
    // Released only after the stop, so a late answer from the device would show up as an extra
    // event below.
    Stall(false);
    // The timer outlives the stop, yet its tick sends nothing.
    EXPECT_EQ(timers_.Fire(tick), 1);
    Pump();
    EXPECT_EQ(Events("PicDownloadProgress").size(), 1u) << "stopped: nothing more to report";
    EXPECT_TRUE(Events("PicDownloadExtraInfo").empty());

    // The next batch works.
    ASSERT_TRUE(Start(Request({{"/pic/3.jpg", 5, 0, kUtc, 3}})));
    // The only earlier progress event has a count of 0, so it cannot satisfy this wait.
    ASSERT_TRUE(WaitForBatch(1));
    ASSERT_EQ(Events("PicDownloadExtraInfo").size(), 1u);
    EXPECT_EQ(ReadAll(saveDir_ / "20261214000000_1_3.jpg"), "third");
}

// With a provider the set names and places each picture; its naming record carries the format it
// gave for a "Camera" device.
TEST_F(PictureDownloadTest, TheNameFormatSetNamesAndPlacesThePictures) {
    NameFormats formats;
    // Differs from the name the set formats, so the checks can tell the proposed path from the one
    // handed back.
    formats.placeAs = "placed.jpg";
    formats.Bind(*nameFormats_, true);
    ASSERT_TRUE(Start(Request({{"/pic/2.jpg", 6, 1}})));
    ASSERT_TRUE(WaitForBatch(1));
    std::lock_guard<std::mutex> lock(formats.mutex);
    // The request names no device type, and the format code is then 5.
    EXPECT_EQ(formats.formatCodes, std::vector<int>{5});
    ASSERT_EQ(formats.namings.size(), 1u);
    const auto& naming = formats.namings[0];
    EXPECT_STREQ(naming.namingFormat, "FMT");
    EXPECT_STREQ(naming.nameCaps, "caps");
    // The folder reaches the provider with a slash added at its end.
    EXPECT_EQ(std::string(naming.saveFolder), saveDir_.string() + "/");
    EXPECT_EQ(fs::path(naming.tempPath).parent_path(), workDir_);
    // Channel 1 of the request, counted from 1.
    EXPECT_EQ(naming.channel, 2);
    ASSERT_EQ(formats.placings.size(), 1u);
    // The provider gave only "named"; the control added the folder and the extension.
    EXPECT_EQ(std::get<1>(formats.placings[0]), saveDir_.string() + "/named.jpg");
    EXPECT_FALSE(std::get<2>(formats.placings[0]));
    const auto extras = Events("PicDownloadExtraInfo");
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0]["ExtraInfo"]["localFilePath"], saveDir_.string() + "/placed.jpg") << "the set's path";
    EXPECT_EQ(ReadAll(saveDir_ / "placed.jpg"), "second");
    EXPECT_TRUE(control_->PrePictureDownload(""));
    EXPECT_EQ(formats.preparations, 1);
}

// For "ZORA" the byte at offset 532 of the information block picks the format code: zero and the
// character '2' give 3, 'A' gives 4.
TEST_F(PictureDownloadTest, ZoraNamingFormatsFollowTheMarker) {
    NameFormats formats;
    formats.Bind(*nameFormats_, false);
    for (const auto& [marker, code] : std::vector<std::pair<uint8_t, int>>{{0, 3}, {'2', 3}, {'A', 4}}) {
        {
            // Held only for this block. The worker needs the mutex in its slots once the batch
            // starts.
            std::lock_guard<std::mutex> lock(formats.mutex);
            formats.info[532] = marker;
            formats.formatCodes.clear();
        }
        // Events of earlier rounds are kept, so each round waits for one more than it found.
        const size_t before = Events("PicDownloadExtraInfo").size();
        ASSERT_TRUE(Start(Request({{"/pic/2.jpg", 6}}, R"({"DeviceType": "ZORA"})")));
        ASSERT_TRUE(PumpUntil([&] { return Events("PicDownloadExtraInfo").size() == before + 1; }));
        std::lock_guard<std::mutex> lock(formats.mutex);
        EXPECT_EQ(formats.formatCodes, std::vector<int>{code}) << "marker " << int(marker);
    }
    EXPECT_EQ(ReadAll(saveDir_ / "named.jpg"), "second") << "moved there, the set placing nothing";
}

// Each case: the kinds the page asks for, the information block, the cut-outs made.
TEST_F(PictureDownloadTest, CutOutsFollowTheKindsAskedForAndTheObjectsFound) {
    struct Case {
        const char* kinds;
        // Offsets into the information block, each with the 32-bit value stored there.
        std::vector<std::pair<size_t, int32_t>> values;
        // In the non-motor case faces 0 and 2 are marked by 1516 and 1518. Face 0 has the values 3
        // and 4 and is cut out. Face 1 has 5 and 6 but no mark, and face 2 is marked but its first
        // value is 0, so both are skipped.
        std::vector<size_t> markedBytes;  // set to 1: the object kind, the non-motor faces present
        std::vector<std::tuple<std::string, int, int>> cutOuts;
    };
    // "named" is the provider's name for the picture; each cut-out puts its suffix between that
    // and ".jpg".
    const std::string base = saveDir_.string() + "/named";
    // Plates and human faces share the values at 372 and 376, and byte 563 decides which of the
    // two is cut out. A zero first value stops "PlatePic", but not "CarCapture", "Aface" or
    // "LicenseCutout", which are still called with zeros. Unknown kinds are ignored. The calls
    // follow a fixed order and not the page's: "BinarizedPlate" is asked for before
    // "LicenseCutout", yet ".plate.jpg" comes first.
    const std::vector<Case> cases = {
        {R"(["PlatePic"])", {{372, 5}, {376, 6}}, {}, {{base + ".plate.jpg", 5, 6}}},
        {R"(["PlatePic"])", {{372, 5}, {376, 6}}, {563}, {}},
        {R"(["HumanFace"])", {{372, 5}, {376, 6}}, {563}, {{base + ".Humanface.jpg", 5, 6}}},
        {R"(["PlatePic"])", {{372, 0}, {376, 6}}, {}, {}},
        {R"(["DriverFace", "Aface"])",
         {{2468, 1}, {2472, 2}},
         {},
         {{base + ".MainDriver.jpg", 1, 2}, {base + ".AssistantDriver.jpg", 0, 0}}},
        {R"(["CarCapture"])", {{1476, 0}, {1480, 9}}, {}, {{base + ".Car.jpg", 0, 9}}},
        {R"(["NonMotorFace"])",
         {{1484, 3}, {1500, 4}, {1488, 5}, {1504, 6}, {1492, 0}, {1508, 7}},
         {1516, 1518},
         {{base + "_NonMotor_face0.jpg", 3, 4}}},
        {R"(["BinarizedPlate", "LicenseCutout", "Unknown"])",
         {{1468, 8}, {1472, 9}},
         {},
         {{base + ".plate.jpg", 0, 0}, {base + ".binarizedPlate.jpg", 8, 9}}},
        {R"([])", {{372, 5}, {376, 6}}, {}, {}},
    };
    NameFormats formats;
    formats.Bind(*nameFormats_, false);
    for (const Case& test : cases) {
        {
            std::lock_guard<std::mutex> lock(formats.mutex);
            // Wipes the whole block, so no value or mark of the previous case remains.
            std::fill(formats.info.begin(), formats.info.end(), 0);
            for (const auto& [offset, value] : test.values) {
                formats.SetInt(offset, value);
            }
            for (size_t offset : test.markedBytes) {
                formats.info[offset] = 1;
            }
            formats.cutOuts.clear();
        }
        const size_t before = Events("PicDownloadExtraInfo").size();
        ASSERT_TRUE(Start(Request({{"/pic/2.jpg", 6}}, std::string(R"({"SnapArr": )") + test.kinds + "}")));
        ASSERT_TRUE(PumpUntil([&] { return Events("PicDownloadExtraInfo").size() == before + 1; }));
        // The next case starts only after this picture is counted as handled.
        ASSERT_TRUE(PumpUntil([&] { return control_->GetPictureDownloadMsg(3) == 1; }));
        std::lock_guard<std::mutex> lock(formats.mutex);
        // Compares the order of the calls as well as their paths and values.
        EXPECT_EQ(formats.cutOuts, test.cutOuts) << test.kinds;
    }
}

TEST_F(PictureDownloadTest, ThePictureTakesItsOwnTimeWhenAsked) {
    NameFormats formats;
    // Only the time slot is bound, so the control still makes the file name, and makes it from the
    // request's UTC.
    nameFormats_->GetPictureTime.bind(&formats, &NameFormats::PictureTime);
    ASSERT_TRUE(Start(Request({{"/pic/2.jpg", 6, 0, kUtc, 4}}, R"({"AttrTimeType": 1})")));
    ASSERT_TRUE(WaitForBatch(1));
    // The expected time in the machine's own zone: tm counts years from 1900 and months from 0,
    // and the -1 below lets mktime work out daylight saving.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 14;
    local.tm_hour = 20;
    local.tm_min = 30;
    local.tm_sec = 15;
    local.tm_isdst = -1;
    struct stat info {};
    // The name still says 00:00:00 while the file's times say 20:30:15, so the setting changes the
    // file's times and not its name. Nothing reads the file before this call, as a read may move
    // its access time.
    ASSERT_EQ(::stat((saveDir_ / "20261214000000_1_4.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, std::mktime(&local));
    EXPECT_EQ(info.st_atime, std::mktime(&local));
}

// A "ZORA" page shows one picture at a time: while one is fetched, only the latest request waits.
TEST_F(PictureDownloadTest, ShowRequestsWaitForThePictureBeingShown) {
    // Show mode depends on the product here; the requests themselves carry no device type.
    productField_ = "ZORA";
    const auto show = [&](const char* path) {
        // This name sits at the top level of the request, beside "Files"; the member of the same
        // name inside each file stays empty.
        return Request({{path, 6}}, R"({"CustomFileName": "zoradownloadshowpic.jpg"})");
    };
    // Keeps the first picture in flight, so the later requests have something to wait for.
    Stall(true);
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    ASSERT_TRUE(Start(show("/pic/a.jpg")));
    // Kept because the first wait also runs at 1000 ms, and the interval alone would not tell the
    // two timers apart.
    const uint64_t progressTimer = timers_.Of(1000);
    ASSERT_TRUE(Start(show("/pic/2.jpg"))) << "waits";
    ASSERT_EQ(timers_.timers.size(), 2u);
    // Takes the highest id, which is the newest timer as long as ids grow.
    const uint64_t wait = timers_.timers.rbegin()->first;
    EXPECT_NE(wait, progressTimer);
    EXPECT_EQ(timers_.timers[wait].interval, 1000u) << "the first wait";
    ASSERT_TRUE(Start(show("/pic/3.jpg"))) << "replaces the waiting one";
    EXPECT_EQ(timers_.timers.count(wait), 0u) << "the earlier wait is killed";
    // A request that replaces a waiting one is retried after 100 ms instead of 1000.
    const uint64_t next = timers_.Of(100);
    ASSERT_NE(next, 0u);
    EXPECT_EQ(timers_.Fire(next), 1) << "the first picture is still being fetched";
    const std::string log = CallLog();
    // Counts the device calls: only the first picture may have started, and neither of the other
    // two.
    size_t starts = 0;
    for (size_t at = log.find("WIRELINK_DownLoadMultiFile"); at != std::string::npos;
         at = log.find("WIRELINK_DownLoadMultiFile", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 1u);

    Stall(false);
    ASSERT_TRUE(PumpUntil([&] { return !Events("PicDownloadProgress").empty(); }));
    const Json::Value shown = Events("PicDownloadProgress")[0]["Progress"];
    EXPECT_EQ(shown["FileCount"], 1);
    EXPECT_EQ(shown["FileSize"], 100);
    // The timer is fired until it answers -1, which it does once the first picture is finished and
    // the waiting request has begun.
    ASSERT_TRUE(PumpUntil([&] { return timers_.Fire(next) == -1; })) << "the waiting request starts";
    // All three requests write to the same file, so the text tells which came last: "third" and
    // not "second" shows that the replaced request was dropped.
    ASSERT_TRUE(PumpUntil([&] { return ReadAll(saveDir_ / "zoradownloadshowpic.jpg") == "third"; }));
    EXPECT_TRUE(Events("PicDownloadExtraInfo").empty()) << "shown pictures are not listed";
}

}  // namespace
