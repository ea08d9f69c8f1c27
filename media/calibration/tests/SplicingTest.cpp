// Splicing of a two-sensor camera: the parameter reply, the blending library stand-in over two
// overlapping views of one scene, the saved files, the event and the upload, against a simulated
// device behind the device-client sets.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/IJpegDecSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/calibration/CAutoMultiVideoConcat.h"
#include "media/calibration/tests/DeviceSimulation.h"
#include "media/core/CJpegDec.h"
#include "media/core/CxImage.h"
#include "media/core/utils/StringUtils.h"
#include "media/players/tests/WindowsHost.h"
#include "platform/RunFolder.h"

namespace {

using Avcore::CAutoMultiVideoConcat;
using namespace CalibrationTesting;

// A simulated device answers by method name and file path, and the component under test reads its
// parameters, pictures and confirmations from there. A page call starts the splice, the test waits
// for its end, and then files, events, log lines and uploads are compared. To make one step fail,
// a test changes or erases a single reply or picture before the start. The reply builder takes the
// sensor count and the number of match elements separately, so the two can disagree.
std::string SpliceReply(int sensors, int matchElements, const std::string& lens) {
    Json::Value reply;
    reply["result"] = true;
    Json::Value& params = reply["params"];
    params["MaxSensorNum"] = sensors;
    params["LdcCaliParam"] = Json::Value(Json::objectValue);
    // The lens keys come from the caller's text; with "{}" there are none and the record has to
    // fall back on defaults.
    Foundation::ParseJson(lens, params["LdcCaliParam"]);
    params["DeviceParam"]["Model"] = 1;
    params["ImageParams"]["SrcWidth"] = kSensorWidth;
    params["ImageParams"]["SrcHeight"] = kHeight;
    params["ImageParams"]["DstWidth"] = kSceneWidth;
    params["ImageParams"]["DstHeight"] = kHeight;
    for (int i = 0; i < sensors; ++i) {
        // Yaw is 10 and 20, pitch 0 and -1 for two sensors, so values written to the wrong sensor
        // show.
        params["Rotation"]["Yaw"].append(10 * (i + 1));
        params["Rotation"]["Pitch"].append(-i);
    }
    // Roll has one null element however many sensors there are, which covers both a null and a
    // missing value.
    params["Rotation"]["Roll"].append(Json::Value());
    params["MatchPos"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < matchElements; ++i) {
        params["MatchPos"].append(Json::Value(Json::objectValue));
    }
    return Foundation::WriteFastJson(reply);
}

// Binds the device and folders into the interface sets, loads the component and collects its log.
// The bindings point at members of this fixture, so no splice may outlive them.
class SplicingTest : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        folders_.user = own_.Path().string();
        std::filesystem::create_directories(folders_.user + "/dat");
        customer_->GetUserDirectory.bind(&folders_, &Folders::User);
        RegisterEmpty<Partsdeck::ILocalFileSystemSet>()->GetRootPath.bind(&folders_, &Folders::Root);
        RegisterEmpty<Partsdeck::IHttpSvrSet>()->getPort.bind(&folders_, &Folders::Port);
        RegisterEmpty<Partsdeck::IDeviceManagerSet>()->GetLastLoginResult.bind(&device_, &SimulatedDevice::LastLogin);
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote->TransmitInfoOf.bind(&device_, &SimulatedDevice::Transmit);
        remote->TransmitInfoExOf.bind(&device_, &SimulatedDevice::TransmitEx);
        deviceCalls_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        RegisterEmpty<Partsdeck::IRemoteFileManagerSet>()->DownloadPiece.bind(&device_, &SimulatedDevice::Download);
        RegisterEmpty<Partsdeck::IJpegDecSet>();
        Load<Avcore::CJpegDec>();
        concat_ = Load<CAutoMultiVideoConcat>();
        // The hook and Logged share logMutex_, because a splice can log while the test's own
        // thread runs. The tests clear logs_ without the lock, which is sound only while no splice
        // is running.
        concat_->SetLogHook([this](int level, const std::string& text) {
            std::lock_guard<std::mutex> lock(logMutex_);
            logs_.emplace_back(level, text);
        });
        StartUp();
        SetUpDeviceAgain();
    }
    // Puts back a script in which every call succeeds, but with no pictures; a test that wants a
    // full splice adds them with OverlappingViews.
    void SetUpDeviceAgain() {
        device_.files.clear();
        device_.replies.clear();
        device_.replies["MultiVideo.getSpliceCaps"] = R"({"result":true,"params":{"Caps":1}})";
        device_.replies["MultiVideo.genAVSAutoFTPicture"] = R"({"result":true})";
        device_.replies["MultiVideo.getAutoSpliceParams"] = SpliceReply(2, 2, R"({"ScaleH":1.25,"XyFlag":1})");
    }
    void TearDown() override {
        // Waits before the base class takes its objects down, because a running splice still uses
        // the device and the folders.
        concat_->WaitForSplice();
        WindowsHost::TearDown();
    }

    // Equal seeds cut both views from the same scene, the second starting at kSecondSensorStart.
    // Another second seed gives views that do not match.
    void OverlappingViews(unsigned secondSeed = 1) {
        device_.files["/ISP_dev_0.jpg"] = SensorJpeg(0, 1);
        device_.files["/ISP_dev_1.jpg"] = SensorJpeg(kSecondSensorStart, secondSeed);
    }
    // The call's true only says that the splice began, and it is true for splices that fail later
    // as well. Files, events and log lines may be read once the wait returns.
    void RunSplice() {
        Json::Value params;
        params["nChannel"] = 1;
        EXPECT_TRUE(Call("StartVideoConcat", params).asBool());
        concat_->WaitForSplice();
    }
    // The name is appended without a separator, so WorkFolder has to end with one.
    std::string Work(const std::string& name) { return concat_->WorkFolder() + name; }
    // Level and whole text must both match; part of a line is not enough.
    bool Logged(int level, const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex_);
        for (const auto& [lineLevel, line] : logs_) {
            if (lineLevel == level && line == text) {
                return true;
            }
        }
        return false;
    }

    // Declared first, so it is destroyed after the other members.
    const platform::RunFolder own_{"splice"};
    Folders folders_;
    SimulatedDevice device_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceCalls_;
    CAutoMultiVideoConcat* concat_ = nullptr;
    std::mutex logMutex_;
    std::vector<std::pair<int, std::string>> logs_;
};

TEST_F(SplicingTest, ParameterReplyFillsTheRecordWithDefaultsForAbsentKeys) {
    // The record starts zeroed, so a default other than 0 below can only have been written by the
    // call.
    Eyeweld::SpliceParams record{};
    ASSERT_TRUE(concat_->getAVSAutoParam(kDevice, 1, record));
    EXPECT_EQ(concat_->SensorCount(), 2);
    EXPECT_FLOAT_EQ(record.radius, 5376.0f);  // no "Radius"
    EXPECT_FLOAT_EQ(record.scaleH, 1.25f);
    EXPECT_FLOAT_EQ(record.scaleV, 1.0f);
    EXPECT_FLOAT_EQ(record.ratioAngleH, 7.5f);
    EXPECT_EQ(record.xyFlag, 1);
    EXPECT_EQ(record.srcWidth, kSensorWidth);
    EXPECT_EQ(record.dstWidth, kSceneWidth);
    // The match sizes are named keys of an array: the defaults stay.
    EXPECT_EQ(record.minMatchSizeX, 160);
    EXPECT_EQ(record.maxMatchSizeX, 300);
    EXPECT_EQ(record.maxOffsetY, 30);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(record.images[i].kind, 1);
        EXPECT_EQ(record.images[i].width, kSensorWidth);
        EXPECT_EQ(record.images[i].height, kHeight);
        // Every sensor has its own slot, in the order of the reply's list.
        EXPECT_EQ(record.yaw[i], 10 * (i + 1));
        EXPECT_EQ(record.pitch[i], -i);
        EXPECT_EQ(record.roll[i], 0);  // a null element, then none
    }
    const std::vector<unsigned char> raw(reinterpret_cast<unsigned char*>(&record),
                                         reinterpret_cast<unsigned char*>(&record) + sizeof(record));
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(device_.methods.back(), "MultiVideo.getAutoSpliceParams");
}

TEST_F(SplicingTest, RefusedParameterRepliesAreLoggedWithTheReply) {
    struct Case {
        const char* what;
        std::string reply;
    };
    // The list of match elements must cover the sensors, and equal counts alone are not enough: 3
    // and 3, or 0 and 0, are refused too.
    const Case cases[] = {
        {"one MatchPos element for two sensors", SpliceReply(2, 1, "{}")},
        {"three sensors, which the record cannot hold", SpliceReply(3, 3, "{}")},
        {"no sensors", SpliceReply(0, 0, "{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A line left by the previous case could otherwise satisfy the check.
        logs_.clear();
        device_.replies["MultiVideo.getAutoSpliceParams"] = c.reply;
        Eyeweld::SpliceParams record{};
        EXPECT_FALSE(concat_->getAVSAutoParam(kDevice, 1, record));
        // The reply has to be logged exactly as received, so the whole text is compared.
        EXPECT_TRUE(Logged(3, "GetSpliceParams: " + c.reply));
    }
    // Not refused but failed: no log line.
    for (const char* reply : {"not json", R"({"result":true,"params":null})", R"({"params":{"MaxSensorNum":"2"}})"}) {
        // The three replies break at different points: text that does not parse, params that are
        // null, and a sensor count given as text.
        logs_.clear();
        device_.replies["MultiVideo.getAutoSpliceParams"] = reply;
        Eyeweld::SpliceParams record{};
        EXPECT_FALSE(concat_->getAVSAutoParam(kDevice, 1, record)) << reply;
        EXPECT_TRUE(logs_.empty()) << reply;
    }
}

// Follows one successful splice from the event through the joined picture and the map contents to
// the upload, which needs the files this splice leaves behind.
TEST_F(SplicingTest, TwoOverlappingViewsGiveOneSeamlessPictureTheMapsAndTheEvent) {
    OverlappingViews();
    RunSplice();
    const std::vector<Json::Value> events = Events("eventname");
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(events[0].isString());  // a JSON text, not an object
    Json::Value event;
    ASSERT_TRUE(Foundation::ParseJson(events[0].asString(), event));
    const Json::Value& param = event["param"];
    // The names come in the order of keys below, so one index pairs a key with its file; 1 and 3
    // are the right-hand map and its info file.
    const std::vector<std::string> names = CAutoMultiVideoConcat::MapNames(2688, 1520);
    const char* keys[] = {"MapLeft", "MapRight", "MapInfoLeft", "MapInfoRight"};
    for (size_t i = 0; i < 4; ++i) {
        // The URL holds the full local path, encoded, and not just the file name.
        EXPECT_EQ(param[keys[i]].asString(), "http://127.0.0.1:8123/" + UrlEncode(Work(names[i]))) << keys[i];
        EXPECT_FALSE(ReadFile(Work(names[i])).empty()) << names[i];
    }
    EXPECT_EQ(param["MC_STITCH_MOD"].asInt(), 1);
    EXPECT_EQ(param["Rect_width"].asInt(), kSceneWidth);
    // Wherever the rectangle starts, it has to reach the bottom edge of the picture.
    EXPECT_EQ(param["Rect_height"].asInt() + param["Rect_top"].asInt(), kHeight);

    // The joined picture shows the whole scene, without a step where the views meet.
    CxImage joined;
    const std::vector<unsigned char> bmp = ReadFile(Work("ISP_dev_auto_out.bmp"));
    // A 54-byte header and three bytes per pixel. BMP rows are padded to four bytes, so this sum
    // is exact only if 3 * kSceneWidth is a multiple of four.
    ASSERT_EQ(bmp.size(), static_cast<size_t>(54 + 3 * kSceneWidth * kHeight));
    ASSERT_TRUE(joined.Decode(bmp.data(), static_cast<uint32_t>(bmp.size()), CXIMAGE_FORMAT_BMP));
    ASSERT_EQ(joined.GetWidth(), kSceneWidth);
    ASSERT_EQ(joined.GetHeight(), kHeight);
    double worst = 0;
    // The error is averaged per 50-pixel band and the worst band counts. A step at the seam would
    // vanish in an average over the whole width.
    for (int band = 0; band < kSceneWidth / 50; ++band) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < kHeight; y += 3) {
            // Every third pixel is enough, which makes 17 columns in each band.
            for (int x = band * 50; x < band * 50 + 50; x += 3) {
                uint8_t r = 0, g = 0, b = 0;
                joined.GetPixel(x, y, r, g, b);
                // Only green is compared, with the scene's channel 1.
                sum += std::abs(static_cast<int>(g) - SceneValue(x, y, 1));
                ++count;
            }
        }
        worst = std::max(worst, sum / count);
    }
    // The sources are JPEG pictures, so an exact match cannot be expected.
    EXPECT_LT(worst, 6.0);

    // Sensor 1's map places the block at the overlap's start at its own column 0.
    const std::vector<unsigned char> right = ReadFile(Work(names[1]));
    const std::vector<unsigned char> infoRight = ReadFile(Work(names[3]));
    // The maps hold one entry per 16-pixel block, and a partly filled last column counts: a width
    // of 100 would give 7. An entry takes 8 bytes in the map and 1 byte in the info file, hence
    // the factor of 8 below.
    const int columns = (kSceneWidth + 15) / 16;
    ASSERT_EQ(right.size(), static_cast<size_t>(columns * (kHeight / 16) * 8));
    ASSERT_EQ(infoRight.size(), right.size() / 8);
    int32_t firstX = 0;
    // The entry's first four bytes are x; memcpy reads them from a byte buffer without alignment
    // trouble.
    std::memcpy(&firstX, right.data(), 4);
    EXPECT_EQ(firstX, -1);  // the left edge lies outside sensor 1
    // A block about 40 pixels inside the second view, in the first row. With a start of 800, for
    // example, this is block 52.
    const int block = (kSecondSensorStart + 40) / 16;
    int32_t x = 0;
    std::memcpy(&x, right.data() + block * 8, 4);
    // The map gives the sensor column for the block's centre. In the same example the centre is 52
    // * 16 + 8 = 840, so x should be close to 40.
    EXPECT_NEAR(x, block * 16 + 8 - kSecondSensorStart, 2);
    // Sensor 1 has no share at the left edge, where it sees nothing, and the full 255 at the right
    // end of the first row.
    EXPECT_EQ(infoRight[0], 0);
    EXPECT_EQ(infoRight[static_cast<size_t>(columns - 1)], 255);

    // The upload sends the four files the splice wrote, byte for byte.
    device_.uploads.clear();
    Json::Value upload;
    // The splice ran for channel 1. The upload's own channel goes into the requests, while the
    // files stay those of the splice.
    upload["nChannel"] = 3;
    EXPECT_TRUE(Call("UpLoadSpliceFile", upload).asBool());
    ASSERT_EQ(device_.uploads.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Json::Value& params = device_.uploads[i].request["params"];
        EXPECT_EQ(device_.uploads[i].request["method"].asString(), "MultiVideo.upLoadSpliceFile");
        EXPECT_EQ(params["Channel"].asInt(), 3);
        EXPECT_EQ(params["FileFormat"].asString(), "type");
        EXPECT_EQ(params["Index"].asInt(), 0);
        EXPECT_EQ(params["FileLength"].asUInt64(), device_.uploads[i].data.size());
        // The uploads follow the order of MapNames, so the index also checks the sequence.
        EXPECT_EQ(device_.uploads[i].data, ReadFile(Work(names[i])));
    }
}

TEST_F(SplicingTest, AFailingBlendWritesNoFilesAndSendsNoEvent) {
    struct Case {
        const char* what;
        std::vector<unsigned char> second;
    };
    // The first case changes only the seed of the second view, the second only its width, to 100,
    // so each isolates one reason for the blend to fail.
    const Case cases[] = {
        {"two views of different scenes", SensorJpeg(kSecondSensorStart, 7)},
        {"a second picture narrower than the source width", SensorJpeg(kSecondSensorStart, 1, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs_.clear();
        device_.files["/ISP_dev_0.jpg"] = SensorJpeg(0, 1);
        device_.files["/ISP_dev_1.jpg"] = c.second;
        RunSplice();
        EXPECT_TRUE(Events("eventname").empty());
        // The blend reports its failure as 0, so a return value of 0 must not be taken for
        // success.
        EXPECT_TRUE(Logged(4, "Eyeweld_ImgAutoBlending_V2 fail! nRet :0"));
        // Each test has a fixture of its own and no case here succeeds, so an existing file would
        // come from a failed blend.
        EXPECT_FALSE(std::filesystem::exists(Work("ISP_dev_auto_out.bmp")));
        for (const std::string& name : CAutoMultiVideoConcat::MapNames(2688, 1520)) {
            EXPECT_FALSE(std::filesystem::exists(Work(name))) << name;
        }
    }
}

TEST_F(SplicingTest, ASpliceEndsSilentlyAtTheFirstFailingStep) {
    struct Case {
        const char* what;
        const char* method;
        const char* reply;  // null: the call fails
        const char* missingFile;
    };
    // The steps are listed in the order they run. In the second case "true" is a text, which must
    // not count as a confirmation.
    const Case cases[] = {
        {"capabilities call fails", "MultiVideo.getSpliceCaps", nullptr, nullptr},
        {"picture generation not confirmed", "MultiVideo.genAVSAutoFTPicture", R"({"result":"true"})", nullptr},
        {"second picture missing", nullptr, nullptr, "/ISP_dev_1.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case removed or replaced part of the script; without a fresh one its
        // failure would hide this case's.
        SetUpDeviceAgain();
        OverlappingViews();
        if (c.method != nullptr) {
            if (c.reply == nullptr) {
                // A method without a scripted reply is a failed call, unlike one that answers with
                // a refusal.
                device_.replies.erase(c.method);
            } else {
                device_.replies[c.method] = c.reply;
            }
        }
        if (c.missingFile != nullptr) {
            device_.files.erase(c.missingFile);
        }
        RunSplice();
        EXPECT_TRUE(Events("eventname").empty());
        EXPECT_FALSE(std::filesystem::exists(Work("ISP_dev_auto_out.bmp")));
    }
}

TEST_F(SplicingTest, UploadWithoutMapFilesIsFalseWithoutDeviceCalls) {
    Json::Value upload;
    upload["nChannel"] = 2;
    EXPECT_FALSE(Call("UpLoadSpliceFile", upload).asBool());
    EXPECT_TRUE(device_.uploads.empty());
    // One of four present: that one is sent, the result stays false.
    const std::vector<std::string> names = CAutoMultiVideoConcat::MapNames(2688, 1520);
    // The first two files are missing and only the third exists, so the upload must go on past a
    // missing file instead of stopping there.
    std::ofstream(Work(names[2]), std::ios::binary) << "abc";
    EXPECT_FALSE(Call("UpLoadSpliceFile", upload).asBool());
    // The earlier call sent nothing, so this single upload belongs to the second call.
    ASSERT_EQ(device_.uploads.size(), 1u);
    EXPECT_EQ(device_.uploads[0].data, (std::vector<unsigned char>{'a', 'b', 'c'}));
}

}  // namespace
