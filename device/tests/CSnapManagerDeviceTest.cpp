// The snap manager with the real device client and the simulated device: subscriptions, scripted
// notifications with painted pictures, snapshots, acknowledgements and the face library.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "device/tests/DevlinkHost.h"
#include "device/tests/SnapRecordSize.h"
#include "framework/JsonText.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/types/SnapEventRecords.h"
#include "sdkshelf/streamformat/JpegCodec.h"

namespace {

using DevlinkTesting::Sim;

// Waits until the simulated devices have delivered what they queued.
void WaitForDeliveries() {
    // A result other than 1 fails the test without ending it, so the checks that follow still run
    // and show what did arrive.
    EXPECT_EQ(Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle")(5000), 1);
}

// What a consumer received, copied during the call (it runs on the SDK's event thread).
class RecordingConsumer {
  public:
    // The strings own their bytes, so a test can go on reading them after the call that brought
    // the data has returned.
    struct Received {
        int alarmType;
        std::string data;
        std::string attachment;
    };

    // The delegate is built on a bare pointer and does not keep the consumer alive: the object
    // must stay at its address for as long as deliveries can arrive.
    Partsdeck::ISnapManagerSet::SnapConsumer Delegate() {
        return Partsdeck::ISnapManagerSet::SnapConsumer(this, &RecordingConsumer::OnSnap);
    }
    // Hands out a copy under the lock and leaves the list as it is, despite the name. A second
    // call therefore returns the earlier deliveries again, which the snapshot test relies on when
    // it expects 2 both before and after the detach.
    std::vector<Received> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

  private:
    // The call brings no length for data, so the alarm type decides how much is copied: up to the
    // terminating zero for a JSON text, RecordSize bytes for the other types. If RecordSize and
    // the delivered record disagreed, the copy would be cut short or run past the record.
    int OnSnap(void*, int alarmType, void* data, unsigned char* picture, int length, int, int) {
        Received received{alarmType, "", std::string(reinterpret_cast<const char*>(picture), length)};
        if (alarmType == Partsdeck::kSnapAlarmJsonText) {
            received.data = static_cast<const char*>(data);
        } else {
            received.data.assign(static_cast<const char*>(data), SnapTesting::RecordSize(alarmType));
        }
        // The copies are made before the lock is taken, so Take on the test's thread waits at most
        // for the append.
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
        // The set and the address provider have to be in place before StartUp, because the manager
        // fills the slots of a set that is already registered. The check on AttachSnap below stops
        // the test if it did not, before an empty slot is called.
        snapSet_ = RegisterEmpty<Partsdeck::ISnapManagerSet>("");
        auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        ASSERT_TRUE(customer);
        customer->GetLocalAdapterAddress.bind(this, &CSnapManagerDeviceTest::LocalAddress);
        StartUp("Protocol2");
        ASSERT_FALSE(snapSet_->AttachSnap.empty());
        device_ = LoginFirstDevice();
    }

    // The buffers belong to the caller and need room for 18 and 10 bytes, terminating zeros
    // included. Returning true reports the address as readable, without which no acknowledgement
    // is sent and the acks counted in the tests would be missing.
    bool LocalAddress(char* mac, char* ip) {
        std::strcpy(mac, "02:00:00:00:00:01");
        std::strcpy(ip, "127.0.0.1");
        return true;
    }

    // The pointer handed over names a local and is valid just for the duration of the call. A
    // result of 1 means subscribed.
    int Attach(RecordingConsumer& consumer, int channel, int proc) {
        const auto delegate = consumer.Delegate();
        return snapSet_->AttachSnap(device_, channel, proc, 0, &delegate);
    }

    // Sends either the text in info, with index -1, or, with info null, the entry of the devices
    // file at that index. The result is 1 when sent, 0 when no subscription matches and -1 for an
    // index behind the last entry. It returns after the deliveries have ended, so callers can use
    // Take at once.
    static int SendSnapEvent(const char* ip, int index, const char* info) {
        const int sent =
            Sim<decltype(&WIRELINK_Sim_SendSnapEvent)>("WIRELINK_Sim_SendSnapEvent")(ip, 37777, index, info);
        WaitForDeliveries();
        return sent;
    }

    // Asks twice: the first call, with no buffer, gives the length, the second fills a buffer one
    // byte longer for the terminating zero. The state must not grow in between, so read it once
    // the deliveries are idle.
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
        // Offset and Length count bytes from the start of the attachment, which holds the pictures
        // of the whole notification one behind the other.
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
    // The simulator paints a JPEG for each Picture member: a red face of 40x56, a blue scene of
    // 96x64 and, for the second event, a scene of 32x24 without a given colour.
    const char* info = R"({"Channel": 0, "Time": "2026-12-17 08:30:00", "PictureType": 2,
        "Events": [{"Code": "FaceDetection", "Data": {"Sex": "Man", "Age": 34,
            "Object": {"ObjectID": 12, "Image": {"Picture": {"width": 40, "height": 56, "colour": [200, 30, 30]}}},
            "SceneImage": {"Picture": {"width": 96, "height": 64, "colour": [30, 30, 200]}}}},
            {"Code": "FogDetection", "Data": {"SceneImage": {"Picture": {"width": 32, "height": 24}}}}]})";
    EXPECT_EQ(SendSnapEvent("10.1.0.5", -1, info), 1);
    // The subscription is for channel 0, so this event of channel 1 is not sent at all; it adds
    // neither a delivery nor an acknowledgement to the counts below.
    EXPECT_EQ(SendSnapEvent("10.1.0.5", -1, R"({"Channel": 1, "Events": [{"Code": "FaceDetection"}]})"), 0)
        << "another channel than the subscription's";

    const auto received = consumer.Take();
    ASSERT_EQ(received.size(), 2u);
    ASSERT_EQ(received[0].alarmType, 26);
    Partsdeck::SnapFaceDetectionRecord face;
    // Copied out instead of cast, since the string's buffer need not be aligned for the record.
    // The ASSERT on the alarm type before it guarantees that the bytes are of this record.
    std::memcpy(&face, received[0].data.data(), sizeof(face));
    EXPECT_EQ(face.objectID, 12u);
    EXPECT_EQ(face.pictureType, 2);
    EXPECT_EQ(face.sex, 1);
    EXPECT_EQ(face.age, 34u);
    EXPECT_EQ(face.time.minute, 30);

    // The generic event of the same notification names all three painted pictures.
    ASSERT_EQ(received[1].alarmType, 1);
    // Both events bring the complete attachment, not just their own picture, so a consumer has to
    // go by the offset to find the one it wants.
    EXPECT_EQ(received[1].attachment, received[0].attachment);
    Json::Value text;
    ASSERT_TRUE(Foundation::ParseJson(received[1].data.c_str(), text));
    EXPECT_EQ(text["Code"], "FogDetection");
    const Json::Value& fog = text["Data"]["SceneImage"];
    EXPECT_FALSE(fog.isMember("Picture"));
    EXPECT_EQ(fog["Width"], 32);
    EXPECT_EQ(PictureAt(fog, received[1].attachment).Height(), 24);
    Streamformat::Picture first;
    // Decoding starts at byte 0 and is given the length of all three pictures; the decoder stops
    // at the end of the first and ignores what follows.
    ASSERT_TRUE(
        Streamformat::JpegCodec::Decode(reinterpret_cast<const uint8_t*>(received[0].attachment.data()),
                                        received[0].attachment.size(), first));
    EXPECT_EQ(first.Width(), 40) << "the face picture comes first";
    // JPEG is lossy, so the painted red of 200 is compared with a margin. The point (30, 40) lies
    // inside the 40x56 picture.
    EXPECT_GT(first.PixelAt(30, 40).r, 150);

    // Acknowledgements go by notification: the two events sent together give one entry, under the
    // key 1.
    const Json::Value acks = SnapState("10.1.0.5")["acks"];
    EXPECT_EQ(acks.size(), 1u) << acks.toStyledString();
    EXPECT_EQ(acks["1"], 1) << "one acknowledgement for the first picture set of the device";
}

// Proc type 517 receives the manual snapshots. With times at 2 the device sends two separate
// notifications, so there are two deliveries and also two acknowledgements.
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
        // The time of a snapshot is not known beforehand, so lower bounds are checked; they are
        // enough to tell a filled time from a zeroed one.
        EXPECT_GE(record.time.year, 2000);
        EXPECT_GE(record.time.month, 1);
        Streamformat::Picture picture;
        EXPECT_TRUE(Streamformat::JpegCodec::Decode(reinterpret_cast<const uint8_t*>(snap.attachment.data()),
                                                    snap.attachment.size(), picture));
        EXPECT_EQ(picture.Width(), 64) << "the channel's main stream size";
    }
    EXPECT_EQ(SnapState("10.1.0.5")["acks"].size(), 2u);
    EXPECT_TRUE(snapSet_->Snapshot(device_, 5, 1)) << "the carrier's result: the device refuses the channel";

    // This was the one subscription, so the next snapshot is still requested successfully but has
    // no one to go to. The final count of 2 is the pair from the start of the test, as Take does
    // not empty the list.
    EXPECT_TRUE(snapSet_->DetachSnap(device_, 1, 517));
    EXPECT_TRUE(snapSet_->Snapshot(device_, 1, 1));
    WaitForDeliveries();
    EXPECT_EQ(snaps.Take().size(), 2u) << "nothing for the refused channel, nothing after the detach";
}

TEST_F(CSnapManagerDeviceTest, FaceLibraryKeepsThePersonAndItsPicture) {
    // These bytes are no JPEG; what counts here is their number, which comes back as PictureBytes.
    std::vector<unsigned char> jpeg(900, 0x5A);
    Partsdeck::FaceAppendRecord record{};
    record.size = sizeof(record);
    record.operation = 1;
    std::strcpy(record.name, "Ann");
    std::strcpy(record.uid, "p-1");
    record.pictureData = jpeg.data();
    record.pictureDataLength = 900;
    // In order: offset, length, width and height. Offset plus length may reach pictureDataLength
    // but not pass it: 0 + 900 is accepted, 0 + 901 below answers an error code.
    record.pictures[0] = {0, 900, 64, 48, {}};
    char output[8] = {};
    EXPECT_EQ(snapSet_->AppendFaces(device_, &record, output, 0), 1);
    record.pictures[0].length = 901;
    EXPECT_EQ(snapSet_->AppendFaces(device_, &record, output, 0), 268894210) << "a picture outside the data";
    record.pictures[0].length = 900;
    // Operation 1 appends and 3 modifies. The uid stays the same, so the state at the end must
    // show one person, with the new city and still with its picture.
    record.operation = 3;
    std::strcpy(record.city, "Harbour");
    EXPECT_EQ(snapSet_->AppendFaces(device_, &record, output, 0), 1);

    Partsdeck::WorkSuitAppendRecord suit{};
    suit.size = sizeof(suit);
    suit.groupID = "suits";
    // Success is 0 here, whereas AppendFaces answers 1.
    EXPECT_EQ(snapSet_->AppendWorkSuits(device_, &suit, output, 0), 0);

    const Json::Value state = SnapState("10.1.0.5");
    ASSERT_EQ(state["persons"].size(), 1u);
    EXPECT_EQ(state["persons"][0]["City"], "Harbour");
    EXPECT_EQ(state["persons"][0]["PictureBytes"], 900);
    EXPECT_EQ(state["persons"][0]["Image"][0]["Width"], 64);
    ASSERT_EQ(state["workSuits"].size(), 1u);
    EXPECT_EQ(state["workSuits"][0]["GroupID"], "suits");
}

// Where a record says its scene picture lies, by alarm type.
std::pair<uint32_t, uint32_t> ScenePicture(int alarmType, const std::string& data) {
    // Serves the records that have sceneOffset and sceneLength. It takes over an empty record,
    // copies the delivered bytes in and reads the two fields; data must hold at least the size of
    // the record.
    auto read = [&data](auto record) {
        std::memcpy(record.get(), data.data(), sizeof(*record));
        return std::pair<uint32_t, uint32_t>(record->sceneOffset, record->sceneLength);
    };
    switch (alarmType) {
        case Partsdeck::kSnapAlarmTrafficJunction:
            return read(std::make_unique<Partsdeck::SnapTrafficJunctionRecord>());
        case Partsdeck::kSnapAlarmVehicleInRoute:
            return read(std::make_unique<Partsdeck::SnapVehicleInRouteRecord>());
        case Partsdeck::kSnapAlarmNonMotorRetrograde:
            return read(std::make_unique<Partsdeck::SnapNonMotorRetrogradeRecord>());
        case Partsdeck::kSnapAlarmHumanTrait: {
            auto record = std::make_unique<Partsdeck::SnapHumanTraitRecord>();
            std::memcpy(record.get(), data.data(), sizeof(*record));
            return {static_cast<uint32_t>(record->sceneOffset), static_cast<uint32_t>(record->sceneLength)};
        }
        case Partsdeck::kSnapAlarmClassroom:
            return read(std::make_unique<Partsdeck::SnapClassroomRecord>());
        // This record yields its face image, not a scene; the non-motor detection below likewise
        // yields its one image.
        case Partsdeck::kSnapAlarmFaceRecognition: {
            auto record = std::make_unique<Partsdeck::SnapFaceRecognitionRecord>();
            std::memcpy(record.get(), data.data(), sizeof(*record));
            return {static_cast<uint32_t>(record->faceImageOffset),
                    static_cast<uint32_t>(record->faceImageLength)};
        }
        case Partsdeck::kSnapAlarmNonMotorDetection: {
            Partsdeck::SnapNonMotorDetectionRecord record;
            std::memcpy(&record, data.data(), sizeof(record));
            return {static_cast<uint32_t>(record.imageOffset), static_cast<uint32_t>(record.imageLength)};
        }
        default:
            // An alarm type without a case gives length 0, which fails the caller's check that the
            // length is above zero. A new kind of record therefore needs a case here.
            return {0, 0};
    }
}

TEST_F(CSnapManagerDeviceTest, ShippedDevicesFileScriptsEveryEventKind) {
    // The file is switched before the device is added and logged in; the indexes sent below count
    // the events scripted in it.
    auto setFile = Sim<decltype(&WIRELINK_Sim_SetDevicesFile)>("WIRELINK_Sim_SetDevicesFile");
    ASSERT_EQ(setFile((DevlinkTesting::OutDir() + "/Sdkshelf/devices.json").c_str()), 1);
    const int id = deviceSet_->AddDevice("192.168.1.108", 37777, 37777, "admin", "admin123");
    ASSERT_EQ(deviceSet_->LoginDevice(id, "admin123", 0, 10), 0);
    RecordingConsumer consumer;
    const auto delegate = consumer.Delegate();
    // Two channels are subscribed with one delegate, because an event of a channel without a
    // subscription would not be sent and its index would answer 0.
    ASSERT_EQ(snapSet_->AttachSnap(id, 0, 1, 0, &delegate), 1);
    ASSERT_EQ(snapSet_->AttachSnap(id, 1, 1, 0, &delegate), 1);
    // The position in this list is the index of the scripted event. With nine entries, 0 to 8 must
    // each send one event and 9 must answer -1, so an event added to the file has to be added here
    // too.
    const std::vector<int> alarmTypes = {26, 279, 23, 1, 283, 808, 574, 533, 618};
    for (size_t index = 0; index < alarmTypes.size(); ++index) {
        EXPECT_EQ(SendSnapEvent("192.168.1.108", static_cast<int>(index), nullptr), 1) << index;
    }
    EXPECT_EQ(SendSnapEvent("192.168.1.108", static_cast<int>(alarmTypes.size()), nullptr), -1);
    const auto received = consumer.Take();
    ASSERT_EQ(received.size(), alarmTypes.size());
    for (size_t i = 0; i < received.size(); ++i) {
        const auto& event = received[i];
        EXPECT_EQ(event.alarmType, alarmTypes[i]) << i;
        if (event.alarmType == Partsdeck::kSnapAlarmJsonText) {
            Json::Value text;
            ASSERT_TRUE(Foundation::ParseJson(event.data.c_str(), text));
            EXPECT_EQ(text["Code"], "TrafficOverSpeed");
            PictureAt(text["Data"]["SceneImage"], event.attachment);
            continue;
        }
        EXPECT_EQ(event.data.size(), SnapTesting::RecordSize(event.alarmType));
        if (event.alarmType == Partsdeck::kSnapAlarmFaceDetection) {
            continue;  // the record names no picture
        }
        const auto [offset, length] = ScenePicture(event.alarmType, event.data);
        // Gives the offset and length of a binary record the shape of a JSON reference, so that
        // PictureAt checks both kinds alike.
        Json::Value reference;
        reference["Offset"] = offset;
        reference["Length"] = length;
        EXPECT_GT(length, 0u) << event.alarmType;
        PictureAt(reference, event.attachment);
    }
}

}  // namespace
