// The event-picture receiver: its copies of device events, the worker's dispatch (web service port,
// JSON-coded events by product), the face pictures the page gives and the two face handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <sstream>

#include "framework/tests/FillingFileService.h"
#include "interfaces/types/SnapEventRecords.h"
#include "media/core/CxImage.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/IEvent.h"
#include "media/events/ITrafficPictureStore.h"
#include "media/events/tests/EventsHost.h"

namespace {

using EventsTesting::EventsHost;
namespace fs = std::filesystem;
using EventsTesting::FilesIn;
using EventsTesting::Jpeg;
using EventsTesting::ReadFile;
using Partsdeck::SnapFaceDetectionRecord;
using Partsdeck::SnapFaceRecognitionRecord;

constexpr int kEventProc = 1;

// What the fakes of a traffic store and an event parser were handed, across the process.
struct Handed {
    // Add is called on the receiver's worker thread and Take on the test's thread, so both lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        // Moves the lines out and leaves an empty list, so the next Take shows what came after
        // this one.
        return std::exchange(lines, {});
    }
};
Handed& HandedOver() {
    // One object for the process, because the Create functions registered with the factories are
    // static and know no fixture. Lines survive from test to test, which is why tests call Take
    // before they deliver.
    static Handed handed;
    return handed;
}

class FakeTrafficStore : public Avcore::ITrafficPictureStore {
  public:
    // Copies the writer, so the store does not depend on how long the caller's object lives.
    explicit FakeTrafficStore(const Avcore::PictureWriter* writer) : writer_(*writer) {}
    void SetFilterType(int type) override { filter_ = type; }
    // Records one line such as "store filter=4 channel=2 bytes=N writer=yes". An event without a
    // channel is recorded as channel 0, as JsonCpp turns a null value into 0.
    bool OnRealPictureSubscribeInfo(const char* text, const unsigned char*, int length) override {
        Json::Value parsed;
        Foundation::ParseJson(text, parsed);
        HandedOver().Add("store filter=" + std::to_string(filter_) +
                         " channel=" + std::to_string(parsed["channel"].asInt()) +
                         " bytes=" + std::to_string(length) + " writer=" + (writer_.empty() ? "no" : "yes"));
        return true;
    }
    static Avcore::ITrafficPictureStore* Create(const ComponentContext*, const char* folder,
                                                const Avcore::PictureWriter* writer) {
        // The traffic store is expected to get an empty folder, while an event parser gets the
        // picture folder.
        EXPECT_STREQ(folder, "");
        return new FakeTrafficStore(writer);
    }

  private:
    Avcore::PictureWriter writer_;
    // A recorded filter of -1 would mean that the store was used before SetFilterType was called.
    int filter_ = -1;
};

class FakeParser : public Avcore::IEvent {
  public:
    explicit FakeParser(std::string folder) : folder_(std::move(folder)) {}
    bool Handle(const char*, const unsigned char*, int length) override {
        HandedOver().Add("parser folder=" + folder_ + " bytes=" + std::to_string(length));
        return true;
    }
    static Avcore::IEvent* Create(const ComponentContext*, const char* folder, const Avcore::PictureWriter*) {
        return new FakeParser(folder);
    }

  private:
    std::string folder_;
};

// Holds the event worker inside its port query until opened; counts who passed and how many at once.
struct PortGate {
    std::mutex mutex;
    std::condition_variable changed;
    // Open from the start, so a test that installs the gate without closing it is not held.
    bool open = true;
    int inside = 0;
    // Highest number of threads inside at one time; 1 proves that no two handlers overlapped.
    int most = 0;
    // One entry for each pass, so a thread that passes twice is listed twice.
    std::vector<std::thread::id> callers;

    void Pass() {
        std::unique_lock<std::mutex> lock(mutex);
        // Noted before the wait, so that WaitForCallers can report a worker that is still being
        // held.
        callers.push_back(std::this_thread::get_id());
        most = std::max(most, ++inside);
        changed.notify_all();
        // The wait releases the mutex, so SetOpen and further callers can get in. The condition is
        // tested first, so an open gate lets a thread straight through.
        changed.wait(lock, [this] { return open; });
        --inside;
    }
    void SetOpen(bool value) {
        std::lock_guard<std::mutex> lock(mutex);
        open = value;
        changed.notify_all();
    }
    bool WaitForCallers(size_t count, std::chrono::milliseconds within) {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns the condition as it stands at the end of the wait: false means fewer than count
        // callers came in time.
        return changed.wait_for(lock, within, [&] { return callers.size() >= count; });
    }
    std::vector<std::thread::id> Callers() {
        std::lock_guard<std::mutex> lock(mutex);
        return callers;
    }
};

// Puts a receiver on top of the events host. A test delivers device events through snap_, waits
// for the worker and then reads the page's events and the files in pictures_.
class CEventPicReceiverTest : public EventsHost {
  protected:
    // The worker takes a first face event and is held on it at the gate while `more` arrive.
    void HoldTheWorkerThenDeliver(size_t more);
    // Every port query of the worker passes the gate from here on.
    void GateThePortQueries() {
        // Tests install this while the worker has no event in hand, since the worker calls the
        // same function object.
        n_.onGetPort = [this] { gate_.Pass(); };
    }
    void SetUp() override {
        // Has to run first, as the receiver takes context_ and the picture folder lies under
        // folder_.
        StartUp();
        receiver_ = std::make_unique<Avcore::CEventPicReceiver>(&context_);
        pictures_ = folder_ / "pictures";
    }
    // The worker may still be held at the gate when a test ends early: opened, it finishes its
    // handler and the receiver's end can join it.
    void TearDown() override {
        gate_.SetOpen(true);
        receiver_.reset();
        // Cleared after the receiver is gone, when its worker can no longer be calling it.
        n_.onGetPort = nullptr;
    }

    void Start(int channel = 1) { ASSERT_TRUE(receiver_->StartWorker(pictures_.string(), channel)); }
    void Deliver(int alarmType, void* record, const std::vector<uint8_t>& picture) {
        ASSERT_EQ(snap_.Deliver(kEventProc, alarmType, record, picture), 0);
    }
    // A face detection of the device's channel, as its notification names them.
    void DeliverFace(int device, int channel) {
        auto record = std::make_unique<SnapFaceDetectionRecord>();
        // Type 2 is the kind that leads to a page event; FaceDetectionByPictureType shows that
        // types 0 and 1 send none.
        record->pictureType = 2;
        record->channel = channel;
        ASSERT_EQ(snap_.Deliver(kEventProc, 26, record.get(), Jpeg(8, 8), device, channel), 0);
    }
    // The channels of the face detections the page heard, in order.
    std::vector<int> FaceChannels() {
        std::vector<int> channels;
        for (const Json::Value& info : Infos("FDPictureUrl")) {
            channels.push_back(info["channel"].asInt());
        }
        return channels;
    }
    // The receiver's tag is part of the picture names it writes, so expected names are put
    // together with it.
    std::string Tag() { return std::to_string(receiver_->Tag()); }
    // Links of event pictures have two slashes before the name; those of MakeFaceFileUrl and
    // ClipFacePicture have one.
    static std::string Url(const std::string& name) { return "http://127.0.0.1:8080//" + name; }
    // A coded event of one object with a box, as the device sends it.
    static std::string BoxEventText(const char* code, int channel) {
        Json::Value event;
        event["Code"] = code;
        event["channel"] = channel;
        event["Data"]["Name"] = "P";
        event["Data"]["Object"]["ObjectType"] = "Thing";
        event["Data"]["Object"]["BoundingBox"] = Json::Value(Json::arrayValue);
        for (int value : {0, 0, 4096, 4096}) {
            event["Data"]["Object"]["BoundingBox"].append(value);
        }
        return Foundation::WriteFastJson(event);
    }

    // Declared before the receiver: it outlives the worker's last port query.
    PortGate gate_;
    std::unique_ptr<Avcore::CEventPicReceiver> receiver_;
    fs::path pictures_;
    // Declared after the receiver and so destroyed before it, which is harmless because TearDown
    // has already reset the receiver.
    HostTesting::FillingFileService disk_;  // bound only by the tests of a full disk
};

// --- copies and dispatch ---

TEST_F(CEventPicReceiverTest, FaceRecognitionCopyOwnsNineCandidateTexts) {
    auto record = std::make_unique<SnapFaceRecognitionRecord>();
    record->candidateCount = 3;
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        for (const char* kind : {"comment", "group", "home"}) {
            texts.push_back(std::string(kind) + " " + std::to_string(i));
        }
    }
    // A second loop, because the pointers go into the strings of the vector: taken while it was
    // still growing, they could be left behind by a reallocation.
    for (int i = 0; i < 3; ++i) {
        Partsdeck::SnapFaceCandidate& candidate = record->candidates[i];
        candidate.comment = texts[i * 3].c_str();
        // The stated size counts the terminating zero: "comment 0" has 9 characters and is stated
        // as 10.
        candidate.commentSize = static_cast<uint8_t>(texts[i * 3].size() + 1);
        candidate.groupName = texts[i * 3 + 1].c_str();
        candidate.groupNameSize = static_cast<uint8_t>(texts[i * 3 + 1].size() + 1);
        candidate.homeAddress = texts[i * 3 + 2].c_str();
        candidate.homeAddressSize = 4;  // a stated size shorter than the text cuts it
        // A pointer the copy does not take over; it has to come out as null, not as a pointer into
        // the device client's memory.
        candidate.groupID = "not copied";
    }
    auto message = Avcore::CopyDeviceEvent(279, record.get(), nullptr, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->texts.size(), 9u);
    // Kept apart because texts is overwritten next, and the record's pointers still lead into it.
    const std::vector<std::string> originals = texts;
    for (std::string& text : texts) {
        // Overwrites in place, so the addresses stay the same and a copy that had merely kept the
        // pointers would now read x's.
        std::fill(text.begin(), text.end(), 'x');  // the device client frees its own
    }
    const auto& copy = *reinterpret_cast<const SnapFaceRecognitionRecord*>(message->record.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(copy.candidates[i].comment, originals[i * 3].c_str());
        EXPECT_STREQ(copy.candidates[i].groupName, originals[i * 3 + 1].c_str());
        // Stated size 4 cuts "home 0" to "home", and the copy still ends in a zero.
        EXPECT_STREQ(copy.candidates[i].homeAddress, originals[i * 3 + 2].substr(0, 4).c_str());
        EXPECT_EQ(copy.candidates[i].groupID, nullptr);
    }
    message.reset();
    // With the message gone the count of living messages is back at 0.
    EXPECT_EQ(Avcore::DeviceEventMessage::LiveCount(), 0);
}

TEST_F(CEventPicReceiverTest, HandledEventsAreFreed) {
    Start();
    auto record = std::make_unique<SnapFaceRecognitionRecord>();
    std::string comment = "front desk";
    record->candidateCount = 1;
    record->candidates[0].comment = comment.c_str();
    record->candidates[0].commentSize = static_cast<uint8_t>(comment.size() + 1);
    Deliver(279, record.get(), Jpeg(16, 16));
    ASSERT_TRUE(WaitHandled());
    // The message has been freed, yet the comment still reaches the page below, so the page event
    // does not lean on the message's memory.
    EXPECT_EQ(Avcore::DeviceEventMessage::LiveCount(), 0);
    ASSERT_EQ(Infos("FRPictureUrl").size(), 1u);
    EXPECT_EQ(Infos("FRPictureUrl")[0]["Candidate"][0]["Comment"], "front desk");
}

TEST_F(CEventPicReceiverTest, EventQueuedWhileTheWebServiceIsStoppedIsDropped) {
    // Port 0 means that the web service is stopped. A link could not be opened then, so neither a
    // file nor an event is expected.
    n_.port = 0;
    Start();
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 2;
    Deliver(26, record.get(), Jpeg(32, 32));
    ASSERT_TRUE(WaitHandled());
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(FilesIn(pictures_).empty());
}

TEST_F(CEventPicReceiverTest, EventWithoutPictureOrOfAnUnknownTypeIsDropped) {
    Start();
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 0;
    // Two separate reasons: a known type with an empty picture, then a type without a handler that
    // does have a picture.
    Deliver(26, record.get(), {});
    Deliver(9999, record.get(), Jpeg(8, 8));
    ASSERT_TRUE(WaitHandled());
    EXPECT_TRUE(FilesIn(pictures_).empty());
}

TEST_F(CEventPicReceiverTest, JsonEventsGoToTheParserOfTheirCodeOrToATrafficStore) {
    Avcore::CEventFactory().Register("TestOnlyDetection", &FakeParser::Create);
    Avcore::TrafficStoreFactory().Register(Avcore::kTrafficStoreName, &FakeTrafficStore::Create);
    Start(2);
    // Throws away lines left by an earlier test, as the list is shared by the process.
    HandedOver().Take();
    std::string byCode = R"({"Code": "TestOnlyDetection", "channel": 2})";
    std::string numberCode = R"({"Code": 7, "channel": 2})";
    // The first event names the registered parser. The second has a number as its code and finds
    // none, so one line is expected for the two.
    Deliver(1, byCode.data(), Jpeg(8, 8));
    Deliver(1, numberCode.data(), Jpeg(8, 8));
    ASSERT_TRUE(WaitHandled());
    const std::vector<std::string> parsed = HandedOver().Take();
    ASSERT_EQ(parsed.size(), 1u);
    // "parser folder=" has 14 characters; the comparison stops after the folder because the byte
    // count depends on the encoded picture.
    EXPECT_EQ(parsed[0].substr(0, 14 + pictures_.string().size()), "parser folder=" + pictures_.string());

    // With this product the same event goes to the traffic store, although a parser is registered
    // for its code.
    productField_.Emit("Camera");
    receiver_->SetTrafficFilterType(4);
    Deliver(1, byCode.data(), Jpeg(8, 8));
    ASSERT_TRUE(WaitHandled());
    const std::vector<std::string> stored = HandedOver().Take();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].substr(0, 28), "store filter=4 channel=2 byt");

    productField_.Emit("ZORA");
    // Of the three events, channel 3 is refused, channel 2 is active, and the one without a
    // channel is let through, which makes two.
    receiver_->SetActiveChannels({2});
    std::string other = R"({"Code": "X", "channel": 3})";
    std::string none = R"({"Code": "X"})";
    Deliver(1, other.data(), Jpeg(8, 8));
    Deliver(1, byCode.data(), Jpeg(8, 8));
    Deliver(1, none.data(), Jpeg(8, 8));
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(HandedOver().Take().size(), 2u) << "channel 3 is not received";
    // The factory outlives the test, so the fake is taken out again for the tests that follow.
    Avcore::TrafficStoreFactory().Register(Avcore::kTrafficStoreName, nullptr);
}

TEST_F(CEventPicReceiverTest, ATrafficEventWhoseChannelIsBeyondAnIntIsDropped) {
    Avcore::TrafficStoreFactory().Register(Avcore::kTrafficStoreName, &FakeTrafficStore::Create);
    Start(2);
    HandedOver().Take();
    productField_.Emit("Camera");
    // 4294967298 is 2^32 + 2: cut to 32 bits it would become 2, the subscribed channel, and slip
    // through. The others are below the int range and a number in exponent form far above it.
    for (std::string event :
         {R"({"Code": "X", "channel": 4294967298})", R"({"Code": "X", "channel": -3000000000})",
          R"({"Code": "X", "channel": 1e12})"}) {
        Deliver(1, event.data(), Jpeg(8, 8));
    }
    // The largest int is still a valid channel; this event shows that the limit is not drawn too
    // low.
    std::string fits = R"({"Code": "X", "channel": 2147483647})";
    Deliver(1, fits.data(), Jpeg(8, 8));
    ASSERT_TRUE(WaitHandled());
    const std::vector<std::string> stored = HandedOver().Take();
    ASSERT_EQ(stored.size(), 1u);
    // The 33 characters end with the channel. The filter is 0, not the fake's initial -1, so the
    // receiver sets it even when a test does not.
    EXPECT_EQ(stored[0].substr(0, 33), "store filter=0 channel=2147483647");
    Avcore::TrafficStoreFactory().Register(Avcore::kTrafficStoreName, nullptr);
}

TEST_F(CEventPicReceiverTest, CodedEventsReachTheirParsersThroughTheWorker) {
    Start();
    const std::vector<uint8_t> scene = Jpeg(64, 36);
    for (const char* code : {"FireDetection", "SmokeDetection", "AnimalDetection", "ParkingDetection",
                             "CityMotorParking", "CarDrivingInOut"}) {
        // Events accumulate in the host, so each round starts from an empty list to count just its
        // own.
        ClearTexts();
        std::string text = BoxEventText(code, 0);
        Deliver(1, text.data(), scene);
        ASSERT_TRUE(WaitHandled());
        const std::vector<Json::Value> sent = Events(code);
        ASSERT_EQ(sent.size(), 1u) << code;
        Json::Value params;
        // The parameters arrive as a string that holds JSON, hence a second parse.
        ASSERT_TRUE(Foundation::ParseJson(sent[0].asString(), params)) << code;
        // The four codes with "Detection" in them have a picture link in their event;
        // CityMotorParking and CarDrivingInOut have none.
        const bool boxParser = std::string(code).find("Detection") != std::string::npos;
        EXPECT_EQ(params.isMember("url"), boxParser) << code;
        if (boxParser) {
            const std::string url = params["url"].asString();
            EXPECT_EQ(url.rfind("http://127.0.0.1:8080/%2F", 0), 0u) << url;
        }
    }
}

TEST_F(CEventPicReceiverTest, TwoChannelsShareOneWorkerThread) {
    Start(1);
    Start(2);
    EXPECT_EQ(receiver_->WorkerStarts(), 1);
    // A recorded call names the device login, here 5, then the channel.
    EXPECT_EQ(snap_.Calls(), (std::vector<std::string>{"attach 5 1 1", "attach 5 2 1"}));
    // -1 stops all channels, and with them the worker; the next start therefore needs a new one.
    receiver_->StopWorker(-1);
    Start(3);
    EXPECT_EQ(receiver_->WorkerStarts(), 2) << "a stopped worker is replaced";
}

TEST_F(CEventPicReceiverTest, EverySubscriptionIsUndoneOnce) {
    Start(1);
    Start(2);
    // A second subscription of channel 2 is counted, not merged, so it also needs a detach of its
    // own.
    Start(2);
    EXPECT_EQ(receiver_->Subscriptions(2), 2);
    receiver_->StopWorker(2);
    EXPECT_EQ(receiver_->Subscriptions(2), 1) << "one of the two";
    receiver_->StopWorker(-1);
    // Stopping channel 2 detached one of its two; stopping all then detached channel 1 and the
    // remaining one of channel 2, so three attaches meet three detaches.
    EXPECT_EQ(snap_.Calls(), (std::vector<std::string>{"attach 5 1 1", "attach 5 2 1", "attach 5 2 1",
                                                       "detach 5 2 1", "detach 5 1 1", "detach 5 2 1"}));
    receiver_->StopWorker(-1);
    receiver_->StopWorker(1);
    EXPECT_EQ(snap_.Calls().size(), 6u) << "nothing held, nothing detached";
    // A failed subscription is not held; a device that comes back has what it held made again,
    // retrying once; another device's subscription stays as it is.
    snap_.attachAnswer = 0;
    EXPECT_FALSE(receiver_->StartWorker(pictures_.string(), 3));
    EXPECT_EQ(receiver_->Subscriptions(3), 0);
    snap_.attachAnswer = 1;
    Start(4);
    Start(5);
    // The subscription of channel 6 is made under another login, so Reattach(5) must pass it by.
    n_.login = 9;
    Start(6);
    // Used up in order: channel 4 gets 0 and then 1 on its retry, channel 5 gets 0 twice and is
    // given up.
    snap_.nextAttachAnswers = {0, 1, 0, 0};
    receiver_->Reattach(5);
    const std::vector<std::string> calls = snap_.Calls();
    // The last six calls are those of Reattach: for both channels a detach and two attach
    // attempts.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 6, calls.end()),
              (std::vector<std::string>{"detach 5 4 1", "attach 5 4 1", "attach 5 4 1", "detach 5 5 1",
                                        "attach 5 5 1", "attach 5 5 1"}));
    EXPECT_EQ(receiver_->Subscriptions(4), 1) << "made on the retry, counted once";
    EXPECT_EQ(receiver_->Subscriptions(5), 0) << "not made again";
    EXPECT_EQ(receiver_->Subscriptions(6), 1) << "the other device's";
    receiver_->StopWorker(-1);
    const std::vector<std::string> after = snap_.Calls();
    // Channel 5 is absent, as it was lost in the reattach. Channel 6 is detached from device 9,
    // under which it was made, not from the device in use.
    EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(calls.size()), after.end()),
              (std::vector<std::string>{"detach 5 4 1", "detach 9 6 1"}));
}

TEST_F(CEventPicReceiverTest, EventsArrivingWhileTheWorkerIsStoppedAreDropped) {
    Start(1);
    receiver_->StopWorker(1);
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 2;
    for (int i = 0; i < 5; ++i) {
        Deliver(26, record.get(), Jpeg(16, 16));
    }
    // The events are refused on arrival, and a living count of 0 shows that no copy is left behind
    // either.
    EXPECT_EQ(receiver_->QueuedEvents(), 0u);
    EXPECT_EQ(Avcore::DeviceEventMessage::LiveCount(), 0);
    Start(1);
    ASSERT_TRUE(WaitHandled());
    EXPECT_TRUE(Events().empty()) << "nothing of the stopped time reaches the page after the start";
    Deliver(26, record.get(), Jpeg(16, 16));
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(Events().size(), 1u);
}

// What the worker handed over for the component thread before a stop, of a face event and of a
// coded event (its parser sends through the context it was given), reaches the page no more; a new
// subscription's events do.
TEST_F(CEventPicReceiverTest, AStoppedSubscriptionSendsNothingOfWhatItHadHandled) {
    Start(1);
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 2;
    std::string text = BoxEventText("FireDetection", 1);
    for (int i = 0; i < 3; ++i) {
        Deliver(26, record.get(), Jpeg(16, 16));
        Deliver(1, text.data(), Jpeg(64, 36));
    }
    // Waits for the worker without running the component thread's tasks, so the page events of
    // three rounds of two stay pending.
    ASSERT_TRUE(WaitFreed());
    ASSERT_GE(PendingTasks(), 6u) << "the page events wait for the component thread";
    receiver_->StopWorker(1);
    // Runs the pending tasks after the stop: whether an event may still go out has to be decided
    // when its task runs, not when it was queued.
    Pump();
    EXPECT_TRUE(Events().empty()) << Events().size() << " events of the stopped subscription";
    Start(1);
    Deliver(26, record.get(), Jpeg(16, 16));
    Deliver(1, text.data(), Jpeg(64, 36));
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(Events("FDPictureUrl").size(), 1u);
    EXPECT_EQ(Events("FireDetection").size(), 1u);
}

// With the worker kept for the other channels, a stop of channel 2 drops its events wherever they are
// (handed over for the page, in the worker's hands, queued) and none of channel 1.
TEST_F(CEventPicReceiverTest, AStopOfOneChannelDropsOnlyThatChannelsEvents) {
    n_.product = "ZORA";
    Start(1);
    Start(2);
    for (int channel : {1, 2, 1, 2}) {
        DeliverFace(5, channel);
    }
    ASSERT_TRUE(WaitFreed());
    ASSERT_GE(PendingTasks(), 4u) << "the page events wait for the component thread";
    // The first four events are through the worker by now; the gate is closed for the fifth, which
    // it then holds.
    gate_.SetOpen(false);
    GateThePortQueries();
    DeliverFace(5, 2);
    ASSERT_TRUE(gate_.WaitForCallers(1, std::chrono::seconds(10)))
        << "the worker holds an event of channel 2";
    for (int channel : {1, 2, 1, 2, 1}) {
        DeliverFace(5, channel);
    }
    // Two events of channel 2 and three of channel 1 wait; the event held at the gate is not
    // counted.
    EXPECT_EQ(receiver_->QueuedEvents(), 5u);
    receiver_->StopWorker(2);
    EXPECT_EQ(receiver_->QueuedEvents(), 3u) << "channel 1's queued events stay";
    EXPECT_TRUE(receiver_->WorkerRunning());
    gate_.SetOpen(true);
    ASSERT_TRUE(WaitHandled());
    // Two of channel 1 had been handed over for the page and three were queued, which makes five.
    // The held event of channel 2 is dropped after the gate opens.
    EXPECT_EQ(FaceChannels(), (std::vector<int>{1, 1, 1, 1, 1}));
    DeliverFace(5, 1);
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(FaceChannels().size(), 6u) << "channel 1 goes on";
}

// A logout of one of two devices ends its subscriptions and drops its events; the other's arrive.
TEST_F(CEventPicReceiverTest, ADevicesStopLeavesTheOtherDevicesEvents) {
    Start(1);
    // Subscriptions made from here on belong to device 6, which gives the receiver two devices at
    // once.
    n_.login = 6;
    Start(2);
    for (int i = 0; i < 2; ++i) {
        DeliverFace(5, 1);
        DeliverFace(6, 2);
    }
    ASSERT_TRUE(WaitFreed());
    gate_.SetOpen(false);
    GateThePortQueries();
    DeliverFace(6, 2);
    ASSERT_TRUE(gate_.WaitForCallers(1, std::chrono::seconds(10)));
    DeliverFace(5, 1);
    DeliverFace(6, 2);
    EXPECT_TRUE(receiver_->SubscribesOthersToo(5));
    // StopDevice answers with the channels it ended, here channel 1 of device 5.
    EXPECT_EQ(receiver_->StopDevice(5), std::vector<int>{1});
    EXPECT_EQ(snap_.Calls().back(), "detach 5 1 1");
    EXPECT_EQ(receiver_->QueuedEvents(), 1u);
    EXPECT_TRUE(receiver_->WorkerRunning());
    gate_.SetOpen(true);
    ASSERT_TRUE(WaitHandled());
    // Device 6 keeps two events handed over, one held at the gate and one queued.
    EXPECT_EQ(FaceChannels(), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(receiver_->StopDevice(6), std::vector<int>{2});
    // Stopping the last device also ends the worker.
    EXPECT_FALSE(receiver_->WorkerRunning()) << "nothing left subscribed";
}

void CEventPicReceiverTest::HoldTheWorkerThenDeliver(size_t more) {
    // The gate is closed and installed before the start, so the very first port query is already
    // held.
    gate_.SetOpen(false);
    GateThePortQueries();
    Start();
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 2;
    Deliver(26, record.get(), Jpeg(8, 8));
    // The first event must have left the queue before more arrive; otherwise the queue counts in
    // the tests could be off by one.
    ASSERT_TRUE(gate_.WaitForCallers(1, std::chrono::seconds(10))) << "the worker holds the first event";
    for (size_t i = 0; i < more; ++i) {
        Deliver(26, record.get(), Jpeg(8, 8));
    }
}

TEST_F(CEventPicReceiverTest, TheQueueKeepsTheNewestThousandEvents) {
    // A fatal assertion in a helper returns from the helper alone; this macro ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(HoldTheWorkerThenDeliver(Avcore::CEventPicReceiver::kQueueBound + 5));
    EXPECT_EQ(receiver_->QueuedEvents(), Avcore::CEventPicReceiver::kQueueBound);
    EXPECT_EQ(receiver_->DroppedEvents(), 5u) << "the oldest went first";
    gate_.SetOpen(true);
    ASSERT_TRUE(WaitHandled());
    // The full queue plus the event the worker was holding, which was no longer in the queue and
    // could not be dropped.
    EXPECT_EQ(Events().size(), Avcore::CEventPicReceiver::kQueueBound + 1);
}

// The events of one notification carry its one attachment: copied once, counted once.
TEST_F(CEventPicReceiverTest, TheEventsOfOneNotificationShareItsAttachment) {
    ASSERT_NO_FATAL_FAILURE(HoldTheWorkerThenDeliver(0));
    std::vector<uint8_t> attachment = Jpeg(64, 64);
    // Padding after the JPEG brings the attachment to 1,460,000 bytes; counted for each of the 200
    // events it would be 292,000,000.
    attachment.resize(1460000, 0x5A);
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 2;
    for (int i = 0; i < 200; ++i) {
        Deliver(26, record.get(), attachment);
    }
    EXPECT_EQ(receiver_->QueuedEvents(), 200u);
    EXPECT_GE(receiver_->QueuedBytes(), attachment.size());
    // Room for the attachment once, and for each event its record and up to 1024 bytes besides. A
    // second count of the attachment would break this limit.
    EXPECT_LT(receiver_->QueuedBytes(), attachment.size() + 200 * (sizeof(SnapFaceDetectionRecord) + 1024));
    gate_.SetOpen(true);
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(Events().size(), 201u);
}

// Events of pictures that differ count each picture: past the byte bound the oldest go first.
TEST_F(CEventPicReceiverTest, TheQueueIsBoundedByBytes) {
    ASSERT_NO_FATAL_FAILURE(HoldTheWorkerThenDeliver(0));
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 2;
    constexpr size_t kPictureBytes = size_t{4} << 20;
    // Eight more pictures of 4 MiB than the byte bound could hold, so at least eight events have
    // to go.
    constexpr size_t kEvents = Avcore::CEventPicReceiver::kQueueByteBound / kPictureBytes + 8;
    std::vector<uint8_t> picture = Jpeg(16, 16);
    picture.resize(kPictureBytes, 0);
    for (size_t i = 0; i < kEvents; ++i) {
        // Neighbouring pictures must differ in content, or they would be taken for one shared
        // attachment and counted once.
        picture.back() = static_cast<uint8_t>(i);  // another picture each time
        Deliver(26, record.get(), picture);
    }
    EXPECT_LE(receiver_->QueuedBytes(), Avcore::CEventPicReceiver::kQueueByteBound);
    // The lower limit shows that dropping stops once the rest fits, and does not empty the queue.
    EXPECT_GT(receiver_->QueuedBytes(), Avcore::CEventPicReceiver::kQueueByteBound - 2 * kPictureBytes);
    // Every delivered event is either waiting or counted as dropped; the one at the gate came
    // earlier and is in neither number.
    EXPECT_EQ(receiver_->QueuedEvents() + receiver_->DroppedEvents(), kEvents);
    EXPECT_GE(receiver_->DroppedEvents(), 8u);
    gate_.SetOpen(true);
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(receiver_->QueuedBytes(), 0u);
}

// Events a page never saw are told on standard error, once, with the count since the last line and in all.
TEST_F(CEventPicReceiverTest, DroppedEventsAreToldOnStandardError) {
    // 1500 events against a queue of 1000 leave 500 dropped.
    ASSERT_NO_FATAL_FAILURE(HoldTheWorkerThenDeliver(1500));
    ::testing::internal::CaptureStderr();
    gate_.SetOpen(true);
    // Kept in a variable and asserted after the capture has ended, so that a failure cannot leave
    // standard error redirected.
    const bool handled = WaitHandled();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(handled);
    std::vector<std::string> lines;
    std::istringstream text(said);
    // Other output may be mixed in, so the lines about dropped events are picked out before
    // counting.
    for (std::string line; std::getline(text, line);) {
        if (line.find("dropped") != std::string::npos) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 1u) << said;
    // This is the first report, so the count since the last line and the total are equal.
    EXPECT_EQ(lines[0], "Avcore: the device event queue was full: 500 oldest events dropped (500 in all)");
}

TEST_F(CEventPicReceiverTest, AWorkerKeptAfterTheStopWaitNeverRunsBesideItsSuccessor) {
    gate_.SetOpen(false);
    GateThePortQueries();
    Start();
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->pictureType = 2;
    Deliver(26, record.get(), Jpeg(8, 8));
    ASSERT_TRUE(gate_.WaitForCallers(1, std::chrono::seconds(10)));
    // The first worker's thread id, used at the end to show that it passed the gate a single time.
    const std::thread::id first = gate_.Callers()[0];
    receiver_->StopWorker(-1);  // gives up on the held worker after its 2,000 ms
    Start();
    EXPECT_EQ(receiver_->WorkerStarts(), 2);
    Deliver(26, record.get(), Jpeg(8, 8));
    // Expects the wait to time out: the second worker is started and has an event, but may not
    // enter a handler yet.
    EXPECT_FALSE(gate_.WaitForCallers(2, std::chrono::milliseconds(300)))
        << "the new worker waits while the old one is still inside a handler";
    gate_.SetOpen(true);
    ASSERT_TRUE(WaitHandled());
    const std::vector<std::thread::id> callers = gate_.Callers();
    EXPECT_EQ(std::count(callers.begin(), callers.end(), first), 1) << "the old worker handles nothing more";
    EXPECT_GT(callers.size(), 1u) << "the new worker handled the new event";
    EXPECT_EQ(gate_.most, 1) << "never two at once";
    // The first worker's event belonged to the stopped subscription, so it is dropped although its
    // handler ran to the end.
    EXPECT_EQ(Events().size(), 1u) << "the stopped worker's event was dropped, the new one sent";
}

TEST_F(CEventPicReceiverTest, ObjectWordsFallBackWhereTheTranslationHasAQuestionMark) {
    n_.translations["ivs.Face"] = "F?ce";
    n_.translations["ivs.MotorVehicle"] = "Motor vehicle";
    Start();
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    Deliver(26, record.get(), Jpeg(8, 8));
    ASSERT_TRUE(WaitHandled());
    // "F?ce" is rejected and the built-in "Face" is used in both forms. "Motor vehicle" is
    // accepted, and its form for links has a plus sign for the space.
    EXPECT_EQ(receiver_->View().words[5].text, "Face");
    EXPECT_EQ(receiver_->View().words[5].urlText, "Face");
    EXPECT_EQ(receiver_->View().words[0].urlText, "Motor+vehicle");
}

// --- face pictures given by the page ---

class FacePictureTest : public CEventPicReceiverTest {
  protected:
    void SetUp() override {
        CEventPicReceiverTest::SetUp();
        source_ = folder_ / "face.jpg";
        const std::vector<uint8_t> face = Jpeg(1920, 1080);
        // The stream is a temporary, so the file is written and closed when this statement ends.
        std::ofstream(source_, std::ios::binary)
            .write(reinterpret_cast<const char*>(face.data()), static_cast<std::streamsize>(face.size()));
        Start();
    }
    fs::path source_;
};

TEST_F(FacePictureTest, FaceFileIsCopiedAndPublished) {
    ASSERT_TRUE(receiver_->MakeFaceFileUrl(pictures_.string(), source_.string()));
    const std::vector<std::string> files = FilesIn(pictures_);
    ASSERT_EQ(files.size(), 1u);
    // The copy matches byte for byte, so the picture is not encoded again.
    EXPECT_EQ(ReadFile(pictures_ / files[0]), ReadFile(source_));
    ASSERT_EQ(Events("PictureUrl").size(), 1u);
    EXPECT_EQ(Events("PictureUrl")[0]["url"], "http://127.0.0.1:8080/" + files[0]);
    // Type 0 marks a face picture as given; an answer to a clip request has type 1.
    EXPECT_EQ(Events("PictureUrl")[0]["type"], 0);
}

TEST_F(FacePictureTest, OnlyARegularPictureFileThatDecodesIsTaken) {
    std::ofstream(folder_ / "secret.txt") << "password";
    std::ofstream(folder_ / "fake.jpg") << "not a picture";
    // Four different refusals: another extension, a picture extension over text, a folder and a
    // path that does not exist.
    for (const fs::path& path :
         {folder_ / "secret.txt", folder_ / "fake.jpg", folder_, folder_ / "none.jpg"}) {
        EXPECT_FALSE(receiver_->MakeFaceFileUrl(pictures_.string(), path.string())) << path;
    }
    EXPECT_TRUE(FilesIn(pictures_).empty());
    EXPECT_TRUE(Events("PictureUrl").empty());
}

TEST_F(FacePictureTest, ClipWritesTheScaledCutOrPublishesTheWholeFace) {
    ASSERT_TRUE(receiver_->MakeFaceFileUrl(pictures_.string(), source_.string()));
    const std::string face = FilesIn(pictures_)[0];
    ClearTexts();
    // The cut covers the whole 640 by 480 view, so the link of the face file already copied is
    // sent again.
    ASSERT_TRUE(receiver_->ClipFacePicture(640, 480, 0, 0, 640, 480));
    EXPECT_EQ(FilesIn(pictures_).size(), 1u) << "the whole picture writes nothing";
    ASSERT_EQ(Events("PictureUrl").size(), 1u);
    EXPECT_EQ(Events("PictureUrl")[0]["url"], "http://127.0.0.1:8080/" + face);
    EXPECT_EQ(Events("PictureUrl")[0]["type"], 1);

    ClearTexts();
    // The view is scaled to the 1920 by 1080 picture, by 3 across and 2.25 down: 160 to 480
    // becomes 480 to 1440, 960 pixels wide, and 120 to 360 becomes 270 to 810, 540 high.
    ASSERT_TRUE(receiver_->ClipFacePicture(640, 480, 160, 120, 480, 360));
    std::vector<std::string> files = FilesIn(pictures_);
    ASSERT_EQ(files.size(), 2u);
    // The order of the two names is not relied on; the clip is the one that is not the face.
    const std::string clip = files[0] == face ? files[1] : files[0];
    EXPECT_EQ(clip.substr(clip.size() - 9), "_clip.jpg");
    CxImage cut;
    ASSERT_TRUE(cut.Load((pictures_ / clip).c_str(), 3));
    EXPECT_EQ(cut.GetWidth(), 960);
    EXPECT_EQ(cut.GetHeight(), 540);
    ASSERT_EQ(Events("PictureUrl").size(), 1u);
    EXPECT_EQ(Events("PictureUrl")[0]["url"], "http://127.0.0.1:8080/" + clip);
    EXPECT_EQ(Events("PictureUrl")[0]["type"], 1);

    // A view size of zero or below gives no scale to work with and is refused.
    EXPECT_FALSE(receiver_->ClipFacePicture(0, 480, 0, 0, 10, 10));
    EXPECT_FALSE(receiver_->ClipFacePicture(640, -1, 0, 0, 10, 10));
}

TEST_F(CEventPicReceiverTest, ClipWithoutFaceFileIsRefused) {
    // No face file has been given to this receiver, so there is nothing to cut from.
    EXPECT_FALSE(receiver_->ClipFacePicture(640, 480, 1, 1, 10, 10));
}

// --- face handlers ---

std::unique_ptr<SnapFaceDetectionRecord> Detection(uint8_t pictureType) {
    // One fixed face for the detection tests, which change single fields for their cases.
    auto record = std::make_unique<SnapFaceDetectionRecord>();
    record->channel = 1;
    record->time = {2026, 12, 17, 8, 30, 5};
    record->objectID = 12;
    record->relativeID = 3;
    record->pictureType = pictureType;
    record->sex = 1;
    record->age = 35;
    record->argFS = 3;
    record->eye = 2;
    record->mouth = 1;
    record->mask = 2;
    record->beard = 1;
    return record;
}

TEST_F(CEventPicReceiverTest, FaceDetectionByPictureType) {
    Start();
    // The temporary record lives until the end of the statement, which is long enough because the
    // receiver works on its own copy.
    Deliver(26, Detection(0).get(), Jpeg(96, 120));
    Deliver(26, Detection(1).get(), Jpeg(96, 120));
    ASSERT_TRUE(WaitHandled());
    // Channel 01, object 12, then day 17, hour 8, minute 30 and second 5 written without leading
    // zeros: 178305.
    EXPECT_EQ(FilesIn(pictures_), (std::vector<std::string>{"FD_01_12_178305.jpg"}));
    EXPECT_TRUE(Events().empty()) << "a scene picture sends nothing, type 1 writes nothing";
}

TEST_F(CEventPicReceiverTest, FaceDetectionAttributesAsATable) {
    struct Case {
        std::vector<int32_t> features;
        uint32_t age;
        int32_t sex;
        // A null text in the table means that the key is expected to be absent or null.
        const char* glasses;
        const char* emotion;
        const char* ageText;
        const char* sexText;
    };
    // The feature list carries glasses and emotion together: 1 and 3 give "WearGlasses" and
    // "Rage". An empty list gives "Unknown" for both, age 0 is "Unknown", and so are the sex
    // values 9 and 0.
    const Case cases[] = {
        {{1, 3}, 35, 1, "WearGlasses", "Rage", "35", "Male"},
        {{}, 0, 2, "Unknown", "Unknown", "Unknown", "Female"},
        {{2, 14, 11}, 7, 9, "SunGlasses", "Jolly", "7", "Unknown"},
        {{0, 15}, 1, 0, nullptr, nullptr, "1", "Unknown"},
    };
    Start();
    const std::vector<uint8_t> picture = Jpeg(96, 120);
    for (const Case& c : cases) {
        ClearTexts();
        auto record = Detection(2);
        // The count says how many entries of the fixed array are valid, so it has to be set along
        // with them.
        record->featureCount = static_cast<uint32_t>(c.features.size());
        std::copy(c.features.begin(), c.features.end(), record->features);
        record->age = c.age;
        record->sex = c.sex;
        Deliver(26, record.get(), picture);
        ASSERT_TRUE(WaitHandled());
        ASSERT_EQ(Infos("FDPictureUrl").size(), 1u);
        const Json::Value info = Infos("FDPictureUrl")[0];
        EXPECT_EQ(info["Glasses"], c.glasses == nullptr ? Json::Value() : Json::Value(c.glasses));
        EXPECT_EQ(info["Emotion"], c.emotion == nullptr ? Json::Value() : Json::Value(c.emotion));
        EXPECT_EQ(info["Age"], c.ageText);
        EXPECT_EQ(info["Sex"], c.sexText);
        EXPECT_EQ(info["ArgFS"], "White");
        EXPECT_EQ(info["Eye"], "com.Yes");
        EXPECT_EQ(info["Mask"], "Glasses_Y");
        EXPECT_EQ(info["channel"], 1);
        EXPECT_EQ(info["Time"], "2026-12-17 08:30:05");
        EXPECT_EQ(info["Width"], 96);
        EXPECT_EQ(info["Height"], 120);
        EXPECT_FALSE(info.isMember("Attractive"));
        // The name of a type 2 picture also holds the relative id 3 and the receiver's tag, which
        // the scene picture's name lacks.
        const std::string name = "FD_01_3_12_" + Tag() + "_178305.jpg";
        EXPECT_EQ(info["url"], Url(name));
        // The attachment is stored as received, byte for byte.
        EXPECT_EQ(ReadFile(pictures_ / name), std::string(picture.begin(), picture.end()));
    }
}

// A face recognition record over one buffer: the face picture, then each candidate's pictures.
struct Recognition {
    std::unique_ptr<SnapFaceRecognitionRecord> record = std::make_unique<SnapFaceRecognitionRecord>();
    std::vector<uint8_t> buffer;

    Recognition() {
        record->channel = 2;
        record->time = {2026, 12, 17, 8, 31, 10};
        record->objectID = 13;
        record->age = 29;
        record->sex = 2;
        record->frequency = -1;
        std::strcpy(record->serialUUID, "face-13");
    }
    // Notes where the picture starts before it is added: the first gets offset 0, the next the
    // length of the first. Writing through the references fills the record's own fields.
    void Append(int32_t& offset, int32_t& length, int side) {
        const std::vector<uint8_t> jpeg = Jpeg(side, side);
        offset = static_cast<int32_t>(buffer.size());
        length = static_cast<int32_t>(jpeg.size());
        buffer.insert(buffer.end(), jpeg.begin(), jpeg.end());
    }
    Partsdeck::SnapFaceCandidate& Candidate(int index) {
        // The count grows to cover the index and does not shrink: asking for candidate 0 gives 1.
        record->candidateCount = std::max(record->candidateCount, index + 1);
        return record->candidates[index];
    }
};

TEST_F(CEventPicReceiverTest, FaceRecognitionWithoutFacePictureStillSendsTheCandidates) {
    Recognition event;
    Partsdeck::SnapFaceCandidate& candidate = event.Candidate(0);
    candidate.similarity = 92;
    // Three pictures are announced but the middle one keeps offset and length 0, so that the links
    // must hold its place with a null.
    candidate.pictureCount = 3;
    event.Append(candidate.pictures[0].offset, candidate.pictures[0].length, 40);
    event.Append(candidate.pictures[2].offset, candidate.pictures[2].length, 50);
    candidate.birthYear = 1980;
    candidate.birthDay = 5;
    std::strcpy(candidate.name, "Ann Lee");
    candidate.sex = 2;
    candidate.type = 5;
    Start();
    Deliver(279, event.record.get(), event.buffer);
    ASSERT_TRUE(WaitHandled());
    ASSERT_EQ(Infos("FDPictureUrl").size(), 1u);
    ASSERT_EQ(Infos("FRPictureUrl").size(), 1u);
    const Json::Value face = Infos("FDPictureUrl")[0];
    EXPECT_FALSE(face.isMember("url"));
    EXPECT_FALSE(face.isMember("Age"));
    EXPECT_EQ(face["SerialUUID"], "face-13");
    const Json::Value match = Infos("FRPictureUrl")[0];
    EXPECT_FALSE(match.isMember("url"));
    const Json::Value& entry = match["Candidate"][0];
    ASSERT_EQ(entry["CandidateUrl"].size(), 3u);
    // Channel 02, object 13, the tag, picture index 00, similarity 92, then day 17 and 08:31:10.
    // Here hour, minute and second have two digits each.
    EXPECT_EQ(entry["CandidateUrl"][0], Url("FR_02_13_" + Tag() + "_00_92_17083110.jpg"));
    EXPECT_TRUE(entry["CandidateUrl"][1].isNull());
    EXPECT_EQ(entry["CandidateUrl"][2], Url("FR_02_13_" + Tag() + "_02_92_17083110.jpg"));
    EXPECT_EQ(entry["Width"], 50) << "the last saved picture's size";
    EXPECT_FALSE(entry.isMember("BirthDay")) << "month 0";
    EXPECT_EQ(entry["Name"], "Ann Lee");
    EXPECT_EQ(entry["Sex"], "Female");
    EXPECT_EQ(entry["Type"], "Staff");
    EXPECT_EQ(entry["Similarity"], 92);
    // Without a face picture the candidate's time is empty; the next test shows it filled in.
    EXPECT_EQ(entry["Time"], "");
    EXPECT_FALSE(entry.isMember("CertificateType"));
    EXPECT_FALSE(entry.isMember("Comment"));
}

TEST_F(CEventPicReceiverTest, FaceRecognitionWithFacePictureDescribesTheFaceInBothEvents) {
    Recognition event;
    event.Append(event.record->faceImageOffset, event.record->faceImageLength, 64);
    event.record->featureCount = 2;
    event.record->features[0] = 10;
    event.record->features[1] = 8;
    event.record->frequency = 3;
    Partsdeck::SnapFaceCandidate& candidate = event.Candidate(0);
    candidate.birthYear = 1985;
    candidate.birthMonth = 7;
    candidate.birthDay = 21;
    candidate.certificateType = 1;
    std::strcpy(candidate.id, "A1234567");
    Start();
    Deliver(279, event.record.get(), event.buffer);
    ASSERT_TRUE(WaitHandled());
    // The face picture's name puts the month before the day: 12, 17, 08, 31, 10.
    const std::string name = "FR_02_13_" + Tag() + "_1217083110.jpg";
    // Both events have to describe the face in the same way, so one set of checks runs over the
    // two.
    for (const Json::Value& info : {Infos("FDPictureUrl").at(0), Infos("FRPictureUrl").at(0)}) {
        EXPECT_EQ(info["url"], Url(name));
        EXPECT_EQ(info["Width"], 64);
        EXPECT_EQ(info["Age"], "29");
        EXPECT_EQ(info["Sex"], "Female");
        EXPECT_EQ(info["Glasses"], "NoGlasses");
        EXPECT_EQ(info["Emotion"], "Calm");
        EXPECT_EQ(info["Frequency"], 3);
        EXPECT_EQ(info["Time"], "2026-12-17 08:31:10");
    }
    const Json::Value entry = Infos("FRPictureUrl")[0]["Candidate"][0];
    EXPECT_EQ(entry["BirthDay"], "1985-07-21");
    EXPECT_EQ(entry["CertificateType"], "IC");
    EXPECT_EQ(entry["ID"], "A1234567");
    EXPECT_EQ(entry["Time"], "2026-12-17 08:31:10");
    EXPECT_FALSE(entry.isMember("CandidateUrl"));
}

// A picture reference outside the attachment writes nothing and leaves its link empty; the event
// still reaches the page as it would with its picture.
TEST_F(CEventPicReceiverTest, SlicesPastTheBufferWriteNothingAndLeaveTheirLinksEmpty) {
    Recognition event;
    event.Append(event.record->faceImageOffset, event.record->faceImageLength, 32);
    // The picture fills the buffer exactly, so one byte more in the stated length is already past
    // its end.
    event.record->faceImageLength += 1;
    Start();
    Deliver(279, event.record.get(), event.buffer);
    ASSERT_TRUE(WaitHandled());
    ASSERT_EQ(Infos("FRPictureUrl").size(), 1u);
    EXPECT_EQ(Infos("FRPictureUrl")[0]["url"], "");
    EXPECT_TRUE(FilesIn(pictures_).empty());
    ClearTexts();

    Recognition wrapped;
    Partsdeck::SnapFaceCandidate& candidate = wrapped.Candidate(0);
    candidate.pictureCount = 2;
    wrapped.Append(candidate.pictures[0].offset, candidate.pictures[0].length, 32);
    // Fifteen below the largest 32-bit int: adding the picture's length in 32 bits would overflow,
    // and a check of the sum could then pass.
    candidate.pictures[0].offset = 0x7FFFFFF0;
    // Offset -4 with length 8 would end at 4, inside the buffer, so the check of the end alone
    // does not catch it; the start has to be checked too.
    candidate.pictures[1].offset = -4;
    candidate.pictures[1].length = 8;
    Deliver(279, wrapped.record.get(), wrapped.buffer);
    ASSERT_TRUE(WaitHandled());
    EXPECT_TRUE(FilesIn(pictures_).empty());
    ASSERT_EQ(Infos("FRPictureUrl").size(), 1u);
    const Json::Value links = Infos("FRPictureUrl")[0]["Candidate"][0]["CandidateUrl"];
    ASSERT_EQ(links.size(), 2u);
    // A reference outside the buffer gives an empty string, unlike a picture of length 0, which
    // gives null.
    EXPECT_EQ(links[0], "");
    EXPECT_EQ(links[1], "");
}

// A full disk under an event picture (written short, or lost at its close): the event still reaches
// the page with an empty link, no empty or cut file stays, and "RecordDiskFull" names the folder at
// once, then not again until a picture was saved there.
TEST_F(CEventPicReceiverTest,
       AnEventPictureTheDiskDoesNotTakeLeavesTheEventAnEmptyLinkAndTellsTheFullDiskOnce) {
    // Replaces the file functions of the set the receiver looks up, so that the test decides how
    // much fits and whether a close succeeds.
    disk_.Bind(*Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, ""));
    struct Case {
        const char* name;
        int64_t room;
        bool failClose;
    };
    // Ten bytes are too few for a picture, so its write comes up short. A mebibyte is enough, so
    // there the failure comes from the close alone.
    const Case cases[] = {{"written short", 10, false}, {"lost at the close", 1 << 20, true}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTexts();
        disk_.Empty();
        disk_.roomBytes = c.room;
        disk_.failClose = c.failClose;
        Recognition event;
        event.Append(event.record->faceImageOffset, event.record->faceImageLength, 64);
        Deliver(279, event.record.get(), event.buffer);
        Deliver(26, Detection(2).get(), Jpeg(96, 120));
        ASSERT_TRUE(WaitHandled());
        ASSERT_EQ(Infos("FRPictureUrl").size(), 1u);
        // The recognition event sends a face detection of its own, so the page hears two with the
        // separate detection.
        ASSERT_EQ(Infos("FDPictureUrl").size(), 2u) << "the recognition's face and the detection";
        for (const Json::Value& info : Infos("FDPictureUrl")) {
            EXPECT_EQ(info["url"], "") << info;
        }
        EXPECT_EQ(Infos("FRPictureUrl")[0]["url"], "");
        EXPECT_EQ(Infos("FRPictureUrl")[0]["Age"], "29") << "the rest of the event as ever";
        EXPECT_TRUE(FilesIn(pictures_).empty());
        // Both cases run on one full folder: told once, at the first picture.
        EXPECT_EQ(Events("RecordDiskFull").size(), &c == cases ? 1u : 0u);
    }
    ClearTexts();
    // Lets one picture through. That success is what makes the next failure in this folder worth
    // telling again.
    disk_.failClose = false;
    disk_.roomBytes = 1 << 20;
    disk_.Empty();
    Deliver(26, Detection(2).get(), Jpeg(96, 120));
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(FilesIn(pictures_).size(), 1u);
    disk_.roomBytes = 10;
    disk_.Empty();
    Deliver(26, Detection(2).get(), Jpeg(96, 120));
    ASSERT_TRUE(WaitHandled());
    ASSERT_EQ(Events("RecordDiskFull").size(), 1u) << "full again after a saved picture";
    EXPECT_EQ(Events("RecordDiskFull")[0]["path"], pictures_.string());
}

}  // namespace
