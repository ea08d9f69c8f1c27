// The event-picture receiver with the real device client (Devlink.so) and the simulated device: a
// batch of face pictures lands in the device's face library, and a traffic junction's vehicle is cut
// out of the scene the device sends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "device/tests/DevlinkHost.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/tests/PollUntil.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/CCXImageOpt.h"
#include "media/core/CxImage.h"
#include "media/events/CEventPicReceiver.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

namespace fs = std::filesystem;
using DevlinkTesting::Sim;
using HostTesting::PollUntil;

// The 64-bit FNV-1a hash: each byte is mixed in by exclusive or and the result multiplied by the
// prime, wrapping at 64 bits. Bytes are taken as unsigned, since a signed byte above 0x7f would be
// extended and disturb the upper bits.
std::string Fnv1aHex(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    // Room for 16 hex digits and the terminator. Leading zeros are kept, so the text always has
    // the same length when compared with the device's.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Joins the real receiver, the real device client and the simulated device. Events sent into the
// device travel through client and receiver and end as page texts, which the tests collect and
// search by event name.
class ThroughDeviceClientTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        context_.SendPageText.bind(this, &ThroughDeviceClientTest::OnPageText);
        // There is no component thread to hand tasks to here, so each one is run at once on the
        // thread that offers it.
        context_.RunAndReleaseTask.bind(this, &ThroughDeviceClientTest::RunNow);
        snapSet_ = RegisterEmpty<Partsdeck::ISnapManagerSet>("");
        auto http = RegisterEmpty<Partsdeck::IHttpSvrSet>("");
        http->getPort.bind(this, &ThroughDeviceClientTest::Port);
        RegisterEmpty<Partsdeck::ICXImageSet>("");
        RegisterEmpty<Partsdeck::ITranslationTableSet>("");
        images_ = std::make_unique<Avcore::CCXImageOpt>(&context_);
        StartUp("Protocol2");
        // The set was registered empty. A filled AppendFaces shows that starting the client
        // connected it, and without that no later step could work.
        ASSERT_FALSE(snapSet_->AppendFaces.empty());
        lastLogin_ = LoginFirstDevice();
        folder_ = fs::path(tempDir_) / "pictures";
        receiver_ = std::make_unique<Avcore::CEventPicReceiver>(&context_);
        // Channel 0 is therefore subscribed in every test before its own first line.
        ASSERT_TRUE(receiver_->StartWorker(folder_.string(), 0));
    }
    void TearDown() override {
        // The receiver goes first, while the image helper and the host it was built upon still
        // exist; the rest follows in reverse order of creation.
        receiver_.reset();
        images_.reset();
        DevlinkHost::TearDown();
    }

    // This number comes back in the picture URLs that the tests compare.
    unsigned int Port() { return 8080; }
    // The task is released before the return, so the caller must not touch it afterwards.
    bool RunNow(Foundation::ITask* task) {
        task->Run();
        task->Release();
        return true;
    }
    // Can be called from a thread other than the test's, hence the lock shared with Events.
    void OnPageText(const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(text);
    }
    // Texts that do not parse or carry another name are passed over, and the rest keep their order
    // of arrival, so index 0 is the oldest. What is returned is "params", an object from the
    // device handlers but a string of JSON from the parsers.
    std::vector<Json::Value> Events(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Json::Value> events;
        for (const std::string& text : texts_) {
            Json::Value parsed;
            if (Foundation::ParseJson(text, parsed) && parsed["event"] == name) {
                events.push_back(parsed["params"]);
            }
        }
        return events;
    }
    static Json::Value SnapState() {
        auto state = Sim<decltype(&WIRELINK_Sim_SnapState)>("WIRELINK_Sim_SnapState");
        // Asked twice: without a buffer it answers the length, and then it fills one that has a
        // byte more for the terminator.
        const int32_t length = state("10.1.0.5", 37777, nullptr, 0);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        state("10.1.0.5", 37777, text.data(), length + 1);
        Json::Value parsed;
        Foundation::ParseJson(text.c_str(), parsed);
        return parsed;
    }

    // The reception folder as it stands, URL-encoded, in the parsers' URLs.
    std::string UrlEncodedFolder() const {
        std::string encoded;
        // Only the slash is encoded, so "/tmp/a" becomes "%2Ftmp%2Fa%2F". A folder whose name
        // holds other characters that URLs encode would not match.
        for (char c : folder_.string() + "/") {
            encoded += c == '/' ? std::string("%2F") : std::string(1, c);
        }
        return encoded;
    }

    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapSet_;
    std::unique_ptr<Avcore::CCXImageOpt> images_;
    std::unique_ptr<Avcore::CEventPicReceiver> receiver_;
    fs::path folder_;
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

TEST_F(ThroughDeviceClientTest, BatchPictureLandsInTheDeviceFaceLibrary) {
    const fs::path batch = fs::path(tempDir_) / "batch";
    fs::create_directories(batch);
    const std::vector<uint8_t> jpeg =
        Streamformat::JpegCodec::Encode(Streamformat::Picture(40, 50, {10, 20, 30}), 80);
    // The person's data lies in the file name, in parts divided by '#'. The name comes first and
    // the others begin with a letter: B19900102 is expected back as 1990-1-2, S1 as Male and
    // Pguangdong as Guangdong.
    const fs::path file = batch / "Li Lei#B19900102#S1#Pguangdong#Nfr.jpg";
    // The temporary stream is closed at the end of this statement, so the picture is complete on
    // disk before the folder is scanned.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    receiver_->ScanPictureFolder(batch.c_str());
    // Registering works on what the scan found, so the test waits for the number of pictures
    // before it starts the batch.
    ASSERT_TRUE(PollUntil([this] { return !Events("RegPicNum").empty(); }));
    EXPECT_EQ(Events("RegPicNum")[0]["num"], 1);
    receiver_->StartBatchRegister(R"({"GroupID": "1", "GroupName": "Staff list"})");
    ASSERT_TRUE(PollUntil([this] { return !Events("FaceInfoRegister").empty(); }));
    EXPECT_EQ(Events("FaceInfoRegister")[0]["Status"], 1) << Events("FaceInfoRegister")[0];
    const Json::Value persons = SnapState()["persons"];
    ASSERT_EQ(persons.size(), 1u) << persons;
    const Json::Value& person = persons[0];
    EXPECT_EQ(person["Name"], "Li Lei");
    EXPECT_EQ(person["Birthday"], "1990-1-2");
    EXPECT_EQ(person["Sex"], "Male");
    EXPECT_EQ(person["Province"], "Guangdong");
    EXPECT_EQ(person["Country"], "CN");
    EXPECT_EQ(person["GroupName"], "Staff list");
    // Size and hash together show that the device received the file's own bytes and not a picture
    // encoded anew.
    EXPECT_EQ(person["PictureBytes"].asUInt(), jpeg.size());
    EXPECT_EQ(person["PictureFnv1a"], Fnv1aHex(std::string(jpeg.begin(), jpeg.end())));
}

TEST_F(ThroughDeviceClientTest, TrafficJunctionVehicleIsCutOutOfTheScene) {
    const char* info = R"({"Channel": 0, "Time": "2026-12-17 09:10:11", "PictureType": 0,
        "Resolution": [1920, 1080], "PluginCutOutEnable": true,
        "Events": [{"Code": "TrafficJunction", "Data": {"Class": "Traffic",
          "Vehicle": {"ObjectID": 21, "BoundingBox": [2048, 2048, 6144, 6144], "Category": "Saloon"},
          "Object": {"ObjectID": 22, "Text": "A12345"},
          "SceneImage": {"Picture": {"width": 1920, "height": 1080, "colour": [40, 90, 160]}}}}]})";
    // The answer is the number of subscriptions that took the event: the one for channel 0 from
    // the set-up.
    ASSERT_EQ(
        Sim<decltype(&WIRELINK_Sim_SendSnapEvent)>("WIRELINK_Sim_SendSnapEvent")("10.1.0.5", 37777, -1, info),
        1);
    ASSERT_TRUE(PollUntil([this] { return !Events("TrafficJunction").empty(); }));
    const Json::Value motor = Events("TrafficJunction")[0]["info"]["MotorInfo"];
    EXPECT_EQ(motor["CarPlate"], "A12345");
    EXPECT_EQ(motor["VehicleType"], "Saloon");
    const std::string url = motor["PrewViewUrl"].asString();
    // rfind with position 0 looks at the beginning only, so this asks whether the URL starts with
    // that address.
    ASSERT_EQ(url.rfind("http://127.0.0.1:8080//", 0), 0u) << motor;
    CxImage cut;
    // The file lies in the reception folder under the last part of the URL.
    ASSERT_TRUE(cut.Load((folder_ / url.substr(url.rfind('/') + 1)).c_str(), 3));
    // The box is given on a grid of 8192. Across, 2048 to 6144 of 1920 pixels is 480 to 1440, so
    // 960 wide; down, of 1080 pixels, it is 270 to 810, so 540 high.
    EXPECT_EQ(cut.GetWidth(), 960);
    EXPECT_EQ(cut.GetHeight(), 540);
    EXPECT_TRUE(motor["BGPicUrl"].isString());
}

TEST_F(ThroughDeviceClientTest, CodedTrafficEventReachesItsParser) {
    const char* info = R"({"Channel": 0, "Time": "2026-12-17 08:33:30", "PictureType": 0,
        "Events": [{"Code": "TrafficOverSpeed", "Data": {"EventID": 7,
          "Vehicle": {"ObjectID": 41, "BoundingBox": [0, 0, 4096, 4096]},
          "Object": {"ObjectID": 42, "BoundingBox": [4096, 4096, 6144, 8192]},
          "SceneImage": {"Picture": {"width": 640, "height": 360, "colour": [40, 90, 160]}}}}]})";
    // The same event five times over, with the same EventID, must give five results: none may be
    // dropped as a repeat.
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(Sim<decltype(&WIRELINK_Sim_SendSnapEvent)>("WIRELINK_Sim_SendSnapEvent")("10.1.0.5", 37777,
                                                                                           -1, info),
                  1);
    }
    ASSERT_TRUE(PollUntil([this] { return Events("TrafficOverSpeed").size() == 5; }));
    Json::Value result;
    // The parser's result is a string inside the page text, so it has to be parsed a second time.
    ASSERT_TRUE(Foundation::ParseJson(Events("TrafficOverSpeed")[0].asString(), result));
    EXPECT_TRUE(result.isMember("urlVehicle")) << result;
    EXPECT_TRUE(result.isMember("urlNonMotor")) << result;
}

TEST_F(ThroughDeviceClientTest, UnvanishedJunctionGoesToItsParser) {
    // With this set, the event goes to the parser. The earlier junction test leaves it unset and
    // gets the handler's object instead.
    ASSERT_TRUE(snapSet_->SetStoreFilterType("TrafficJunction", true));
    const char* info = R"({"Channel": 0, "Time": "2026-12-17 08:32:20", "PictureType": 0,
        "Resolution": [640, 360], "PluginCutOutEnable": true,
        "Events": [{"Code": "TrafficJunction", "Resolution": [8192, 8192], "PluginCutOutEnable": true,
          "Data": {"Class": "Traffic",
          "Vehicle": {"ObjectID": 31, "BoundingBox": [2048, 2048, 6144, 6144]},
          "SceneImage": {"Picture": {"width": 640, "height": 360, "colour": [40, 90, 160]}}}}]})";
    ASSERT_EQ(
        Sim<decltype(&WIRELINK_Sim_SendSnapEvent)>("WIRELINK_Sim_SendSnapEvent")("10.1.0.5", 37777, -1, info),
        1);
    ASSERT_TRUE(PollUntil([this] { return !Events("TrafficJunction").empty(); }));
    ASSERT_TRUE(Events("TrafficJunction")[0].isString()) << "the parser's text, not the handler's object";
    Json::Value result;
    ASSERT_TRUE(Foundation::ParseJson(Events("TrafficJunction")[0].asString(), result));
    EXPECT_TRUE(result.isMember("urlCarPano")) << result;
    EXPECT_TRUE(result.isMember("urlCar")) << result;
    const std::string url = result["urlCar"].asString();
    EXPECT_NE(url.find(UrlEncodedFolder()), std::string::npos) << "inside the reception folder: " << url;
    snapSet_->SetStoreFilterType("TrafficJunction", false);
}

// A coded traffic event of a channel, as the simulated device sends it; the number of the device's
// subscriptions that took it.
int SendOverSpeed(int channel) {
    // The channel is spliced into the text so that one event can be aimed at either of the two
    // subscriptions.
    const std::string info = R"({"Channel": )" + std::to_string(channel) + R"(, "Time": "2026-12-17 08:33:30",
        "PictureType": 0, "Events": [{"Code": "TrafficOverSpeed", "Data": {"EventID": 7,
          "Vehicle": {"ObjectID": 41, "BoundingBox": [0, 0, 4096, 4096]},
          "SceneImage": {"Picture": {"width": 64, "height": 36, "colour": [40, 90, 160]}}}}]})";
    return Sim<decltype(&WIRELINK_Sim_SendSnapEvent)>("WIRELINK_Sim_SendSnapEvent")("10.1.0.5", 37777, -1,
                                                                                    info.c_str());
}

// Covers the device's side only. Messages the receiver has already taken may still be waiting,
// which is why the tests also wait for the live count to fall to 0.
bool DeviceEventsDelivered() {
    return Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle")(10000) == 1;
}

TEST_F(ThroughDeviceClientTest, StoppingEveryChannelEndsEverySubscriptionOnTheDevice) {
    ASSERT_TRUE(receiver_->StartWorker(folder_.string(), 1));  // channel 0 is started by the set-up
    ASSERT_EQ(SendOverSpeed(0), 1);
    ASSERT_EQ(SendOverSpeed(1), 1);
    ASSERT_TRUE(PollUntil([this] { return Events("TrafficOverSpeed").size() == 2; }));
    receiver_->StopWorker(-1);
    // Alternates between the two channels, ten events each, so a subscription left on either of
    // them would answer 1.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(SendOverSpeed(i % 2), 0) << "the device holds no subscription of ours";
    }
    ASSERT_TRUE(DeviceEventsDelivered());
    ASSERT_TRUE(receiver_->StartWorker(folder_.string(), 0));
    ASSERT_EQ(SendOverSpeed(0), 1);
    // Accepts more than three so that a surplus event cannot make the wait fail. The exact number
    // is checked below, when nothing is on its way any longer.
    ASSERT_TRUE(PollUntil([this] { return Events("TrafficOverSpeed").size() >= 3; }));
    ASSERT_TRUE(DeviceEventsDelivered());
    // The device being idle comes first, since until then new messages could still be made. Once
    // none is left alive, no further text can follow.
    ASSERT_TRUE(PollUntil([] { return Avcore::DeviceEventMessage::LiveCount() == 0; }));
    // Two before the stop and one after the new start. Any of the 20 that had been kept back would
    // raise the number.
    EXPECT_EQ(Events("TrafficOverSpeed").size(), 3u) << "none of the 20 after the next start";
    receiver_->StopWorker(-1);
    EXPECT_EQ(SendOverSpeed(0), 0);
}

TEST_F(ThroughDeviceClientTest, WhatArrivesWhileTheWorkerIsStoppedNeverReachesThePage) {
    ASSERT_TRUE(receiver_->StartWorker(folder_.string(), 1));
    // Stopping one channel stops the worker; channel 0 stays subscribed and the device goes on.
    receiver_->StopWorker(1);
    for (int i = 0; i < 20; ++i) {
        // The device must still find a taker, otherwise the events would be lost on its side and
        // the stopped worker would never be put to the test.
        ASSERT_EQ(SendOverSpeed(0), 1);
    }
    ASSERT_TRUE(DeviceEventsDelivered());
    ASSERT_TRUE(receiver_->StartWorker(folder_.string(), 1));
    // Sent on the other channel after the start, this event shows that the worker runs again, so
    // the absence of the 20 is not due to a worker that is still stopped.
    ASSERT_EQ(SendOverSpeed(1), 1);
    ASSERT_TRUE(PollUntil([this] { return !Events("TrafficOverSpeed").empty(); }));
    ASSERT_TRUE(DeviceEventsDelivered());
    // Waits until the messages have been dealt with, so that an old event arriving late would
    // still be counted.
    ASSERT_TRUE(PollUntil([] { return Avcore::DeviceEventMessage::LiveCount() == 0; }));
    EXPECT_EQ(Events("TrafficOverSpeed").size(), 1u) << "only the event sent after the start";
    receiver_->StopWorker(-1);
    EXPECT_EQ(SendOverSpeed(0) + SendOverSpeed(1), 0) << "every subscription ended";
}

}  // namespace
