// The snap manager over a recording fake of the device client's carrier: the requests it writes,
// how notifications are dispatched and acknowledged, the reading rules and the library operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "device/SnapReadRules.h"
#include "device/SnapWordTables.h"
#include "device/tests/SnapManagerFixture.h"
#include "framework/JsonText.h"
#include "platform/ComponentThread.h"
#include "platform/PictureBound.h"

namespace {

using SnapTesting::Consumer;
using SnapTesting::CSnapManagerTest;
using SnapTesting::Sent;

// The same set is offered to both start-ups: under Protocol3 its slots stay empty, and a later
// start under Protocol2 still fills them. Callers elsewhere can thus test a slot with empty()
// before using it.
TEST_F(CSnapManagerTest, SetIsFilledOnlyUnderProtocol2) {
    StartUp("Protocol3");
    EXPECT_TRUE(snapSet_->AttachSnap.empty());
    EXPECT_TRUE(snapSet_->SetStoreFilterType.empty());
    StartUp("Protocol2");
    EXPECT_FALSE(snapSet_->AttachSnap.empty());
    EXPECT_FALSE(snapSet_->DetachSnap.empty());
    EXPECT_FALSE(snapSet_->AppendFaces.empty());
    EXPECT_FALSE(snapSet_->Snapshot.empty());
    EXPECT_FALSE(snapSet_->AppendWorkSuits.empty());
    EXPECT_FALSE(snapSet_->SetStoreFilterType.empty());
}

// Follows one attach through the carrier. The first request asks for an instance, and the number
// in its reply, 77, has to reappear as the object of the second, which carries the filter.
TEST_F(CSnapManagerTest, AttachAsksForTheInstanceThenSubscribesWithTheFilter) {
    StartUp("Protocol2");
    Consumer consumer;
    Attach(consumer, 1, 4);
    ASSERT_EQ(carrier_.sent_.size(), 2u);
    const Sent& instance = carrier_.sent_[0];
    EXPECT_EQ(instance.slot, "TransmitInfoOf");
    EXPECT_EQ(instance.request["method"], "snapManager.factory.instance");
    EXPECT_TRUE(instance.request["params"].isNull());
    // Reading a missing member also gives null, so the check before this one would pass without
    // params; this one makes sure that the member is written, with null as its value.
    EXPECT_TRUE(instance.request.isMember("params"));
    EXPECT_EQ(instance.replySize, 1023);
    // The device's part names no wait of its own: the device client's limit holds.
    EXPECT_EQ(instance.waitMs, 0);

    const Sent& attach = carrier_.sent_[1];
    EXPECT_EQ(attach.slot, "AttachTransmitInfoOf");
    EXPECT_EQ(attach.device, 4);
    EXPECT_EQ(attach.replySize, 1023);
    EXPECT_EQ(attach.waitMs, 0);
    EXPECT_EQ(attach.request["object"], 77);
    EXPECT_EQ(attach.request["params"]["proc"], 1);
    const Json::Value& filter = attach.request["params"]["filter"];
    Json::Value expected;
    Foundation::ParseJson(R"({"Channels": [0], "Flags": ["Event", "Manual"], "Paths": ["LocalPath"],
        "Internal": 1, "Support": ["Ack"], "Transfer": ["Realtime"],
        "OfflineParam": {"ClientID": "0A:1B:2C:3D:4E:5F"}})",
                          expected);
    // Compares member by member instead of the whole filter, because Events is not part of the
    // expected text. That list is checked by its length and its two ends: 43 names, so the last
    // has index 42.
    for (const std::string& key : expected.getMemberNames()) {
        EXPECT_EQ(filter[key], expected[key]) << key;
    }
    ASSERT_EQ(filter["Events"].size(), 43u);
    EXPECT_EQ(filter["Events"][0], "ClassroomBehavior");
    EXPECT_EQ(filter["Events"][42], "WorkStatDetection");
}

// The proc type chooses the event names: 1 gives the long list, 517 just SnapManual, and 5 leaves
// the Events member out altogether, which is not the same as an empty list.
TEST_F(CSnapManagerTest, EventsOfTheFilterFollowTheProcType) {
    StartUp("Protocol2");
    Consumer consumer;
    Attach(consumer, 517);
    // This refers into sent_, so it is read before the next Attach adds a request, which could
    // leave the reference dangling.
    const Json::Value& manual = carrier_.sent_.back().request["params"]["filter"];
    ASSERT_EQ(manual["Events"].size(), 1u);
    EXPECT_EQ(manual["Events"][0], "SnapManual");
    Attach(consumer, 5);
    EXPECT_FALSE(carrier_.sent_.back().request["params"]["filter"].isMember("Events"));

    // The detach writes its filter anew, with the same event names as the attach of this proc type
    // but without OfflineParam, and goes out with the object ID of the instance.
    EXPECT_TRUE(snapSet_->DetachSnap(1, 0, 517));
    const Sent& detach = carrier_.sent_.back();
    EXPECT_EQ(detach.slot, "DetachTransmitInfoOf");
    EXPECT_EQ(detach.request["method"], "snapManager.detachFileProc");
    EXPECT_EQ(detach.request["object"], 77);
    EXPECT_FALSE(detach.request["params"]["filter"].isMember("OfflineParam"));
    EXPECT_EQ(detach.request["params"]["filter"]["Events"][0], "SnapManual");
}

TEST_F(CSnapManagerTest, AttachAnswersZeroWhenTheCarrierFailsAndKeepsTheConsumer) {
    StartUp("Protocol2");
    // With both requests failing, the attach is still sent after the failed instance request.
    // AttachSnap answers 0 for that device, yet the delegate is already stored for its proc type.
    carrier_.failing_ = {"snapManager.factory.instance", "snapManager.attachFileProc"};
    Consumer consumer;
    const auto delegate = consumer.Delegate();
    EXPECT_EQ(snapSet_->AttachSnap(1, 0, 1, 0, &delegate), 0);
    EXPECT_EQ(carrier_.sent_.back().request["object"], 0) << "a failed instance request sends object 0";
    // The consumer was kept: a subscription made later delivers to it.
    carrier_.failing_.clear();
    // A proc type has one consumer, and the first one given stays. The second attach makes the
    // subscription, but the event goes to the consumer of the failed one and the second gets
    // nothing.
    Consumer second;
    Attach(second, 1);
    carrier_.Notify(1, Notification(R"([{"Code": "FogDetection"}])"), picture_);
    EXPECT_EQ(consumer.deliveries_.size(), 1u);
    EXPECT_TRUE(second.deliveries_.empty());
}

// Subscriptions are counted per proc type across devices. Two attaches make 2, the first detach
// leaves 1 and events still arrive; the second detach brings it to 0 and the consumer is dropped,
// so the last notification reaches no one.
TEST_F(CSnapManagerTest, ConsumerStaysUntilTheLastSubscriptionOfItsProcTypeIsDetached) {
    StartUp("Protocol2");
    Consumer consumer;
    Attach(consumer, 1, 1);
    Attach(consumer, 1, 2);
    EXPECT_TRUE(snapSet_->DetachSnap(1, 0, 1));
    carrier_.Notify(2, Notification(R"([{"Code": "FogDetection"}])"), picture_);
    EXPECT_EQ(consumer.deliveries_.size(), 1u) << "device 2 is still subscribed";
    EXPECT_TRUE(snapSet_->DetachSnap(2, 0, 1));
    carrier_.Notify(2, Notification(R"([{"Code": "FogDetection"}])"), picture_);
    EXPECT_EQ(consumer.deliveries_.size(), 1u);
}

TEST_F(CSnapManagerTest, AFailedAttachIsNotCountedAsASubscription) {
    StartUp("Protocol2");
    Consumer consumer;
    Attach(consumer, 1, 1);
    // Just the attach request fails here. If the failed attempt were counted, the count would go
    // 1, 2 and, after the detach, 1, and the consumer would wrongly stay; it has to go 1, 1, 0.
    carrier_.failing_ = {"snapManager.attachFileProc"};
    const auto delegate = consumer.Delegate();
    EXPECT_EQ(snapSet_->AttachSnap(2, 0, 1, 0, &delegate), 0);
    carrier_.failing_.clear();
    EXPECT_TRUE(snapSet_->DetachSnap(1, 0, 1));
    carrier_.Notify(1, Notification(R"([{"Code": "FogDetection"}])"), picture_);
    EXPECT_TRUE(consumer.deliveries_.empty()) << "the one subscription made is undone: its consumer goes";
}

// On the component thread the requests go to the device's worker: the slots answer once queued, a
// detach sent while the attach waits follows it there, and an attach that fails or whose login
// ended meanwhile takes its count back.
TEST_F(CSnapManagerTest, OnTheComponentThreadAnAttachAnswersQueuedAndSettlesWhenTheDeviceIsBack) {
    StartUp("Protocol2");
    platform::MarkComponentThread();
    // From here the worker keeps its jobs until RunHeld, so what the slots answer can be told
    // apart from what the device answers later.
    worker_->Hold(true);
    Consumer consumer;
    const auto delegate = consumer.Delegate();
    // The answer 1 means queued, not subscribed: no request has been sent yet, as the empty sent_
    // below confirms.
    EXPECT_EQ(snapSet_->AttachSnap(1, 0, 1, 0, &delegate), 1);
    EXPECT_TRUE(snapSet_->DetachSnap(1, 0, 1));
    EXPECT_TRUE(carrier_.sent_.empty()) << "nothing waits on the component thread";
    EXPECT_EQ(worker_->RunHeld(), 2u);
    std::vector<std::string> methods;
    for (const Sent& sent : carrier_.sent_) {
        methods.push_back(sent.request["method"].asString());
    }
    // The jobs run in the order they were queued, so the detach cannot overtake its attach. Each
    // job asks for its own instance, which is why that request appears twice.
    EXPECT_EQ(methods,
              (std::vector<std::string>{"snapManager.factory.instance", "snapManager.attachFileProc",
                                        "snapManager.factory.instance", "snapManager.detachFileProc"}));

    // Two attaches, the first failing on the device and the second's login ending: neither counts,
    // so the one subscription that holds ends with one detach.
    Attach(consumer, 1, 3);
    worker_->RunHeld();
    // The failure has to be set until RunHeld has run the job, because the request is made there;
    // AttachSnap itself still answers 1.
    carrier_.failing_ = {"snapManager.attachFileProc"};
    EXPECT_EQ(snapSet_->AttachSnap(2, 0, 1, 0, &delegate), 1);
    worker_->RunHeld();
    carrier_.failing_.clear();
    // The login ends before the queued job is run, so the attach for device 4 must not count
    // although nothing failed on the carrier.
    worker_->SetLoginHeld(false);
    EXPECT_EQ(snapSet_->AttachSnap(4, 0, 1, 0, &delegate), 1);
    worker_->RunHeld();
    worker_->SetLoginHeld(true);
    // The count goes to 1 with device 3, up to 2 and back to 1 for device 2, the same again for
    // device 4, and this detach takes it to 0. Had one of the two not been taken back, the event
    // below would still be delivered.
    EXPECT_TRUE(snapSet_->DetachSnap(3, 0, 1));
    worker_->RunHeld();
    carrier_.Notify(4, Notification(R"([{"Code": "FogDetection"}])"), picture_);
    EXPECT_TRUE(consumer.deliveries_.empty()) << "the consumer went with the last subscription that held";
}

// A caller on a thread of its own (the face and work-suit libraries) waits for the device's worker.
TEST_F(CSnapManagerTest, ALibraryThreadWaitsForTheDevicesAnswer) {
    StartUp("Protocol2");
    platform::MarkComponentThread();
    carrier_.replies_["WorkSuitCompareServer.multiAppend"] =
        R"({"result": true, "params": {"ErrCode": [3]}})";
    Partsdeck::WorkSuitAppendRecord record{};
    record.size = sizeof(record);
    int32_t output[1] = {0};
    int status = 0;
    // The thread that is marked is the test's own, so this one is free to wait. The 3 can come
    // from nowhere but the device's reply, which shows that the call did not return as soon as it
    // was queued.
    std::thread library([&] { status = snapSet_->AppendWorkSuits(1, &record, output, 0); });
    // The join also makes it valid to read status here without a lock. The worker is not told to
    // hold its jobs in this test, as the waiting thread would then not end.
    library.join();
    EXPECT_EQ(status, 3);
}

// Two consumers of different proc types listen to one device. Events are sorted to them by code,
// and the acknowledgement belongs to the notification, whatever its events turned out to be.
TEST_F(CSnapManagerTest, UnknownCodeIsPassedByAndEveryNotificationIsAcknowledgedOnce) {
    StartUp("Protocol2");
    Consumer events;
    Consumer snaps;
    Attach(events, 1);
    Attach(snaps, 517);
    // Drops the requests of the two attaches, so that what is counted afterwards are
    // acknowledgements.
    carrier_.sent_.clear();
    // Four events, two of them without a converter: one has an unknown code, one a code that is no
    // text. They are passed by without ending the loop, so FaceDetection behind them still
    // arrives, as the second delivery.
    carrier_.Notify(1, Notification(R"([{"Code": "FaceRecognition"}, {"Code": "NoSuchCode"}, {"Code": 5},
        {"Code": "FaceDetection"}])"),
                    picture_);
    ASSERT_EQ(events.deliveries_.size(), 2u);
    EXPECT_EQ(events.deliveries_[0].alarmType, 279);
    EXPECT_EQ(events.deliveries_[1].alarmType, 26);
    EXPECT_EQ(events.deliveries_[0].sender, manager_.get());
    EXPECT_EQ(events.deliveries_[0].picture, picture_);
    ASSERT_EQ(carrier_.sent_.size(), 1u);
    const Sent& ack = carrier_.sent_[0];
    EXPECT_EQ(ack.slot, "TransmitInfoExOf");
    EXPECT_EQ(ack.waitMs, 500);
    EXPECT_EQ(ack.replySize, 1023);
    EXPECT_TRUE(ack.data.empty());
    EXPECT_TRUE(ack.hasOutput);
    EXPECT_EQ(ack.outputSize, 1024);
    // The request is compared as a whole, so a further member, such as an object ID, would fail
    // the test. The ack thus needs no instance request, and the count of one request above
    // confirms it.
    Json::Value expected;
    Foundation::ParseJson(R"({"method": "snapManager.ackUpload", "params": {"result": true, "PicID": 41,
        "ClientID": "0A:1B:2C:3D:4E:5F", "ClientIP": "192.0.2.7", "EventUUID": ""}})",
                          expected);
    EXPECT_EQ(ack.request, expected);

    // One notification can serve both consumers: SnapManual goes to the one of 517, FaceDetection
    // to the one of proc type 1, whose total rises from 2 to 3. The time is read from the
    // notification, not from the event.
    carrier_.Notify(1,
                    Notification(R"([{"Code": "SnapManual"}, {"Code": "FaceDetection"}])",
                                 R"("Time": "2023-05-06 07:08:09", )"),
                    picture_);
    ASSERT_EQ(snaps.deliveries_.size(), 1u);
    EXPECT_EQ(snaps.deliveries_[0].alarmType, 517);
    EXPECT_EQ(snaps.As<Partsdeck::SnapManualRecord>(0)->time.year, 2023);
    EXPECT_EQ(snaps.As<Partsdeck::SnapManualRecord>(0)->time.second, 9);
    EXPECT_EQ(events.deliveries_.size(), 3u);
    EXPECT_EQ(carrier_.OfMethod("snapManager.ackUpload").size(), 2u);

    carrier_.Notify(1, Notification("[]"), picture_);
    EXPECT_EQ(events.deliveries_.size(), 3u);
    EXPECT_EQ(carrier_.OfMethod("snapManager.ackUpload").size(), 3u) << "empty events: only the ack";
}

// A text that does not parse and a missing text end the handling at once: there is no event to
// deliver and no picture ID to acknowledge. This differs from a notification past its bound, which
// is refused but still acknowledged.
TEST_F(CSnapManagerTest, UnusableNotificationsGiveNothingAndNoAck) {
    StartUp("Protocol2");
    Consumer events;
    Attach(events, 1);
    carrier_.sent_.clear();
    carrier_.Notify(1, "not json {", picture_);
    manager_->OnSnapEvent(1, nullptr, picture_.data(), 12);
    EXPECT_TRUE(events.deliveries_.empty());
    EXPECT_TRUE(carrier_.sent_.empty());
}

// A notification with a zero-length or missing attachment still brings every event in it, each
// with no picture.
TEST_F(CSnapManagerTest, ANotificationWithoutItsAttachmentStillBringsItsEvents) {
    StartUp("Protocol2");
    Consumer events;
    Attach(events, 1);
    const std::string three =
        Notification(R"([{"Code": "FogDetection"}, {"Code": "FogDetection"}, {"Code": "FogDetection"}])");
    carrier_.Notify(1, three, "");
    // Called on the manager directly, to hand over a null picture pointer. Together with the empty
    // attachment before it, three events arrive twice, which makes 6.
    manager_->OnSnapEvent(1, three.c_str(), nullptr, 0);
    EXPECT_EQ(events.deliveries_.size(), 6u);
}

// The bound is held before the parse: a notification past it gives no event at all, and the device
// still hears that it arrived, with the picture ID read from the unparsed text.
TEST_F(CSnapManagerTest, ANotificationPastItsBoundIsRefusedWholeAndStillAcknowledged) {
    StartUp("Protocol2");
    Consumer events;
    Attach(events, 1);
    // Writes a JSON list with the given number of events, so that the cases can sit exactly at the
    // bound and one past it.
    const auto fogs = [](uint64_t count) {
        std::string list = "[";
        for (uint64_t i = 0; i < count; ++i) {
            list += i == 0 ? R"({"Code": "FogDetection"})" : R"(, {"Code": "FogDetection"})";
        }
        return list + "]";
    };
    // As long as the bound for a whole text, so a notification that contains it is over the bound
    // whatever the rest adds.
    const std::string padding(platform::kLargestNotificationTextBytes, 'x');
    struct Case {
        const char* name;
        std::string text;
        size_t delivered;
        Json::Value pictureID;
    };
    // The bound itself is still allowed: that many events arrive, one more gives 0. In the
    // oversized text the ID stands behind the events, has a space before its colon and contains an
    // escaped quote, so the search in the raw text must cope with all three and give p-"9. Without
    // an ID the ack is still sent, with null.
    const Case cases[] = {
        {"events at the bound", Notification(fogs(platform::kLargestNotificationEvents)),
         platform::kLargestNotificationEvents, 41},
        {"one event past it", Notification(fogs(platform::kLargestNotificationEvents + 1)), 0, 41},
        {"a text past its bytes, the ID behind the events",
         R"({"params": {"info": {"Events": [{"Code": "FogDetection", "Note": ")" + padding +
             R"("}], "PicID" : "p-\"9"}}})",
         0, "p-\"9"},
        {"no ID to read",
         R"({"params": {"info": {"Events": )" + fogs(platform::kLargestNotificationEvents + 1) + "}}}", 0,
         Json::Value()},
    };
    // Both lists are emptied for each case, since the counts are compared with what one
    // notification alone should give.
    for (const Case& c : cases) {
        events.deliveries_.clear();
        carrier_.sent_.clear();
        carrier_.Notify(1, c.text, picture_);
        EXPECT_EQ(events.deliveries_.size(), c.delivered) << c.name;
        const auto acks = carrier_.OfMethod("snapManager.ackUpload");
        ASSERT_EQ(acks.size(), 1u) << c.name;
        EXPECT_EQ(acks[0].request["params"]["PicID"], c.pictureID) << c.name;
    }
}

TEST_F(CSnapManagerTest, AckGoesToTheDeviceThatSentAndNeedsTheAdapterAddress) {
    StartUp("Protocol2");
    Consumer events;
    Attach(events, 1, 3);
    Attach(events, 1, 8);
    carrier_.sent_.clear();
    carrier_.Notify(8, Notification(R"([{"Code": "FogDetection"}])"), picture_);
    carrier_.Notify(3, Notification(R"([{"Code": "FogDetection"}])", R"("Channel": 4, )"), picture_);
    // Written out in full because the ID here is a text: it must go back to the device as it came,
    // neither converted to a number nor dropped. With no events, this notification adds an
    // acknowledgement but no delivery.
    carrier_.Notify(3, R"({"params": {"info": {"PicID": "p-1", "Events": []}}})", picture_);
    // Each delivery names the device and the channel of its notification (-1: none named).
    ASSERT_EQ(events.deliveries_.size(), 2u);
    EXPECT_EQ(events.deliveries_[0].deviceID, 8);
    EXPECT_EQ(events.deliveries_[0].channel, -1);
    EXPECT_EQ(events.deliveries_[1].deviceID, 3);
    EXPECT_EQ(events.deliveries_[1].channel, 4);
    const auto acks = carrier_.OfMethod("snapManager.ackUpload");
    // The acks follow the order of arrival: device 8 first, then device 3 twice.
    ASSERT_EQ(acks.size(), 3u);
    EXPECT_EQ(acks[0].device, 8);
    EXPECT_EQ(acks[2].device, 3);
    EXPECT_EQ(acks[2].request["params"]["PicID"], "p-1");

    // The address is read anew for each acknowledgement, so losing it takes effect at once: the
    // event is still delivered, raising the deliveries to 3, while the acks stay at 3.
    adapterReadable_ = false;
    carrier_.Notify(8, Notification(R"([{"Code": "FogDetection"}])"), picture_);
    EXPECT_EQ(events.deliveries_.size(), 3u) << "delivered without an acknowledgement";
    EXPECT_EQ(carrier_.OfMethod("snapManager.ackUpload").size(), 3u);
}

TEST_F(CSnapManagerTest, GenericEventCarriesChannelTimeAndPictureType) {
    StartUp("Protocol2");
    Consumer events;
    Attach(events, 1);
    struct Case {
        const char* info;
        const char* channel;  // JSON of the expected "channel"
        const char* time;
        unsigned pictureType;
    };
    // Channel is passed on with its JSON type, so "3" stays a text and 3.5 a fraction. Time
    // becomes a text: true turns into "true", while the number 17 gives an empty one. PictureType
    // counts just as a number, so the text "2" gives 0, the same as a missing one.
    for (const Case& c : {Case{"", "null", "", 0},
                          Case{R"("Channel": 2, "Time": "2023-05-06 07:08:09", "PictureType": 2, )", "2",
                               "2023-05-06 07:08:09", 2},
                          Case{R"("Channel": "3", "Time": true, )", "\"3\"", "true", 0},
                          Case{R"("Channel": 3.5, "Time": 17, "PictureType": "2", )", "3.5", "", 0}}) {
        events.deliveries_.clear();
        // The first event has a channel member of its own, 9. It must give way to the
        // notification's Channel, even when that is missing and null takes its place.
        carrier_.Notify(1,
                        Notification(R"([{"Code": "TrafficJam", "Data": {"Lane": 1}, "channel": 9},
                                         {"Code": "FogDetection"}])",
                                     c.info),
                        picture_);
        ASSERT_EQ(events.deliveries_.size(), 2u) << c.info;
        EXPECT_EQ(events.deliveries_[0].alarmType, 1);
        const Json::Value text = events.Parsed(0);
        Json::Value channel;
        // The expected channel is parsed as JSON, so that null, a number and a quoted text are
        // compared by type as well as by value.
        Foundation::ParseJson(c.channel, channel);
        EXPECT_EQ(text["channel"], channel) << c.info;
        EXPECT_EQ(text["Time"], c.time) << c.info;
        EXPECT_EQ(text["PictureType"].asUInt(), c.pictureType) << c.info;
        EXPECT_EQ(text["Data"]["Lane"], 1);
        EXPECT_EQ(events.Parsed(1)["Code"], "FogDetection") << "second call in order";
        EXPECT_EQ(events.deliveries_[0].text.back(), '\n') << "the styled writer's text";
    }
}

// A true switch makes a code arrive as generic text, a false one brings its dedicated record back.
// A code outside the switchable ones, or none at all, is refused with false.
TEST_F(CSnapManagerTest, StoreFilterTypeSwitchesOnlyItsThreeCodes) {
    StartUp("Protocol2");
    EXPECT_FALSE(snapSet_->SetStoreFilterType("FaceRecognition", true));
    EXPECT_FALSE(snapSet_->SetStoreFilterType(nullptr, true));
    EXPECT_TRUE(snapSet_->SetStoreFilterType("HumanTrait", false)) << "nothing saved: nothing changes";
    // The second true must not save again: what is in place by then is the generic converter, and
    // the false after it would restore that one instead of the dedicated record. Alarm type 23
    // below shows that the first save was kept.
    EXPECT_TRUE(snapSet_->SetStoreFilterType("TrafficJunction", true));
    EXPECT_TRUE(snapSet_->SetStoreFilterType("TrafficJunction", true));
    EXPECT_TRUE(snapSet_->SetStoreFilterType("TrafficJunction", false));
    Consumer events;
    Attach(events, 1);
    const std::string notification = Notification(R"([{"Code": "TrafficJunction"}, {"Code": "HumanTrait"}])");
    carrier_.Notify(1, notification, picture_);
    ASSERT_EQ(events.deliveries_.size(), 2u);
    EXPECT_EQ(events.deliveries_[0].alarmType, 23) << "restored";
    EXPECT_EQ(events.deliveries_[1].alarmType, 533) << "a false switch before any true one changes nothing";

    EXPECT_TRUE(snapSet_->SetStoreFilterType("HumanTrait", true));
    EXPECT_TRUE(snapSet_->SetStoreFilterType("HumanTrait", true));
    carrier_.Notify(1, notification, picture_);
    ASSERT_EQ(events.deliveries_.size(), 4u);
    // Each notification adds two deliveries and the list is not emptied, so HumanTrait stands at
    // index 1, then 3, then 5. Here it arrives as type 1, with its code in the text, while the
    // switch is on.
    EXPECT_EQ(events.deliveries_[3].alarmType, 1);
    EXPECT_EQ(events.Parsed(3)["Code"], "HumanTrait");
    EXPECT_TRUE(snapSet_->SetStoreFilterType("HumanTrait", false));
    carrier_.Notify(1, notification, picture_);
    ASSERT_EQ(events.deliveries_.size(), 6u);
    EXPECT_EQ(events.deliveries_[5].alarmType, 533) << "the dedicated converter, saved once, is back";
}

// Snapshot is called with device, channel and times. The instance number 77 from a request of its
// own goes along as the object, and the answer is whether the carrier got the request through.
TEST_F(CSnapManagerTest, SnapshotAsksTheDeviceWithItsInstance) {
    EXPECT_EQ(snapSet_->Snapshot.empty(), true);
    StartUp("Protocol2");
    EXPECT_TRUE(snapSet_->Snapshot(2, 1, 3));
    const Sent& snapshot = carrier_.sent_.back();
    EXPECT_EQ(snapshot.request["method"], "snapManager.snapshot");
    EXPECT_EQ(snapshot.request["object"], 77);
    EXPECT_EQ(snapshot.request["params"]["channel"], 1);
    EXPECT_EQ(snapshot.request["params"]["times"], 3);
    EXPECT_EQ(snapshot.replySize, 1024);
    carrier_.failing_ = {"snapManager.snapshot"};
    EXPECT_FALSE(snapSet_->Snapshot(2, 1, 3));
}

// A valid record for the tests to vary. The size has to be that of the structure or the call is
// refused, and the token is negative to show that its sign survives into the request.
Partsdeck::FaceAppendRecord PersonRecord() {
    Partsdeck::FaceAppendRecord record{};
    record.size = sizeof(record);
    record.operation = 1;
    record.birthYear = 1985;
    record.birthMonth = 1;
    record.birthDay = 2;
    std::strcpy(record.name, "Ann");
    std::strcpy(record.countryCode, "CN");
    record.sex = 2;
    record.personType = 4;
    record.certificateType = 2;
    record.token = -3;
    return record;
}

TEST_F(CSnapManagerTest, FaceRecordBecomesOnePersonOfMultiAppend) {
    StartUp("Protocol2");
    char output[16] = {};
    const std::vector<unsigned char> jpeg(900, 0xAB);
    struct Case {
        const char* name;
        uint32_t sizeDelta;
        bool withPicture;
        uint8_t sex;
        uint8_t type;
        const char* reply;
        int expected;
        int requests;  // instance request included, for the first call of the device only
    };
    const char* const groupName = "Staff list";
    // The order matters. The short record is refused before anything is sent, so the next case is
    // the first to ask device 5 for an instance and makes 2 requests; the later ones reuse it and
    // make 1. Of the replies, a refusal gives its own code, 7, and one without a code or without
    // readable JSON gives -1.
    for (const Case& c :
         {Case{"one byte short", 1, false, 2, 4, nullptr, 0, 0},
          Case{"with picture", 0, true, 2, 4, nullptr, 1, 2},
          Case{"unknown words", 0, false, 0, 9, nullptr, 1, 1},
          Case{"refused with a code", 0, false, 1, 1, R"({"result": false, "error": {"code": 7}})", 7, 1},
          Case{"refused without one", 0, false, 1, 1, R"({"result": false})", -1, 1},
          Case{"no JSON", 0, false, 1, 1, "", -1, 1}}) {
        carrier_.sent_.clear();
        carrier_.replies_.clear();
        // A null reply leaves the fake's standard answer in place; this is not the same as the
        // empty text of the last case, which stands for a reply that cannot be parsed.
        if (c.reply != nullptr) {
            carrier_.replies_["faceRecognitionServer.multiAppend"] = c.reply;
        }
        Partsdeck::FaceAppendRecord record = PersonRecord();
        record.size -= c.sizeDelta;
        record.sex = c.sex;
        record.personType = c.type;
        record.groupName = groupName;
        if (c.withPicture) {
            // The record points at the bytes and does not own them, so jpeg has to live until the
            // call returns.
            record.pictureData = jpeg.data();
            record.pictureDataLength = static_cast<int32_t>(jpeg.size());
            record.pictures[0] = {0, 900, 64, 48, {}};
        }
        EXPECT_EQ(snapSet_->AppendFaces(5, &record, output, 0), c.expected) << c.name;
        // Must end the test on a mismatch, as the checks below read the last request sent.
        ASSERT_EQ(carrier_.sent_.size(), static_cast<size_t>(c.requests)) << c.name;
        if (c.requests == 0) {
            continue;
        }
        const Sent& append = carrier_.sent_.back();
        EXPECT_EQ(append.request["method"], "faceRecognitionServer.multiAppend");
        EXPECT_EQ(append.request["object"], 77);
        EXPECT_EQ(append.request["params"]["Info"]["Token"], -3);
        const Json::Value& person = append.request["params"]["person"][0];
        // Month and day are written without leading zeros: 1985, 1 and 2 give 1985-1-2.
        EXPECT_EQ(person["Birthday"], "1985-1-2");
        EXPECT_EQ(person["Name"], "Ann");
        EXPECT_EQ(person["GroupName"], groupName);
        // A text pointer left null leaves its member out of the person instead of writing an empty
        // one.
        EXPECT_FALSE(person.isMember("Comment"));
        EXPECT_EQ(person["CertificateType"], "Passport");
        EXPECT_EQ(person["Country"], "CN");
        if (c.withPicture) {
            // Binary data needs the other slot of the carrier, which takes the bytes next to the
            // JSON; the person then describes them by offset and length. Without a picture the
            // plain slot is used and Image is left out.
            EXPECT_EQ(append.slot, "TransmitInfoExOf");
            EXPECT_EQ(append.data, jpeg);
            EXPECT_FALSE(append.hasOutput);
            Json::Value image;
            Foundation::ParseJson(
                R"([{"Width": 64, "Height": 48, "IsDetected": 0, "Length": 900, "Offset": 0}])", image);
            EXPECT_EQ(person["Image"], image);
        } else {
            EXPECT_EQ(append.slot, "TransmitInfoOf");
            EXPECT_FALSE(person.isMember("Image"));
        }
        // Numbers without a word, here sex 0 and type 9, are sent as Unknown instead of failing
        // the append.
        if (c.type == 9) {
            EXPECT_EQ(person["Sex"], "Unknown");
            EXPECT_EQ(person["Type"], "Unknown");
        }
    }
    // Both the record and the output buffer are required; a null for either answers 0.
    EXPECT_EQ(snapSet_->AppendFaces(5, nullptr, output, 0), 0);
    Partsdeck::FaceAppendRecord record = PersonRecord();
    EXPECT_EQ(snapSet_->AppendFaces(5, &record, nullptr, 0), 0);
}

// The instance number of the face service is asked for once per device and then kept. Only a
// successful answer is kept, so device 1 asks again after its failure.
TEST_F(CSnapManagerTest, FaceObjectIDIsKeptPerDevice) {
    StartUp("Protocol2");
    char output[16] = {};
    Partsdeck::FaceAppendRecord record = PersonRecord();
    carrier_.failing_ = {"faceRecognitionServer.factory.instance"};
    snapSet_->AppendFaces(1, &record, output, 0);
    EXPECT_EQ(carrier_.sent_.back().request["object"], 0) << "a failed instance request sends object 0";
    carrier_.failing_.clear();
    snapSet_->AppendFaces(1, &record, output, 0);
    // From here a new instance would be 91. Device 2 has none yet and gets it, while device 1 goes
    // on with the 77 it kept; the objects of the two modify requests show this.
    carrier_.replies_["faceRecognitionServer.factory.instance"] = R"({"result": 91})";
    record.operation = 3;
    snapSet_->AppendFaces(2, &record, output, 0);
    snapSet_->AppendFaces(1, &record, output, 0);
    // Operation 2 is not carried out and answers 0; the count of modify requests below stays at 2.
    record.operation = 2;
    EXPECT_EQ(snapSet_->AppendFaces(1, &record, output, 0), 0);
    const auto instances = carrier_.OfMethod("faceRecognitionServer.factory.instance");
    ASSERT_EQ(instances.size(), 3u) << "asked again after a failure, once more for the second device";
    EXPECT_EQ(instances[2].device, 2);
    const auto modifies = carrier_.OfMethod("faceRecognitionServer.modify");
    ASSERT_EQ(modifies.size(), 2u);
    EXPECT_EQ(modifies[0].request["object"], 91);
    // A modify sends the person as a single object, whereas multiAppend sends a list with one
    // entry.
    EXPECT_TRUE(modifies[0].request["params"]["person"].isObject());
    EXPECT_EQ(modifies[1].request["object"], 77);
}

TEST_F(CSnapManagerTest, WorkSuitRepliesGiveTheFirstErrorCode) {
    StartUp("Protocol2");
    char output[16] = {};
    const std::vector<unsigned char> jpeg(300, 0x11);
    struct Case {
        const char* reply;
        int expected;
    };
    // The answer is the first entry of ErrCode: [0, 4] gives 0 and the 4 is not reported. An empty
    // list counts as no error. A missing list, a false result or a reply that is no JSON gives -1,
    // and with a false result the 3 in the list is not looked at.
    for (const Case& c :
         {Case{R"({"result": true, "params": {"ErrCode": [0, 4]}})", 0},
          Case{R"({"result": true, "params": {"ErrCode": []}})", 0}, Case{R"({"result": true})", -1},
          Case{R"({"result": false, "params": {"ErrCode": [3]}})", -1}, Case{"", -1}}) {
        carrier_.replies_["WorkSuitCompareServer.multiAppend"] = c.reply;
        Partsdeck::WorkSuitAppendRecord record{};
        record.size = sizeof(record);
        record.groupID = "g1";
        record.token = 12;
        // State is sent as a boolean, so 3 has to arrive as true.
        record.state = 3;
        record.pictureData = jpeg.data();
        record.pictureDataLength = 300;
        record.pictureLength = 300;
        record.pictureWidth = 32;
        record.pictureHeight = 16;
        EXPECT_EQ(snapSet_->AppendWorkSuits(4, &record, output, 0), c.expected) << c.reply;
        const Sent& sent = carrier_.sent_.back();
        // Unlike the face service, this one is called without an object, and the check after the
        // loop confirms that no instance is asked for.
        EXPECT_FALSE(sent.request.isMember("object"));
        EXPECT_EQ(sent.data.size(), 300u);
        const Json::Value& suit = sent.request["params"]["WorkSuit"][0];
        EXPECT_EQ(suit["GroupID"], "g1");
        EXPECT_FALSE(suit.isMember("GroupName"));
        EXPECT_EQ(suit["Image"]["Width"], 32);
        // Image is one object here, not a list as in a person, because the record has room for a
        // single picture.
        EXPECT_TRUE(suit["Image"].isObject());
        EXPECT_EQ(sent.request["params"]["Info"]["State"], true);
        EXPECT_EQ(sent.request["params"]["Info"]["Token"], 12);
    }
    EXPECT_TRUE(carrier_.OfMethod("WorkSuitCompareServer.factory.instance").empty());
    Partsdeck::WorkSuitAppendRecord shortRecord{};
    shortRecord.size = sizeof(shortRecord) - 1;
    // A refused record answers 0, the same as an append without an error, so it takes the
    // unchanged number of requests to show that nothing was sent.
    const size_t before = carrier_.sent_.size();
    EXPECT_EQ(snapSet_->AppendWorkSuits(4, &shortRecord, output, 0), 0);
    EXPECT_EQ(carrier_.sent_.size(), before);
}

// The reading rules of every converter, as one table per rule.
TEST(SnapReadRulesTest, TimeChannelCutOutAndWords) {
    struct TimeCase {
        const char* info;
        Partsdeck::SnapTimeGroup expected;
    };
    // A date alone is enough and leaves the clock at zero. A text without the dashes, a number or
    // a list gives no time at all, so the fields stay at the zeros they were given before the
    // call.
    for (const TimeCase& c : {TimeCase{R"({"Time": "2023-05-06 07:08:09"})", {2023, 5, 6, 7, 8, 9}},
                              TimeCase{R"({"Time": "2023-05-06"})", {2023, 5, 6, 0, 0, 0}},
                              TimeCase{R"({"Time": "20230506 070809"})", {0, 0, 0, 0, 0, 0}},
                              TimeCase{R"({"Time": 20230506})", {0, 0, 0, 0, 0, 0}},
                              TimeCase{R"({"Time": ["2023-05-06"]})", {0, 0, 0, 0, 0, 0}}}) {
        Json::Value info;
        ASSERT_TRUE(Foundation::ParseJson(c.info, info));
        Partsdeck::SnapTimeGroup time{};
        Sidegate::ReadTime(info, time);
        EXPECT_EQ(std::memcmp(&time, &c.expected, sizeof(time)), 0) << c.info;
    }
    struct ChannelCase {
        const char* info;
        int32_t channel;
        int32_t cutOut;
    };
    // Channel is taken just from a whole number: "3", 3.5 and an object all leave 0. The cut-out
    // flag is 1 unless the member is the JSON value false, so the text "false" and a missing
    // member both give 1.
    for (const ChannelCase& c :
         {ChannelCase{R"({"Channel": 3})", 3, 1}, ChannelCase{R"({"Channel": "3"})", 0, 1},
          ChannelCase{R"({"Channel": 3.5, "PluginCutOutEnable": "false"})", 0, 1},
          ChannelCase{R"({"Channel": {}, "PluginCutOutEnable": false})", 0, 0},
          ChannelCase{R"({"PluginCutOutEnable": true})", 0, 1}}) {
        Json::Value info;
        ASSERT_TRUE(Foundation::ParseJson(c.info, info));
        int32_t channel = 0;
        Sidegate::ReadChannel(info, channel);
        EXPECT_EQ(channel, c.channel) << c.info;
        EXPECT_EQ(Sidegate::ReadCutOutFlag(info), c.cutOut) << c.info;
    }
    // The tables have to be filled before the first lookup below.
    Sidegate::FillSnapWordTables();
    struct WordCase {
        const char* word;
        const Sidegate::WordTable& table;
        int expected;
    };
    // Words are matched letter by letter, capitals included: Male gives 1 but male gives 0, Smile
    // 2 but SMILE 0. Sliver is matched in the spelling shown here.
    for (const WordCase& c :
         {WordCase{"Male", Sidegate::SexTableA(), 1}, WordCase{"male", Sidegate::SexTableA(), 0},
          WordCase{"Smile", Sidegate::FaceFeatureTable(), 2},
          WordCase{"SMILE", Sidegate::FaceFeatureTable(), 0}, WordCase{"Sliver", Sidegate::ColourTable(), 12},
          WordCase{"NumberStatPlan", Sidegate::SceneClassTable(), 45}}) {
        // Starts at a value that no case expects, which shows that an unknown word does write 0
        // and does not merely leave the field alone.
        int field = -5;
        Sidegate::ReadWord(Json::Value(c.word), c.table, 0, field);
        EXPECT_EQ(field, c.expected) << c.word;
    }
    int untouched = 7;
    Sidegate::ReadWord(Json::Value(3), Sidegate::SexTableA(), 0, untouched);
    EXPECT_EQ(untouched, 7) << "a value that is no text leaves the field";
}

TEST(SnapReadRulesTest, NumbersNeverThrow) {
    Json::Value values;
    ASSERT_TRUE(Foundation::ParseJson(R"([true, -4, 3.9, "7", [1], {"a": 1}, null, 5000000000])", values));
    // ReadInt converts what it can: true gives 1 and 3.9 is cut to 3, while texts, lists, objects
    // and null give 0. A number beyond 32 bits keeps its low 32 bits: 5000000000 - 4294967296 =
    // 705032704.
    const int32_t ints[] = {1, -4, 3, 0, 0, 0, 0, 705032704};
    for (Json::ArrayIndex i = 0; i < values.size(); ++i) {
        EXPECT_EQ(Sidegate::ReadInt(values[i]), ints[i]) << i;
        int32_t field = 99;
        // The stricter reader writes just for a whole number that fits, here -4 at index 1. For
        // the other values, 3.9, true and 5000000000 among them, the field keeps its 99.
        Sidegate::ReadIntIfIntegral(values[i], field);
        EXPECT_EQ(field, i == 1 ? -4 : 99) << i;
    }
    char text[5] = "xxxx";
    // The size given includes the terminating zero, so of eight letters four fit into the five
    // bytes and the text still ends properly.
    Sidegate::ReadText(Json::Value("abcdefgh"), text, sizeof(text));
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(Sidegate::ReadCount(values), 8);
    // The value at index 5 is an object with one member; it counts as 0, since just the entries of
    // a list are counted.
    EXPECT_EQ(Sidegate::ReadCount(values[5]), 0);
}

}  // namespace
