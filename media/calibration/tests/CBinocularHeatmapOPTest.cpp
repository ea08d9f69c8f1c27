/*
 * Runs radiometry captures against a scripted camera and real files, then checks the histogram,
 * the gain map and the frame header. The camera answers a frame request only after the file fake
 * has reported the previous frame written, so it is known which request becomes which record.
 * Answers and reports come back through a component queue that the test itself runs while it
 * waits; a plain blocking wait would see none. A test sets the camera's script before it starts a
 * capture, because the requests are answered on another thread.
 */
#include "media/calibration/CBinocularHeatmapOP.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include <json/json.h>

#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/calibration/tests/ComponentQueue.h"
#include "media/calibration/tests/DeviceCallsOnAThread.h"
#include "media/players/tests/WindowsHost.h"
#include "platform/FileUtf8.h"
#include "platform/RunFolder.h"
#include "platform/tests/SmallFolder.h"

namespace {

using CalibrationTesting::ComponentQueue;

// A thermal camera: frames of `frameBytes` bytes, some requests failing, an end state in mode 1.
// Each frame request waits until the frame before it is in the file, so what is written is known.
struct FakeThermalCamera {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Json::Value> requests;
    std::set<int> failing;  // request numbers (from 1) the camera does not answer
    std::set<int> cut;      // request numbers whose binary part is shorter than their "Length"
    int endAt = 0;          // request number whose reply says State 1
    int frameBytes = 8;
    // Counts the frames sent that the capture is expected to write; written follows it from the
    // file side. The next frame request waits until the two agree.
    int delivered = 0;
    int written = 0;
    // While set, frame requests get no answer until Release is called or their wait runs out.
    bool hold = false;
    std::string sensorType = "Tau-Enhanced";
    Json::Value extraReply;  // the reply of the other methods
    std::vector<uint8_t> extraBinary;

    void Written() {
        std::lock_guard<std::mutex> lock(mutex);
        ++written;
        changed.notify_all();
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        changed.notify_all();
    }
    bool Transmit(int device, const char* text, char* reply, int size, const void*, int,
                  Partsdeck::IRemoteDeviceMgrSet::TransmitBinary* out, int) {
        Json::Value request;
        Json::Reader().parse(text, request);
        std::unique_lock<std::mutex> lock(mutex);
        requests.push_back(request);
        // Numbers start at 1 and count requests of any method, unanswered ones included, so
        // failing, cut and endAt all refer to this one count.
        const int number = static_cast<int>(requests.size());
        if (device != 4 || out == nullptr)
            return false;
        Json::Value answer;
        std::vector<uint8_t> binary;
        if (request["method"] == "RadiometryManager.getHeatMapsDirectly") {
            // The wait gives up the lock, which lets Written and Release in. After five seconds
            // the request goes on regardless, so a frame that is never written slows a test but
            // does not hang it.
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return !hold && written >= delivered; });
            if (failing.count(number) != 0)
                return false;
            answer["result"] = true;
            Json::Value& info = answer["params"]["dataInfo"];
            info["Width"] = 2;
            info["Height"] = 2;
            info["Length"] = frameBytes;
            info["sensorType"] = sensorType;
            info["Unzip"]["ParamR"] = 17;
            if (number == endAt)
                info["State"] = 1;
            const bool whole = cut.count(number) == 0;
            // Each byte is the request's number, so the file shows which request a record came
            // from. A cut frame carries 4 bytes while its "Length" still says 8.
            binary.assign(static_cast<size_t>(whole ? frameBytes : frameBytes / 2),
                          static_cast<uint8_t>(number));
            // The final reply and a cut frame are not written by the capture. Counting them would
            // make the next request wait for a write that does not come.
            if (number != endAt && whole)
                ++delivered;
        } else {
            answer = extraReply;
            binary = extraBinary;
        }
        std::snprintf(reply, static_cast<size_t>(size), "%s", Json::FastWriter().write(answer).c_str());
        // The copy comes before the next line because out->size still holds the buffer's room here
        // and is then replaced by the number of bytes sent.
        std::memcpy(out->buffer, binary.data(), std::min(binary.size(), static_cast<size_t>(out->size)));
        out->size = static_cast<int32_t>(binary.size());
        return true;
    }
};

// The host's file service over the real file system; frame writes (the third write of a frame)
// are told to the camera.
struct CaptureFiles {
    FakeThermalCamera* camera = nullptr;
    int writes = 0;
    FILE* OpenFile(const char*, const char* folder, const char* name, const char* mode) {
        return std::fopen((std::string(folder) + "/" + name).c_str(), mode);
    }
    int WriteFile(FILE* file, const void* data, int size, int count) {
        const int done =
            static_cast<int>(std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), file));
        // The frame is flushed before the camera is told, so the file holds it by the time the
        // next request is answered.
        if (++writes % 3 == 0) {
            std::fflush(file);
            camera->Written();
        }
        return done;
    }
    int CloseFile(FILE* file) { return std::fclose(file); }
};

class RadiometryCaptureTest : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        // The captures' folder is the page's.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            folder_ + "/settings.json", std::vector<std::string>{folder_});
        files_.camera = &camera_;
        // Bound before the component is loaded, so its tasks go to the queue from the start.
        context_.RunAndReleaseTask.bind(&queue_, &ComponentQueue::Post);
        auto files = RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        files->OpenFile.bind(&files_, &CaptureFiles::OpenFile);
        files->WriteFile.bind(&files_, &CaptureFiles::WriteFile);
        files->CloseFile.bind(&files_, &CaptureFiles::CloseFile);
        auto logins = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        logins->GetLastLoginResult.bind(this, &RadiometryCaptureTest::LastLogin);
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote->TransmitInfoExOf.bind(&camera_, &FakeThermalCamera::Transmit);
        deviceCalls_ = std::make_unique<CalibrationTesting::DeviceCallsOnAThread>(remote, queue_);
        capture_ = Load<Avcore::CBinocularHeatmapOP>();
        StartUp();
    }
    void TearDown() override {
        // A request still held would keep the device's thread waiting, so the camera is released
        // before the capture is stopped. The page folders go last, after the host is down.
        camera_.Release();
        Call("StopSnatchAtHeatmapData", Json::Value(Json::objectValue));
        WindowsHost::TearDown();
        pageFolders_.reset();
    }
    // The camera answers only device 4, so a request sent to another device would fail.
    int LastLogin() { return 4; }

    bool Snatch(unsigned total, unsigned mode, const std::string& path) {
        Json::Value params;
        params["channel"] = 1;
        params["totalFrames"] = total;
        params["mode"] = mode;
        params["path"] = path;
        return Call("SnatchAtHeatmapData", params).asBool();
    }
    // A call that answers later: its answer, once the device's part came back to the component queue.
    Json::Value CallLater(const std::string& method, const Json::Value& params) {
        Call(method, params);
        // After the call nextId_ still holds the id it was sent with, and the reply is filed under
        // that id.
        const int id = nextId_;
        EXPECT_TRUE(queue_.RunUntil([&] { return texts_.Reply(id).isMember("result"); })) << method;
        return texts_.Reply(id)["result"];
    }
    // The end report of the capture, once the writer sends it.
    Json::Value WaitForEnd() {
        Json::Value end;
        // Only the end report carries "filename"; progress reports lack it and are passed over. If
        // no end report comes the value stays null and the caller's checks fail.
        queue_.RunUntil([&] {
            for (const Json::Value& sent : Events("binocularHeatmap")) {
                if (sent.isMember("filename")) {
                    end = sent;
                    return true;
                }
            }
            return false;
        });
        return end;
    }
    std::vector<uint8_t> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Declared before folder_, which is built from its path.
    const platform::RunFolder own_{"radiometry"};
    const std::string folder_ = own_.Path().string();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    FakeThermalCamera camera_;
    CaptureFiles files_;
    ComponentQueue queue_;
    // After the queue: its thread hands completions to it until it is gone.
    std::unique_ptr<CalibrationTesting::DeviceCallsOnAThread> deviceCalls_;
    Avcore::CBinocularHeatmapOP* capture_ = nullptr;
};

// A total of 0 sends the camera no request, yet the file is created and the end is reported.
TEST_F(RadiometryCaptureTest, NoFramesEndAtOnceWithTheFileNamedZero) {
    ASSERT_TRUE(Snatch(0, 0, folder_));
    const Json::Value end = WaitForEnd();
    EXPECT_EQ(end["countFrames"].asUInt(), 0u);
    EXPECT_EQ(end["totalFrames"].asUInt(), 0u);
    EXPECT_EQ(end["failedFrames"].asInt(), 0);
    const std::string name = end["filename"].asString();
    // Searching backwards from position 0 can match only at the start, so this tests that the name
    // begins with the folder.
    EXPECT_EQ(name.rfind(folder_ + "/", 0), 0u);
    EXPECT_NE(name.find("_RadioData_0.dtp"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_TRUE(camera_.requests.empty());
}

TEST_F(RadiometryCaptureTest, FiveFramesOfWhichThreeAreWrittenRenameTheFile) {
    // Requests 2 and 4 get no answer. They are not repeated: five requests are made in all, and
    // three frames come of them.
    camera_.failing = {2, 4};
    ASSERT_TRUE(Snatch(5, 0, folder_));
    const Json::Value end = WaitForEnd();
    EXPECT_EQ(end["countFrames"].asUInt(), 3u);
    EXPECT_EQ(end["failedFrames"].asInt(), 2);
    const std::string name = end["filename"].asString();
    ASSERT_GE(name.size(), 16u);
    // The ending is 16 characters long with a one-digit count, so nothing else may stand between
    // the count and the extension.
    EXPECT_EQ(name.substr(name.size() - 16), "_RadioData_3.dtp");
    const std::vector<uint8_t> bytes = Bytes(name);
    ASSERT_EQ(bytes.size(), 3u * (128 + 8));
    for (size_t record = 0; record < 3; ++record) {
        const uint8_t* header = bytes.data() + record * 136;
        EXPECT_EQ(header[0], 0x4D);
        EXPECT_EQ(header[1], 0x48);
        EXPECT_EQ(header[44], 2) << "Tau-Enhanced";
        EXPECT_EQ(header[48], 17);
        EXPECT_EQ(header[4], 2 + 112);
    }
    // The frames of requests 1, 3 and 5, in that order.
    EXPECT_EQ(bytes[128], 1);
    EXPECT_EQ(bytes[136 + 128], 3);
    EXPECT_EQ(bytes[2 * 136 + 128], 5);
    // One progress report per written frame before the end.
    EXPECT_EQ(Events("binocularHeatmap").size(), 4u);
}

// A disk with room for 51 frames of 4096 bytes (a page each): the frame the disk refuses ends the
// capture, no progress counts it, the device's frames are not failed ones, and the file keeps the 51
// whole frames under "_RadioData_51" (the refused frame's first parts cut off), as a capture the
// device cut short keeps its own.
TEST_F(RadiometryCaptureTest, ACaptureTheDiskCutsKeepsItsWholeFramesUnderTheirCount) {
    // A file system of 1 MiB of its own. Where it cannot be mounted the test is skipped.
    PlatformTesting::SmallFolder disk(1u << 20);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    // Ended first on purpose: the assignment alone would build the new folder scope while the old
    // one still exists.
    pageFolders_.reset();
    pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
        folder_ + "/settings.json", std::vector<std::string>{folder_, disk.Path().string()});
    constexpr unsigned kFrame = 4096;
    // 3968 bytes of data and the 128-byte header fill one 4096-byte page.
    camera_.frameBytes = kFrame - 128;
    disk.Fill();
    const std::filesystem::path filler = disk.Path() / PlatformTesting::SmallFolder::kFiller;
    // The filler took up the whole disk; shortening it by 51 x 4096 = 208896 bytes leaves room for
    // just 51 frames.
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 51 * kFrame);
    // Far more frames than fit are asked for, so it is the disk that ends the capture and not the
    // count.
    ASSERT_TRUE(Snatch(200, 0, disk.Path().string()));
    const Json::Value end = WaitForEnd();
    camera_.Release();
    for (int i = 0; i < 3; ++i) {
        camera_.Written();  // the camera waits for the frame that was not written
    }
    EXPECT_EQ(end["countFrames"].asUInt(), 51u);
    unsigned progress = 0;
    for (const Json::Value& sent : Events("binocularHeatmap")) {
        if (!sent.isMember("filename")) {
            // The highest count reported, whatever the order of the reports.
            progress = std::max(progress, sent["countFrames"].asUInt());
        }
    }
    EXPECT_EQ(progress, 51u) << "no progress counts the refused frame";
    EXPECT_EQ(end["failedFrames"].asInt(), 0) << "the device delivered every frame asked for";
    const std::string name = end["filename"].asString();
    ASSERT_GE(name.size(), 17u);
    EXPECT_EQ(name.substr(name.size() - 17), "_RadioData_51.dtp");
    const std::vector<uint8_t> bytes = Bytes(name);
    ASSERT_EQ(bytes.size(), 51u * kFrame);
    for (size_t frame = 0; frame < 51; ++frame) {
        EXPECT_EQ(bytes[frame * kFrame], 0x4D) << frame;
        // Frame 0 came from request 1 and so on, which shows that no frame was lost or doubled
        // before the disk filled up.
        EXPECT_EQ(bytes[frame * kFrame + 128], frame + 1) << frame;
    }
    EXPECT_EQ(disk.Files().size(), 1u) << "no temporary beside it";
}

// Frames whose binary part is shorter than the length their header claims: counted as failed and
// not written, so that a reader that takes the header's length finds every frame after them.
TEST_F(RadiometryCaptureTest, AFrameShorterThanItsClaimedLengthIsFailedAndNotWritten) {
    // Both frames arrive with 4 of their 8 bytes. The file then holds the frames of requests 1, 4
    // and 5 with no gap between them.
    camera_.cut = {2, 3};
    ASSERT_TRUE(Snatch(5, 0, folder_));
    const Json::Value end = WaitForEnd();
    EXPECT_EQ(end["countFrames"].asUInt(), 3u);
    EXPECT_EQ(end["failedFrames"].asInt(), 2);
    const std::vector<uint8_t> bytes = Bytes(end["filename"].asString());
    ASSERT_EQ(bytes.size(), 3u * (128 + 8));
    EXPECT_EQ(bytes[128], 1);
    EXPECT_EQ(bytes[136 + 128], 4);
    EXPECT_EQ(bytes[2 * 136 + 128], 5);
}

TEST_F(RadiometryCaptureTest, ModeOneNumbersItsRequestsAndEndsOnTheDevicesWord) {
    // The third reply says the capture is over. Its frame is not written, which leaves 2, and
    // requests 4 and 5 are not made.
    camera_.endAt = 3;
    ASSERT_TRUE(Snatch(5, 1, folder_));
    const Json::Value end = WaitForEnd();
    ASSERT_EQ(camera_.requests.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(camera_.requests[i]["params"]["condition"]["FrameID"].asUInt(), i + 1);
        EXPECT_EQ(camera_.requests[i]["params"]["condition"]["Mode"].asInt(), 1);
        EXPECT_EQ(camera_.requests[i]["params"]["condition"]["TotalFrames"].asUInt(), 5u);
        EXPECT_EQ(camera_.requests[i]["params"]["channel"].asUInt(), 1u);
    }
    EXPECT_EQ(end["countFrames"].asUInt(), 2u);
}

// Mode 2 leaves the end to the total: three requests, three frames, with the same frame number in
// each request.
TEST_F(RadiometryCaptureTest, OtherModesAskWithFrameZero) {
    ASSERT_TRUE(Snatch(3, 2, folder_));
    const Json::Value end = WaitForEnd();
    ASSERT_EQ(camera_.requests.size(), 3u);
    for (const Json::Value& request : camera_.requests) {
        EXPECT_EQ(request["params"]["condition"]["FrameID"].asUInt(), 0u);
    }
    EXPECT_EQ(end["countFrames"].asUInt(), 3u);
    EXPECT_NE(end["filename"].asString().find("_RadioData_3.dtp"), std::string::npos);
}

TEST_F(RadiometryCaptureTest, ASecondStartWhileCapturingIsRefused) {
    // The camera keeps the first request waiting, so the first capture is surely still running
    // when the second start comes.
    camera_.hold = true;
    ASSERT_TRUE(Snatch(5, 0, folder_));
    EXPECT_FALSE(Snatch(5, 0, folder_));
    // Stopping has to work while the camera still holds its request, and the capture counts as
    // ended once the call returns. The end report follows, with no frame written.
    EXPECT_TRUE(Call("StopSnatchAtHeatmapData", Json::Value(Json::objectValue)).asBool());
    EXPECT_FALSE(capture_->IsRunning());
    const Json::Value end = WaitForEnd();
    EXPECT_NE(end["filename"].asString().find("_RadioData_0.dtp"), std::string::npos);
}

TEST_F(RadiometryCaptureTest, AFolderThatCannotBeMadeOrAFileThatCannotOpenIsFalse) {
    // A plain file stands where the folder would have to be, so the folder cannot be made. An
    // empty path is refused as well.
    const std::string blocker = folder_ + "/blocker";
    std::ofstream(blocker) << "a file";
    EXPECT_FALSE(Snatch(1, 0, blocker));
    EXPECT_FALSE(Snatch(1, 0, ""));
}

TEST_F(RadiometryCaptureTest, TheHistogramHoldsLengthOverFourValues) {
    // Ten bytes hold 10 / 4 = 2 whole values, so the last four bytes sent are left out. The values
    // are signed and little-endian: 1, 0, 0, 0 is 1 and four 0xFF bytes are -1.
    camera_.extraReply["params"]["dataInfo"]["Length"] = 10;
    camera_.extraBinary = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9};
    Json::Value params;
    params["channel"] = 0;
    const std::string text = CallLater("GetHistogramData", params).asString();
    EXPECT_EQ(text, "{\"GrayHistogramData\":[1,-1]}\n");
    EXPECT_EQ(camera_.requests.back()["params"]["type"].asInt(), 3);
    // Two bytes hold no whole value, and the answer is the text "null" and not an empty list.
    camera_.extraReply["params"]["dataInfo"]["Length"] = 2;
    EXPECT_EQ(CallLater("GetHistogramData", params).asString(), "null\n");
    // More values asked than sent: only those sent.
    camera_.extraReply["params"]["dataInfo"]["Length"] = 4000;
    EXPECT_EQ(CallLater("GetHistogramData", params).asString(), "{\"GrayHistogramData\":[1,-1,151587081]}\n");
}

TEST_F(RadiometryCaptureTest, TheGainMapKeepsItsBaseNameInsideTheFolder) {
    // The backslash counts as a separator here too, so only "x" remains of the device's name and
    // the file cannot leave the folder. Of the four bytes sent, the stated length of 3 is written.
    camera_.extraReply["params"]["fileName"] = "..\\x";
    camera_.extraReply["params"]["length"] = 3;
    camera_.extraBinary = {'a', 'b', 'c', 'd'};
    Json::Value params;
    params["channel"] = 0;
    params["path"] = folder_ + "/gain";
    EXPECT_EQ(CallLater("GetBackupGainMap", params).asString(), folder_ + "/gain/x");
    EXPECT_EQ(Bytes(folder_ + "/gain/x"), (std::vector<uint8_t>{'a', 'b', 'c'}));
    // What remains of these names after the last separator is either ".." or nothing, and neither
    // can name a file.
    for (const char* refused : {"..", "dir/", "../.."}) {
        camera_.extraReply["params"]["fileName"] = refused;
        EXPECT_EQ(CallLater("GetBackupGainMap", params).asString(), "") << refused;
    }
    camera_.extraReply["params"]["fileName"] = "gain.bin";
    // Four bytes were sent, so a length of 5 gives an empty answer instead of a path.
    camera_.extraReply["params"]["length"] = 5;  // more than was sent
    EXPECT_EQ(CallLater("GetBackupGainMap", params).asString(), "");
}

TEST(RadiometryHeaderTest, TheSensorTypeIsOneUnlessNamed) {
    Json::Value info;
    // The value is still null here and not an object, and it gets the default too.
    EXPECT_EQ(Avcore::RadiometrySensorType(info), 1);
    // A number is not taken as a type, even if it is one of the codes.
    info["sensorType"] = 3;
    EXPECT_EQ(Avcore::RadiometrySensorType(info), 1);
    const std::pair<const char*, int> names[] = {
        {"Tau", 0}, {"Tau-PrivateRad", 1}, {"Tau-Enhanced", 2}, {"General", 3}, {"Other", 1}};
    for (const auto& [name, type] : names) {
        info["sensorType"] = name;
        EXPECT_EQ(Avcore::BuildRadiometryFrameHeader(info)[44], type) << name;
    }
    info["Width"] = 640;
    info["Height"] = "512";  // not an integer: 0
    const Avcore::RadiometryFrameHeader header = Avcore::BuildRadiometryFrameHeader(info);
    // 640 is 0x0280, so the bytes are 0x80 and 0x02, and 128 + 512 gives the width back.
    EXPECT_EQ(header[20] | header[21] << 8, 640);
    EXPECT_EQ(header[24], 0);
    // With a height of 0 only the fixed 112 is left in this field.
    EXPECT_EQ(header[4], 112);
    EXPECT_EQ(header[16], 128);
    EXPECT_EQ(header[28], 16);
}

}  // namespace
