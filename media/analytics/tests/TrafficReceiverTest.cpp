// The event-picture receiver with the real traffic picture store: a traffic product's JSON-coded
// event goes from the device client's thread through the receiver's worker into the store, whose
// page event reaches the page from the component thread.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "media/analytics/CTrafficSubscribeDataStore.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/tests/EventsHost.h"

namespace {

// Stands in for the file name service: whatever the event, it hands out the one panorama path that
// SetUp chose.
struct Names {
    std::string panorama;
    bool Format(const char*, const unsigned char*, int, char* path) {
        // strncpy writes exactly 259 bytes, filling up with zeros after a shorter name, so the
        // caller's buffer must have at least that much room.
        std::strncpy(path, panorama.c_str(), 259);
        return true;
    }
};

class TrafficReceiverTest : public EventsTesting::EventsHost {
  protected:
    void SetUp() override {
        // The store's creator and the file naming are in place before the receiver exists and its
        // worker starts, so the first event already finds both.
        Avcore::TrafficStoreFactory().Register(Avcore::kTrafficStoreName,
                                               &Avcore::CTrafficSubscribeDataStore::Create);
        names_.panorama = (folder_ / "pano.jpg").string();
        auto names = RegisterEmpty<Partsdeck::INameFormatConfigMgrSet>();
        names->FormatEventFileName.bind(&names_, &Names::Format);
        StartUp();
        receiver_ = std::make_unique<Avcore::CEventPicReceiver>(&context_);
        ASSERT_TRUE(receiver_->StartWorker((folder_ / "pictures").string(), 2));
        productField_.Emit("Camera");
    }
    void TearDown() override {
        receiver_.reset();
        // The factory is reached through a global function and outlasts the fixture, so the entry
        // made in SetUp is overwritten with null once the receiver is gone.
        Avcore::TrafficStoreFactory().Register(Avcore::kTrafficStoreName, nullptr);
    }
    // The JSON is taken by value because the device callback is given a writable pointer to it.
    void Deliver(std::string json, const std::vector<uint8_t>& picture) {
        ASSERT_EQ(snap_.Deliver(1, 1, json.data(), picture), 0);
    }

    Names names_;
    std::unique_ptr<Avcore::CEventPicReceiver> receiver_;
};

TEST_F(TrafficReceiverTest, ATrafficEventIsPublishedWithItsPanoramaAndItsPlate) {
    std::vector<uint8_t> attachment = EventsTesting::Jpeg(16, 8);
    // The plate's four bytes follow directly after the JPEG, so its offset is the JPEG's size:
    // after a picture of 600 bytes the event would say offset 600, length 4.
    const std::size_t plateAt = attachment.size();
    attachment.insert(attachment.end(), {1, 2, 3, 4});
    const std::string json =
        R"({"channel": 2, "Code": "TrafficCar", "Data": {"Object": {"Image": {"Offset": )" +
        std::to_string(plateAt) + R"(, "Length": 4}}}})";
    Deliver(json, attachment);
    ASSERT_TRUE(WaitHandled());
    const std::vector<Json::Value> events = Events("RealPictureSubscribeInfo");
    ASSERT_EQ(events.size(), 1u);
    // The event carries its parameters as a JSON text, not as an object, so they are parsed once
    // more here.
    ASSERT_TRUE(events[0].isString());
    Json::Value params;
    ASSERT_TRUE(Foundation::ParseJson(events[0].asString().c_str(), params));
    EXPECT_EQ(params["channel"], 2);
    EXPECT_EQ(params["urlPano"].asString().rfind("http://127.0.0.1:8080/", 0), 0u) << params;
    EXPECT_NE(params["urlCarPlate"].asString().find("pano.plate.jpg"), std::string::npos) << params;
    // The plate file takes its name from the panorama, pano.jpg giving pano.plate.jpg, and holds
    // just the four bytes cut out of the attachment.
    EXPECT_EQ(EventsTesting::ReadFile(folder_ / "pano.plate.jpg"), std::string("\x01\x02\x03\x04"));
}

TEST_F(TrafficReceiverTest, TheReceiversFilterReachesTheStore) {
    // With filter 2 the TrafficCar event is dropped and the TrafficJunction event passes. The
    // events are counted only after the wait, so the single one found is not just the first to
    // arrive.
    receiver_->SetTrafficFilterType(2);
    Deliver(R"({"channel": 2, "Code": "TrafficCar"})", EventsTesting::Jpeg(8, 8));
    Deliver(R"({"channel": 2, "Code": "TrafficJunction"})", EventsTesting::Jpeg(8, 8));
    ASSERT_TRUE(WaitHandled());
    const std::vector<Json::Value> events = Events("RealPictureSubscribeInfo");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].asString().find("TrafficJunction"), std::string::npos);
}

}  // namespace
