// The AI heat map: the device's video statistics service is a fake that answers the object, the
// subscription and the data request, and whose data messages the test hands to the controller's
// subscription handler as the device client would.
#include "media/analytics/CAIHeatMapCtrl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/tests/PageArgument.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/analytics/CHeatMapDataHandler.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

std::vector<std::uint8_t> HeatPacket(std::uint32_t total, std::uint32_t lines, int columns) {
    std::vector<std::uint8_t> bytes(32 + lines * (8 + 4 * static_cast<std::size_t>(columns)), 0);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    put(8, total, 4);
    put(12, lines, 4);
    put(16, static_cast<std::uint32_t>(columns), 2);
    put(18, total, 2);
    for (std::uint32_t l = 0; l < lines; ++l) {
        for (int c = 0; c < columns; ++c) {
            put(32 + l * (8 + 4 * static_cast<std::size_t>(columns)) + 8 + 4 * static_cast<std::size_t>(c), 5, 4);
        }
    }
    return bytes;
}

class AIHeatMapTest : public OverlayHost {
  protected:
    void SetUp() override {
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceDisconnectSignal", &lost_);
        devices_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        devices_->TransmitInfoOf.bind(this, &AIHeatMapTest::Transmit);
        devices_->AttachTransmitInfoOf.bind(this, &AIHeatMapTest::Attach);
        devices_->DetachTransmitInfoOf.bind(this, &AIHeatMapTest::Detach);
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(devices_);
        logins_ = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        logins_->GetLastLoginResult.bind(this, &AIHeatMapTest::Login);
        ctrl_ = std::make_unique<Avcore::CAIHeatMapCtrl>(&context_);
        StartUp();
    }
    void TearDown() override { ctrl_.reset(); }

    int Login() { return login_; }
    void Answer(char* reply, int size, const std::string& text) {
        std::snprintf(reply, static_cast<std::size_t>(size), "%s", text.c_str());
    }
    void Record(const char* request) {
        Json::Value root;
        Foundation::ParseJson(request, root);
        requests_.push_back(root);
    }
    bool Transmit(int device, const char* request, char* reply, int size, int) {
        devicesAsked_.push_back(device);
        Record(request);
        if (requests_.back()["method"] == "videoStatServer.factory.instance") {
            Answer(reply, size,
                   objectReply_.empty() ? "{\"result\": " + std::to_string(object_) + "}" : objectReply_);
        }
        return true;
    }
    bool Attach(int, const char* request, char* reply, int size,
                const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler* handler, int) {
        Record(request);
        handler_ = *handler;
        if (duringAttach_) {
            duringAttach_();
        }
        if (requests_.back()["method"] == "videoStatServer.attachHeatMapProc") {
            Answer(reply, size, "{\"result\": true, \"params\": {\"SID\": 9}}");
            return true;
        }
        Answer(reply, size, dataReply_);
        return true;
    }
    bool Detach(int device, const char* request, char*, int, int) {
        devicesAsked_.push_back(device);
        Record(request);
        return true;
    }
    std::vector<std::string> Methods() {
        std::vector<std::string> out;
        for (const Json::Value& r : requests_) {
            out.push_back(r["method"].asString());
        }
        return out;
    }
    static Json::Value Request(const std::string& type) {
        Json::Value params;
        params["type"] = type;
        params["beginTime"] = "2023-05-01 10:00:00";
        params["endTime"] = "2023-05-01 11:00:00";
        params["ptzID"] = 3;
        params["channel"] = 2;
        return params;
    }
    int Create(const std::string& type = "HumanStatistics") {
        return Call("CreateAIHeatMap", Request(type)).asInt();
    }
    // The request sent while its device part waits; its id.
    int Send(const std::string& type = "HumanStatistics") {
        EXPECT_TRUE(Call("CreateAIHeatMap", Request(type)).isNull())
            << "answered before the device's part ran";
        return calls_;
    }
    Json::Value Call(const std::string& method, const Json::Value& params = Json::Value(Json::objectValue)) {
        ++calls_;
        return OverlayHost::Call(method, params);
    }
    Json::Value Answer(int id) {
        for (const Json::Value& text : Texts()) {
            if (text.isObject() && text["id"] == id) {
                return text["result"];
            }
        }
        return Json::Value();
    }
    Json::Value SetParam(const std::string& text) {
        Json::Value params;
        params["param"] = text;
        return Call("SetAIHeatMapParam", params);
    }
    void Data(const std::string& type, const std::vector<std::uint8_t>& packet) {
        const std::string text = "{\"method\": \"client.notifyHeatMap\", \"params\": {\"HeatMapType\": \"" + type + "\"}}";
        handler_(text.c_str(), reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
    }

    Foundation::CSignal1<unsigned int> preLogout_;
    Foundation::CSignal1<unsigned int> lost_;
    int login_ = 5;
    std::vector<int> devicesAsked_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> logins_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;
    std::unique_ptr<Avcore::CAIHeatMapCtrl> ctrl_;
    std::vector<Json::Value> requests_;
    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler handler_;
    std::uint64_t object_ = 3000000000u;
    std::string dataReply_ = "{\"result\": true}";
    std::string objectReply_;             // the factory's reply text, when not the object above
    std::function<void()> duringAttach_;  // what happens while the device's attach waits
    int calls_ = 0;                       // the page calls made, the id of the last
};

TEST_F(AIHeatMapTest, ARequestSubscribesAsksForTheDataAndMakesTheMixer) {
    EXPECT_EQ(Create(), 0);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"videoStatServer.factory.instance",
                                                   "videoStatServer.attachHeatMapProc", "videoStatServer.getHeatMap"}));
    EXPECT_EQ(requests_[0]["params"]["channel"].asInt(), 2);
    EXPECT_EQ(requests_[1]["object"].asUInt64(), 3000000000u);
    const Json::Value& data = requests_[2]["params"];
    EXPECT_EQ(data["SID"].asUInt(), 9u);
    EXPECT_EQ(data["condition"]["PlanID"].asInt(), 3);
    EXPECT_EQ(data["condition"]["HeatMapType"].asString(), "HumanStatistics");
    EXPECT_EQ(data["condition"]["StartTime"].asString(), "2023-05-01 10:00:00");
    EXPECT_NE(dynamic_cast<Avcore::CHeatMapDataHandler*>(ctrl_->mixer().get()), nullptr);
    // The next request first leaves the subscription and destroys the object.
    requests_.clear();
    EXPECT_EQ(Create(), 0);
    EXPECT_EQ(Methods()[0], "videoStatServer.detachHeatMapProc");
    EXPECT_EQ(requests_[0]["params"]["SID"].asUInt(), 9u);
    EXPECT_EQ(Methods()[1], "videoStatServer.destroy");
}

// At exit the device object is left while the device manager still lives; the controller's
// destructor, which may come after the manager went, then reaches the device no more.
TEST_F(AIHeatMapTest, TheExitSignalLeavesTheDeviceObjectAndTheDestructorAsksNothingMore) {
    ASSERT_EQ(Create(), 0);
    requests_.clear();
    LocalFuncExit();
    EXPECT_EQ(Methods(), (std::vector<std::string>{"videoStatServer.detachHeatMapProc", "videoStatServer.destroy"}));
    EXPECT_EQ(ctrl_->mixer(), nullptr);
    requests_.clear();
    ctrl_.reset();
    EXPECT_TRUE(requests_.empty());
}

// The device object and subscription are the device's that was logged in at the request: its
// pre-logout tears them down on that device while the login answers, a later login of another device
// changes nothing, and after a drop (which ended them) nothing is left to tear down.
TEST_F(AIHeatMapTest, TheDeviceObjectEndsWithItsDevicesLogin) {
    ASSERT_EQ(Create(), 0);
    login_ = 6;
    requests_.clear();
    devicesAsked_.clear();
    preLogout_.Emit(6);
    EXPECT_TRUE(requests_.empty());
    preLogout_.Emit(5);
    EXPECT_EQ(Methods(),
              (std::vector<std::string>{"videoStatServer.detachHeatMapProc", "videoStatServer.destroy"}));
    EXPECT_EQ(devicesAsked_, (std::vector<int>{5, 5}));
    requests_.clear();
    LocalFuncExit();
    EXPECT_TRUE(requests_.empty()) << "torn down once";

    login_ = 5;
    ASSERT_EQ(Create(), 0);
    lost_.Emit(5);
    requests_.clear();
    preLogout_.Emit(5);
    LocalFuncExit();
    EXPECT_TRUE(requests_.empty()) << "the drop ended them";
}

TEST_F(AIHeatMapTest, ASecondRequestWhileTheMixerWorksAnswersMinusTwoAndKeepsIt) {
    ASSERT_EQ(Create(), 0);
    const auto first = ctrl_->mixer();
    Data("HumanStatistics", HeatPacket(2, 1, 2));
    EXPECT_FALSE(first->IsIdle());
    EXPECT_EQ(Create(), -2);
    EXPECT_EQ(ctrl_->mixer(), first);
}

TEST_F(AIHeatMapTest, DeviceErrorsAnswerTheirCodeAboveTheBaseAndReleaseTheMixer) {
    dataReply_ = "{\"error\": {\"code\": 318963713}}";
    EXPECT_EQ(Create(), 1);
    EXPECT_EQ(ctrl_->mixer(), nullptr);
    EXPECT_EQ(Methods().back(), "videoStatServer.destroy");
    dataReply_ = "not json";
    EXPECT_EQ(Create(), -1);
    const Json::Value save = Call("SaveHeatMap", Json::Value(Json::objectValue));
    EXPECT_FALSE(save.isBool()) << save;
}

TEST_F(AIHeatMapTest, AnObjectOrCodeOfNumbersItCannotTakeIsRefused) {
    objectReply_ = "{\"result\": -5}";
    EXPECT_EQ(Create(), -1) << "a negative object is none";
    objectReply_.clear();
    for (const char* code : {"18446744073709551615", "-9223372036854775808"}) {
        dataReply_ = std::string("{\"error\": {\"code\": ") + code + "}}";
        EXPECT_EQ(Create(), -1) << code;
    }
}

TEST_F(AIHeatMapTest, NoDeviceObjectAnswersMinusOne) {
    object_ = 0;
    EXPECT_EQ(Create(), -1);
    EXPECT_EQ(Methods(), std::vector<std::string>{"videoStatServer.factory.instance"});
}

TEST_F(AIHeatMapTest, RangeChangesKeepWhatIsNotGivenAndTakeAnyPairOfInts) {
    EXPECT_EQ(SetParam("{\"max\": 20}"), true);
    EXPECT_EQ(ctrl_->min(), 1);
    EXPECT_EQ(ctrl_->max(), 20);
    // Refused, changing nothing: text that is not JSON, values that are no int.
    for (const char* refused :
         {"not json", "{\"max\": 5000000000}", "{\"min\": \"low\"}", "{\"max\": 2.5}"}) {
        EXPECT_EQ(SetParam(refused), false) << refused;
        EXPECT_EQ(ctrl_->min(), 1) << refused;
        EXPECT_EQ(ctrl_->max(), 20) << refused;
    }
    // Taken: one value, a negative minimum, a maximum at or below the minimum.
    const struct {
        const char* param;
        int min;
        int max;
    } taken[] = {{"{\"min\": 20}", 20, 20},
                 {"{\"min\": -1, \"max\": 5}", -1, 5},
                 {"{\"max\": 0}", -1, 0},
                 {"{\"min\": -2147483648, \"max\": 2147483647}", -2147483648, 2147483647},
                 {"{\"min\": 1, \"max\": 20}", 1, 20}};
    for (const auto& c : taken) {
        EXPECT_EQ(SetParam(c.param), true) << c.param;
        EXPECT_EQ(ctrl_->min(), c.min) << c.param;
        EXPECT_EQ(ctrl_->max(), c.max) << c.param;
    }
    // Applied to the mixer: a value of 20 now fills the cell.
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(SetParam("{\"min\": 2, \"max\": 40}"), true);
    Data("HumanStatistics", HeatPacket(2, 1, 2));
    auto* heat = dynamic_cast<Avcore::CHeatMapDataHandler*>(ctrl_->mixer().get());
    ASSERT_NE(heat, nullptr);
    EXPECT_EQ(heat->grid()[0], Avcore::CHeatMapDataHandler::CellByte(5, 40));
}

TEST_F(AIHeatMapTest, SaveBeforeAnyMixerIsFalse) {
    EXPECT_FALSE(
        ctrl_->SaveHeatMap(FoundationTesting::PageArgument<Foundation::WritePath>("/srv/pages/x.bmp")));
}

TEST_F(AIHeatMapTest, AnUnknownTypeLeavesTheMixerToTheDevicesReportedType) {
    ASSERT_EQ(Create("Nothing"), 0);
    EXPECT_EQ(ctrl_->mixer(), nullptr);
    Data("HumanTrack", HeatPacket(2, 0, 0));
    EXPECT_NE(ctrl_->mixer(), nullptr);
    // A message that does not parse lets the mixer go.
    handler_("{broken", nullptr, 0);
    EXPECT_EQ(ctrl_->mixer(), nullptr);
}

// While the device's object is made on its worker: a pre-logout of the device, a drop, a later
// request or the login's end lets go of what comes back (a made object is destroyed on the worker,
// unless its login ended and took it), and the request answers -1; nothing is held afterwards.
TEST_F(AIHeatMapTest, WhatComesBackToARequestThatWasEndedMeanwhileIsLetGo) {
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        std::vector<std::string> methods;
    } cases[] = {
        {"pre-logout",
         [this] { preLogout_.Emit(5); },
         {"videoStatServer.factory.instance", "videoStatServer.detachHeatMapProc",
          "videoStatServer.destroy"}},
        {"drop",
         [this] { lost_.Emit(5); },
         {"videoStatServer.factory.instance", "videoStatServer.detachHeatMapProc",
          "videoStatServer.destroy"}},
        {"login ended", [this] { worker_->SetLoginHeld(false); }, {"videoStatServer.factory.instance"}},
    };
    for (const auto& c : cases) {
        requests_.clear();
        worker_->SetLoginHeld(true);
        worker_->Hold(true);
        const int id = Send();
        ASSERT_EQ(worker_->Waiting(), 1u) << c.what;
        EXPECT_TRUE(ctrl_->Pending()) << c.what;
        c.meanwhile();
        worker_->Hold(false);
        worker_->RunHeld();
        EXPECT_EQ(Answer(id), -1) << c.what;
        EXPECT_EQ(Methods(), c.methods) << c.what;
        EXPECT_FALSE(ctrl_->HoldsDeviceObject()) << c.what;
        EXPECT_FALSE(ctrl_->Pending()) << c.what;
    }
}

TEST_F(AIHeatMapTest, ALaterRequestWhileOneIsMadeEndsTheFirstAndHoldsItsOwn) {
    worker_->Hold(true);
    const int first = Send();
    const int second = Send();
    worker_->Hold(false);
    worker_->RunHeld();
    EXPECT_EQ(Answer(first), -1);
    EXPECT_EQ(Answer(second), 0);
    EXPECT_TRUE(ctrl_->HoldsDeviceObject());
    // The first's object was destroyed; only the second's subscription stands.
    int attaches = 0;
    int destroys = 0;
    for (const std::string& method : Methods()) {
        attaches += method == "videoStatServer.attachHeatMapProc";
        destroys += method == "videoStatServer.destroy";
    }
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(destroys, 1);
}

// A pre-logout while the subscription waits: the subscription that comes back is left and its object
// destroyed, the mixer made for it goes, and the page hears -1.
TEST_F(AIHeatMapTest, APreLogoutWhileTheSubscriptionWaitsLeavesWhatItMade) {
    duringAttach_ = [this] {
        duringAttach_ = nullptr;
        preLogout_.Emit(5);
    };
    EXPECT_EQ(Create(), -1);
    EXPECT_EQ(Methods(),
              (std::vector<std::string>{"videoStatServer.factory.instance",
                                        "videoStatServer.attachHeatMapProc", "videoStatServer.getHeatMap",
                                        "videoStatServer.detachHeatMapProc", "videoStatServer.destroy"}));
    EXPECT_EQ(requests_[3]["params"]["SID"].asUInt(), 9u);
    EXPECT_FALSE(ctrl_->HoldsDeviceObject());
    EXPECT_EQ(ctrl_->mixer(), nullptr);
    // What the subscription still sends reaches nothing.
    Data("HumanStatistics", HeatPacket(2, 1, 2));
    EXPECT_EQ(ctrl_->mixer(), nullptr);
}

// The page closes while the object is made: the completion changes nothing and answers nobody.
TEST_F(AIHeatMapTest, AControllerThatWentWhileItsRequestWaitedHearsNothing) {
    worker_->Hold(true);
    const int id = Send();
    ctrl_.reset();
    worker_->Hold(false);
    EXPECT_EQ(worker_->RunHeld(), 1u);
    EXPECT_TRUE(Answer(id).isNull());
    EXPECT_EQ(Methods(), std::vector<std::string>{"videoStatServer.factory.instance"});
}

}  // namespace
