// The snap manager with the real device client and the simulated device: subscriptions, scripted
// notifications with painted pictures, snapshots, acknowledgements and the face library.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "device/tests/DevlinkHost.h"
#include "framework/JsonText.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/types/SnapEventRecords.h"
#include "sdkshelf/streamformat/JpegCodec.h"

namespace {

using DevlinkTesting::Sim;

// Waits until the simulated devices have delivered what they queued.
void WaitForDeliveries() {
    EXPECT_EQ(Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle")(5000), 1);
}

// What a consumer received, copied during the call (it runs on the SDK's event thread).
class RecordingConsumer {
  public:
    struct Received {
        int alarmType;
        std::string data;
        std::string attachment;
    };

    Partsdeck::ISnapManagerSet::SnapConsumer Delegate() {
        return Partsdeck::ISnapManagerSet::SnapConsumer(this, &RecordingConsumer::OnSnap);
    }
    std::vector<Received> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

  private:
    int OnSnap(void*, int alarmType, void* data, unsigned char* picture, int length, int, int) {
        Received received{alarmType, "", std::string(reinterpret_cast<const char*>(picture), length)};
        if (alarmType == Partsdeck::kSnapAlarmJsonText) {
            received.data = static_cast<const char*>(data);
        } else if (alarmType == Partsdeck::kSnapAlarmManualSnap) {
            received.data.assign(static_cast<const char*>(data), sizeof(Partsdeck::SnapManualRecord));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(std::move(received));
        return 0;
    }

    std::mutex mutex_;
    std::vector<Received> received_;
};

class CSnapManagerDeviceTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        snapSet_ = RegisterEmpty<Partsdeck::ISnapManagerSet>("");
        auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        ASSERT_TRUE(customer);
        customer->GetLocalAdapterAddress.bind(this, &CSnapManagerDeviceTest::LocalAddress);
        StartUp("Protocol2");
        ASSERT_FALSE(snapSet_->AttachSnap.empty());
        device_ = LoginFirstDevice();
    }

    bool LocalAddress(char* mac, char* ip) {
        std::strcpy(mac, "02:00:00:00:00:01");
        std::strcpy(ip, "127.0.0.1");
        return true;
    }

    int Attach(RecordingConsumer& consumer, int channel, int proc) {
        const auto delegate = consumer.Delegate();
        return snapSet_->AttachSnap(device_, channel, proc, 0, &delegate);
    }

    static int SendSnapEvent(const char* ip, int index, const char* info) {
        const int sent =
            Sim<decltype(&WIRELINK_Sim_SendSnapEvent)>("WIRELINK_Sim_SendSnapEvent")(ip, 37777, index, info);
        WaitForDeliveries();
        return sent;
    }

    static Json::Value SnapState(const char* ip) {
        auto state = Sim<decltype(&WIRELINK_Sim_SnapState)>("WIRELINK_Sim_SnapState");
        const int32_t length = state(ip, 37777, nullptr, 0);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        state(ip, 37777, text.data(), length + 1);
        Json::Value parsed;
        EXPECT_TRUE(Foundation::ParseJson(text.c_str(), parsed)) << text;
        return parsed;
    }

    // The picture that a reference of the delivered text names, decoded.
    static Streamformat::Picture PictureAt(const Json::Value& reference, const std::string& attachment) {
        Streamformat::Picture picture;
        const size_t offset = reference["Offset"].asUInt();
        const size_t length = reference["Length"].asUInt();
        EXPECT_LE(offset + length, attachment.size());
        EXPECT_TRUE(Streamformat::JpegCodec::Decode(
            reinterpret_cast<const uint8_t*>(attachment.data()) + offset, length, picture));
        return picture;
    }

    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapSet_;
    int device_ = 0;
};

TEST_F(CSnapManagerDeviceTest, ScriptedFaceDetectionArrivesWithItsPaintedPictures) {
    EXPECT_TRUE(registries_.Interfaces().HasInterface("Protocol2", "class Sidegate::CSnapManager"));
    RecordingConsumer consumer;
    ASSERT_EQ(Attach(consumer, 0, 1), 1);
    const char* info = R"({"Channel": 0, "Time": "2026-12-17 08:30:00", "PictureType": 2,
        "Events": [{"Code": "FaceDetection", "Data": {
            "Object": {"ObjectID": 12, "Image": {"Picture": {"width": 40, "height": 56, "colour": [200, 30, 30]}}},
            "SceneImage": {"Picture": {"width": 96, "height": 64, "colour": [30, 30, 200]}}}}]})";
    EXPECT_EQ(SendSnapEvent("10.1.0.5", -1, info), 1);
    EXPECT_EQ(SendSnapEvent("10.1.0.5", -1, R"({"Channel": 1, "Events": [{"Code": "FaceDetection"}]})"), 0)
        << "another channel than the subscription's";

    const auto received = consumer.Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].alarmType, 1);
    Json::Value text;
    ASSERT_TRUE(Foundation::ParseJson(received[0].data.c_str(), text));
    EXPECT_EQ(text["Code"], "FaceDetection");
    EXPECT_EQ(text["Time"], "2026-12-17 08:30:00");
    EXPECT_EQ(text["PictureType"], 2);
    const Json::Value& face = text["Data"]["Object"]["Image"];
    EXPECT_FALSE(face.isMember("Picture"));
    EXPECT_EQ(face["Width"], 40);
    const Streamformat::Picture facePicture = PictureAt(face, received[0].attachment);
    EXPECT_EQ(facePicture.Width(), 40);
    EXPECT_EQ(facePicture.Height(), 56);
    EXPECT_GT(facePicture.PixelAt(30, 40).r, 150);
    const Streamformat::Picture scene = PictureAt(text["Data"]["SceneImage"], received[0].attachment);
    EXPECT_EQ(scene.Width(), 96);
    EXPECT_GT(scene.PixelAt(80, 50).b, 150);

    const Json::Value acks = SnapState("10.1.0.5")["acks"];
    EXPECT_EQ(acks.size(), 1u) << acks.toStyledString();
    EXPECT_EQ(acks["1"], 1) << "the first picture set of the device";
}

TEST_F(CSnapManagerDeviceTest, SnapshotTimesTwoGivesTwoManualDeliveries) {
    RecordingConsumer snaps;
    ASSERT_EQ(Attach(snaps, 1, 517), 1);
    EXPECT_TRUE(snapSet_->Snapshot(device_, 1, 2));
    WaitForDeliveries();
    const auto received = snaps.Take();
    ASSERT_EQ(received.size(), 2u);
    for (const auto& snap : received) {
        EXPECT_EQ(snap.alarmType, 517);
        Partsdeck::SnapManualRecord record;
        std::memcpy(&record, snap.data.data(), sizeof(record));
        EXPECT_GE(record.time.year, 2000);
        EXPECT_GE(record.time.month, 1);
        Streamformat::Picture picture;
        EXPECT_TRUE(Streamformat::JpegCodec::Decode(reinterpret_cast<const uint8_t*>(snap.attachment.data()),
                                                    snap.attachment.size(), picture));
        EXPECT_EQ(picture.Width(), 64) << "the channel's main stream size";
    }
    EXPECT_EQ(SnapState("10.1.0.5")["acks"].size(), 2u);
    EXPECT_TRUE(snapSet_->Snapshot(device_, 5, 1)) << "the carrier's result: the device refuses the channel";

    EXPECT_TRUE(snapSet_->DetachSnap(device_, 1, 517));
    EXPECT_TRUE(snapSet_->Snapshot(device_, 1, 1));
    WaitForDeliveries();
    EXPECT_EQ(snaps.Take().size(), 2u) << "nothing for the refused channel, nothing after the detach";
}

TEST_F(CSnapManagerDeviceTest, FaceLibraryKeepsThePersonAndItsPicture) {
    std::vector<unsigned char> jpeg(900, 0x5A);
    Partsdeck::FaceAppendRecord record{};
    record.size = sizeof(record);
    record.operation = 1;
    std::strcpy(record.name, "Ann");
    std::strcpy(record.uid, "p-1");
    record.pictureData = jpeg.data();
    record.pictureDataLength = 900;
    record.pictures[0] = {0, 900, 64, 48, {}};
    char output[8] = {};
    EXPECT_EQ(snapSet_->AppendFaces(device_, &record, output, 0), 1);
    record.pictures[0].length = 901;
    EXPECT_EQ(snapSet_->AppendFaces(device_, &record, output, 0), 268894210) << "a picture outside the data";
    record.pictures[0].length = 900;
    record.operation = 3;
    std::strcpy(record.city, "Harbour");
    EXPECT_EQ(snapSet_->AppendFaces(device_, &record, output, 0), 1);

    Partsdeck::WorkSuitAppendRecord suit{};
    suit.size = sizeof(suit);
    suit.groupID = "suits";
    EXPECT_EQ(snapSet_->AppendWorkSuits(device_, &suit, output, 0), 0);

    const Json::Value state = SnapState("10.1.0.5");
    ASSERT_EQ(state["persons"].size(), 1u);
    EXPECT_EQ(state["persons"][0]["City"], "Harbour");
    EXPECT_EQ(state["persons"][0]["PictureBytes"], 900);
    EXPECT_EQ(state["persons"][0]["Image"][0]["Width"], 64);
    ASSERT_EQ(state["workSuits"].size(), 1u);
    EXPECT_EQ(state["workSuits"][0]["GroupID"], "suits");
}

TEST_F(CSnapManagerDeviceTest, ShippedDevicesFileScriptsEveryEventKind) {
    auto setFile = Sim<decltype(&WIRELINK_Sim_SetDevicesFile)>("WIRELINK_Sim_SetDevicesFile");
    ASSERT_EQ(setFile((DevlinkTesting::OutDir() + "/Sdkshelf/devices.json").c_str()), 1);
    const int id = deviceSet_->AddDevice("192.168.1.108", 37777, 37777, "admin", "admin123");
    ASSERT_EQ(deviceSet_->LoginDevice(id, "admin123", 0, 10), 0);
    RecordingConsumer consumer;
    const auto delegate = consumer.Delegate();
    ASSERT_EQ(snapSet_->AttachSnap(id, 0, 1, 0, &delegate), 1);
    ASSERT_EQ(snapSet_->AttachSnap(id, 1, 1, 0, &delegate), 1);
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(SendSnapEvent("192.168.1.108", index, nullptr), 1) << index;
    }
    EXPECT_EQ(SendSnapEvent("192.168.1.108", 4, nullptr), -1);
    const auto received = consumer.Take();
    ASSERT_EQ(received.size(), 4u);
    std::vector<std::string> codes;
    for (const auto& event : received) {
        Json::Value text;
        ASSERT_TRUE(Foundation::ParseJson(event.data.c_str(), text));
        codes.push_back(text["Code"].asString());
        PictureAt(text["Data"]["SceneImage"], event.attachment);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"FaceDetection", "FaceRecognition", "TrafficJunction",
                                               "TrafficOverSpeed"}));
}

}  // namespace
