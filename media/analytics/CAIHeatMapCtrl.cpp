#include "media/analytics/CAIHeatMapCtrl.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/analytics/CPicMixFactory.h"
#include "platform/ComponentThread.h"

namespace Avcore {
namespace {

bool ParseObject(const char* text, Json::Value& root) {
    return text != nullptr && Foundation::ParseJson(text, root) && root.isObject();
}

}  // namespace

CAIHeatMapCtrl::CAIHeatMapCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    handler_.bind(this, &CAIHeatMapCtrl::OnHeatMapData);
    using C = CAIHeatMapCtrl;
    // Page method "CreateAIHeatMap": asks the device for the AI heat map of type ("HeatMapType") from
    // beginTime to endTime for the preset ptzID of channel and lays it over the selected window's video (then
    // "SaveHeatMap" {filePath} is offered); answered later, once the device's object and subscription are
    // made: 0 when asked, else a negative code (-1 also for a request that a logout, a drop or a later
    // request ended while it waited).
    bindings_.RegisterMethod("CreateAIHeatMap", Foundation::kIdInParamsLevel,
                             Foundation::MakeComMethod(this, &C::CreateAIHeatMapLater, "type", "beginTime",
                                                       "endTime", "ptzID", "channel", "id"));
    // Page method "CreateAIHeatMap" (type, beginTime, endTime, ptzID, channel): the same for a caller that
    // waits (the page host, the older interface).
    bindings_.RegisterMethod("CreateAIHeatMap", 0,
                             Foundation::MakeComMethod(this, &C::CreateAIHeatMap, "type", "beginTime",
                                                       "endTime", "ptzID", "channel"));
    // Page method "SetAIHeatMapParam": the value range the AI heat map's colours span, from {"min", "max"}
    // (ints, either may be left out); false for text that is not JSON or a value that is no int.
    bindings_.RegisterMethod("SetAIHeatMapParam", 0,
                             Foundation::MakeComMethod(this, &C::SetAIHeatMapParam, "param"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
}

CAIHeatMapCtrl::~CAIHeatMapCtrl() {
    alive_->store(false);
    bindings_.Release();
    // The device client must not call a controller that is gone. After the exit signal there is
    // nothing left to tear down (and the device client may be gone already).
    TearDownWhereCallerWaits();
    if (relay_) {
        relay_->Cut();
    }
    ReplaceMixer(nullptr);
}

// The device object goes while the device client still runs: at exit the device manager's set
// may be freed before this controller.
void CAIHeatMapCtrl::OnLocalFuncExit() {
    TearDownWhereCallerWaits();
    ReplaceMixer(nullptr);
}

void CAIHeatMapCtrl::OnImplComLoaded() {
    using DeviceHandler = fastdelegate::FastDelegate1<unsigned int>;
    bindings_.Connect("RemoteDevicePreLogoutSignal", DeviceHandler(this, &CAIHeatMapCtrl::OnPreLogout));
    bindings_.Connect("RemoteDeviceDisconnectSignal", DeviceHandler(this, &CAIHeatMapCtrl::OnConnectionLost));
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
}

// The heat map's device object goes while its login still answers: a logout on the device's worker
// finds the teardown queued before it.
void CAIHeatMapCtrl::OnPreLogout(unsigned int deviceID) {
    if (static_cast<int>(deviceID) == deviceId_) {
        TearDownWhereCallerWaits();
    }
}

// The dropped connection ended the device's subscription and object: nothing is left to tear down,
// and a request still being made lets go of what it gets.
void CAIHeatMapCtrl::OnConnectionLost(unsigned int deviceID) {
    if (static_cast<int>(deviceID) != deviceId_) {
        return;
    }
    ++generation_;
    pending_ = false;
    object_ = 0;
    sid_ = 0;
    if (relay_) {
        relay_->Cut();
    }
}

int CAIHeatMapCtrl::LatestLogin() const {
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty()
               ? deviceManager_->GetLastLoginResult()
               : 0;
}

int CAIHeatMapCtrl::SelectedWindow() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

std::shared_ptr<CPicMixProcess> CAIHeatMapCtrl::mixer() {
    std::lock_guard<std::mutex> lock(mixerMutex_);
    return mixer_;
}

void CAIHeatMapCtrl::ReplaceMixer(std::shared_ptr<CPicMixProcess> mixer) {
    std::shared_ptr<CPicMixProcess> old;
    {
        std::lock_guard<std::mutex> lock(mixerMutex_);
        old = std::move(mixer_);
        mixer_ = std::move(mixer);
    }
    // The old mixer goes (joining its worker) outside the lock, unless a data call still holds it.
}

std::shared_ptr<CPicMixProcess> CAIHeatMapCtrl::MakeMixer(const std::string& type) const {
    return std::shared_ptr<CPicMixProcess>(CPicMixFactory().Create(type, &context_, node_.load()));
}

int CAIHeatMapCtrl::PrepareMixer(const std::string& type) {
    if (std::shared_ptr<CPicMixProcess> current = mixer(); current && !current->IsIdle()) {
        return -2;
    }
    ReplaceMixer(nullptr);
    if (std::shared_ptr<CPicMixProcess> made = MakeMixer(type)) {
        int lo = min_;
        int hi = max_;
        made->SetValueRange(&lo, &hi);
        ReplaceMixer(std::move(made));
    }
    return 0;
}

void CAIHeatMapCtrl::TearDownWhereCallerWaits() {
    TearDownDeviceObject(platform::ComponentThreadWaitAllowed::Current() != nullptr);
}

void CAIHeatMapCtrl::TearDownDeviceObject(bool wait) {
    ++generation_;  // a request still being made lets go of what it gets
    pending_ = false;
    if (object_ == 0) {
        return;
    }
    const Held held{object_, sid_, login_};
    object_ = 0;
    sid_ = 0;
    std::shared_ptr<Partsdeck::NotificationRelay> relay = std::move(relay_);
    if (relay) {
        relay->Cut();
    }
    if (wait) {
        Partsdeck::SetDeviceLine line(devices_.get(), deviceId_);
        TearDown(line, held);
        return;
    }
    // The relay lives until the detach is made: a subscription made where the caller waited lists it.
    auto run = [held, relay](Partsdeck::IDeviceLine& line) { TearDown(line, held); };
    Partsdeck::PostDeviceCall(devices_, deviceId_, alive_, std::move(run), [] {});
}

void CAIHeatMapCtrl::LetGoOf(int device, const Held& held) {
    if (held.object == 0) {
        return;
    }
    auto run = [held](Partsdeck::IDeviceLine& line) { TearDown(line, held); };
    Partsdeck::PostDeviceCall(devices_, device, alive_, std::move(run), [] {});
}

CAIHeatMapCtrl::Held CAIHeatMapCtrl::MakeObject(Partsdeck::IDeviceLine& line, int channel) {
    Held held;
    held.login = line.LoginHandle();
    Json::Value create;
    create["method"] = "videoStatServer.factory.instance";
    create["params"]["channel"] = channel;
    std::vector<char> reply(kReplySize, 0);
    Json::Value root;
    if (line.TransmitInfo(Foundation::WriteFastJson(create).c_str(), reply.data(), kReplySize - 1) &&
        ParseObject(reply.data(), root) && root["result"].isUInt64()) {
        held.object = root["result"].asUInt64();
    }
    return held;
}

void CAIHeatMapCtrl::TearDown(Partsdeck::IDeviceLine& line, const Held& held) {
    const std::int32_t now = line.LoginHandle();
    if (held.object == 0 || now == 0 || (held.login != 0 && now != held.login)) {
        return;
    }
    std::vector<char> reply(kReplySize, 0);
    Json::Value detach;
    detach["object"] = static_cast<Json::UInt64>(held.object);
    detach["method"] = "videoStatServer.detachHeatMapProc";
    detach["params"]["SID"] = static_cast<Json::UInt64>(held.sid);
    line.DetachTransmitInfo(Foundation::WriteFastJson(detach).c_str(), reply.data(), kReplySize - 1);
    Json::Value destroy;
    destroy["method"] = "videoStatServer.destroy";
    destroy["object"] = static_cast<Json::UInt64>(held.object);
    destroy["params"] = Json::Value();
    std::fill(reply.begin(), reply.end(), '\0');
    line.TransmitInfo(Foundation::WriteFastJson(destroy).c_str(), reply.data(), kReplySize - 1);
}

int CAIHeatMapCtrl::ResultOfError(const Json::Value& reply) {
    const Json::Value& code =
        reply.isObject() && reply["error"].isObject() ? reply["error"]["code"] : Json::Value();
    // Only a code the subtraction can take (asInt64 refuses a larger one by throwing).
    if (!code.isInt64() || code.asInt64() < std::numeric_limits<std::int64_t>::min() + kErrorBase) {
        return -1;
    }
    return static_cast<int>(code.asInt64() - kErrorBase);
}

int CAIHeatMapCtrl::Subscribe(Partsdeck::IDeviceLine& line, Held& held, const Json::Value& condition,
                              std::int64_t proc, const std::shared_ptr<Partsdeck::NotificationRelay>& relay) {
    std::vector<char> reply(kReplySize, 0);
    Json::Value attach;
    attach["object"] = static_cast<Json::UInt64>(held.object);
    attach["method"] = "videoStatServer.attachHeatMapProc";
    attach["params"]["proc"] = static_cast<Json::Int64>(proc);
    const bool attached = line.AttachTransmitInfoRelayed(Foundation::WriteFastJson(attach).c_str(),
                                                         reply.data(), kReplySize - 1, relay);
    Json::Value root;
    const bool parsed = ParseObject(reply.data(), root);
    if (!attached || !parsed) {
        TearDown(line, held);
        return !attached && parsed ? ResultOfError(root) : -1;
    }
    if (root["result"].isBool() && root["result"].asBool() && root["params"].isObject() &&
        root["params"]["SID"].isUInt64()) {
        held.sid = root["params"]["SID"].asUInt64();
    }
    Json::Value request;
    request["object"] = static_cast<Json::UInt64>(held.object);
    request["method"] = "videoStatServer.getHeatMap";
    request["params"]["SID"] = static_cast<Json::UInt64>(held.sid);
    request["params"]["condition"] = condition;
    std::fill(reply.begin(), reply.end(), '\0');
    line.AttachTransmitInfoRelayed(Foundation::WriteFastJson(request).c_str(), reply.data(), kReplySize - 1,
                                   relay);
    Json::Value data;
    int result = -1;
    if (ParseObject(reply.data(), data)) {
        result = data["error"].isObject() && data["error"]["code"].isIntegral() ? ResultOfError(data) : 0;
    }
    if (result != 0) {
        TearDown(line, held);
    }
    return result;
}

namespace {

Json::Value ConditionOf(const std::string& type, const std::string& beginTime, const std::string& endTime,
                        int ptzID) {
    Json::Value condition;
    condition["PlanID"] = ptzID;
    condition["StartTime"] = beginTime;
    condition["EndTime"] = endTime;
    condition["HeatMapType"] = type;
    return condition;
}

}  // namespace

int CAIHeatMapCtrl::Finish(const Held& held, int result,
                           const std::shared_ptr<Partsdeck::NotificationRelay>& relay) {
    // Kept even when cut: a subscription made where the caller waited may still list it.
    relay_ = relay;
    if (result != 0) {
        relay->Cut();
        ReplaceMixer(nullptr);
        return result;
    }
    object_ = held.object;
    sid_ = held.sid;
    login_ = held.login;
    bindings_.RegisterMethod("SaveHeatMap", 0,
                             Foundation::MakeComMethod(this, &CAIHeatMapCtrl::SaveHeatMap, "filePath"));
    return 0;
}

int CAIHeatMapCtrl::CreateAIHeatMap(std::string type, std::string beginTime, std::string endTime, int ptzID,
                                    int channel) {
    node_.store(SelectedWindow());
    TearDownDeviceObject(true);
    // The device logged in last is the heat map's for the object's life.
    deviceId_ = LatestLogin();
    Partsdeck::SetDeviceLine line(devices_.get(), deviceId_);
    Held held = MakeObject(line, channel);
    held.login = 0;  // made on whatever login the device has
    if (held.object == 0) {
        return -1;
    }
    object_ = held.object;
    login_ = 0;
    if (const int refused = PrepareMixer(type); refused != 0) {
        return refused;
    }
    object_ = 0;  // the subscription's end decides whether it is held
    auto relay = std::make_shared<Partsdeck::NotificationRelay>(handler_);
    const std::int64_t proc = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(this));
    const int result = Subscribe(line, held, ConditionOf(type, beginTime, endTime, ptzID), proc, relay);
    return Finish(held, result, relay);
}

// The object, then the subscription, on the device's worker; the mixer is made between them on the
// component thread, as the waiting road makes it.
void CAIHeatMapCtrl::CreateAIHeatMapLater(std::string type, std::string beginTime, std::string endTime,
                                          int ptzID, int channel, int id) {
    node_.store(SelectedWindow());
    TearDownDeviceObject(false);
    deviceId_ = LatestLogin();
    const int device = deviceId_;
    const std::uint64_t generation = ++generation_;
    pending_ = true;
    auto run = [channel](Partsdeck::IDeviceLine& line) { return MakeObject(line, channel); };
    auto done = [this, generation, device, type, id,
                 condition = ConditionOf(type, beginTime, endTime, ptzID)](Held held, bool loginHeld) {
        OnObjectMade(generation, device, type, condition, id, held, loginHeld);
    };
    if (!Partsdeck::PostDeviceCall(devices_, device, alive_, std::move(run), std::move(done))) {
        pending_ = false;
        Foundation::SendLaterAnswer(&context_, id, -1);
    }
}

void CAIHeatMapCtrl::OnObjectMade(std::uint64_t generation, int device, const std::string& type,
                                  const Json::Value& condition, int id, Held held, bool loginHeld) {
    if (generation != generation_ || !loginHeld || held.object == 0) {
        // A teardown, a drop or a later request came meanwhile, or the login ended: what was made goes.
        if (generation == generation_) {
            pending_ = false;
        }
        if (loginHeld) {
            LetGoOf(device, held);
        }
        Foundation::SendLaterAnswer(&context_, id, -1);
        return;
    }
    if (const int refused = PrepareMixer(type); refused != 0) {
        pending_ = false;
        object_ = held.object;
        login_ = held.login;
        Foundation::SendLaterAnswer(&context_, id, refused);
        return;
    }
    auto relay = std::make_shared<Partsdeck::NotificationRelay>(handler_);
    const std::int64_t proc = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(this));
    auto run = [held, condition, proc, relay](Partsdeck::IDeviceLine& line) mutable {
        const int result = Subscribe(line, held, condition, proc, relay);
        return std::make_pair(held, result);
    };
    auto done = [this, generation, device, id, relay](std::pair<Held, int> subscribed, bool loginHeld) {
        OnSubscribed(generation, device, id, relay, subscribed.first, subscribed.second, loginHeld);
    };
    if (!Partsdeck::PostDeviceCall(devices_, device, alive_, std::move(run), std::move(done))) {
        pending_ = false;
        ReplaceMixer(nullptr);
        Foundation::SendLaterAnswer(&context_, id, -1);
    }
}

void CAIHeatMapCtrl::OnSubscribed(std::uint64_t generation, int device, int id,
                                  const std::shared_ptr<Partsdeck::NotificationRelay>& relay, Held held,
                                  int result, bool loginHeld) {
    const bool current = generation == generation_;
    if (current) {
        pending_ = false;
    }
    if (!current || !loginHeld) {
        relay->Cut();
        if (result == 0 && loginHeld) {
            LetGoOf(device, held);
        }
        if (current || !pending_) {
            ReplaceMixer(nullptr);  // made for this request; a later one still waiting makes its own
        }
        Foundation::SendLaterAnswer(&context_, id, -1);
        return;
    }
    Foundation::SendLaterAnswer(&context_, id, Finish(held, result, relay));
}

void CAIHeatMapCtrl::OnHeatMapData(const char* text, const char* buffer, int length) {
    Json::Value root;
    if (!ParseObject(text, root)) {
        ReplaceMixer(nullptr);
        return;
    }
    std::shared_ptr<CPicMixProcess> current;
    {
        std::lock_guard<std::mutex> lock(mixerMutex_);
        if (!mixer_) {
            const Json::Value& kind = root["params"].isObject() ? root["params"]["HeatMapType"] : Json::Value();
            mixer_ = MakeMixer(kind.isString() ? kind.asString() : "");
            if (mixer_) {
                int lo = min_;
                int hi = max_;
                mixer_->SetValueRange(&lo, &hi);
            }
        }
        current = mixer_;
    }
    if (current) {
        current->process(reinterpret_cast<const unsigned char*>(buffer), length);
    }
}

bool CAIHeatMapCtrl::SetAIHeatMapParam(std::string param) {
    Json::Value root;
    if (!ParseObject(param.c_str(), root)) {
        return false;
    }
    int lo = min_;
    int hi = max_;
    // Any pair of ints is a range: the legend shows one label when they are equal and none when
    // the maximum is below the minimum, and the mixer saturates every cell without a positive
    // maximum. A value that is no int is refused.
    if (root.isMember("min")) {
        if (!root["min"].isInt()) {
            return false;
        }
        lo = root["min"].asInt();
    }
    if (root.isMember("max")) {
        if (!root["max"].isInt()) {
            return false;
        }
        hi = root["max"].asInt();
    }
    min_ = lo;
    max_ = hi;
    if (std::shared_ptr<CPicMixProcess> current = mixer()) {
        current->SetValueRange(&lo, &hi);
    }
    return true;
}

bool CAIHeatMapCtrl::SaveHeatMap(const Foundation::WritePath& filePath) {
    if (!filePath) {
        return false;
    }
    std::shared_ptr<CPicMixProcess> current = mixer();
    return current && current->SaveToFile(filePath.c_str());
}

}  // namespace Avcore
