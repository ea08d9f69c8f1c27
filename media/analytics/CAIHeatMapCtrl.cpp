#include "media/analytics/CAIHeatMapCtrl.h"

#include <limits>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/analytics/CPicMixFactory.h"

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
    // Page method "CreateAIHeatMap": asks the device for the AI heat map of type ("HeatMapType") from beginTime to endTime for the preset ptzID of channel and lays it over the selected window's video (then "SaveHeatMap" {filePath} is offered); 0 when asked, else a negative code.
    bindings_.RegisterMethod("CreateAIHeatMap", 0,
                             Foundation::MakeComMethod(this, &C::CreateAIHeatMap, "type", "beginTime", "endTime",
                                                       "ptzID", "channel"));
    // Page method "SetAIHeatMapParam": the value range the AI heat map's colours span, from {"min", "max"} (ints, either may be left out); false for text that is not JSON or a value that is no int.
    bindings_.RegisterMethod("SetAIHeatMapParam", 0, Foundation::MakeComMethod(this, &C::SetAIHeatMapParam, "param"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
}

CAIHeatMapCtrl::~CAIHeatMapCtrl() {
    bindings_.Release();
    // The device client must not call a controller that is gone. After the exit signal there is
    // nothing left to tear down (and the device client may be gone already).
    TearDownDeviceObject();
    ReplaceMixer(nullptr);
}

// The device object goes while the device client still runs: at exit the device manager's set
// may be freed before this controller.
void CAIHeatMapCtrl::OnLocalFuncExit() {
    TearDownDeviceObject();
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

// The heat map's device object goes while its login still answers.
void CAIHeatMapCtrl::OnPreLogout(unsigned int deviceID) {
    if (static_cast<int>(deviceID) == deviceId_) {
        TearDownDeviceObject();
    }
}

// The dropped connection ended the device's subscription and object: nothing is left to tear down.
void CAIHeatMapCtrl::OnConnectionLost(unsigned int deviceID) {
    if (static_cast<int>(deviceID) == deviceId_) {
        object_ = 0;
        sid_ = 0;
    }
}

int CAIHeatMapCtrl::LatestLogin() const {
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty() ? deviceManager_->GetLastLoginResult()
                                                                         : 0;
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

void CAIHeatMapCtrl::TearDownDeviceObject() {
    if (object_ == 0) {
        return;
    }
    std::vector<char> reply(kReplySize, 0);
    if (devices_ && !devices_->DetachTransmitInfoOf.empty()) {
        Json::Value detach;
        detach["object"] = static_cast<Json::UInt64>(object_);
        detach["method"] = "videoStatServer.detachHeatMapProc";
        detach["params"]["SID"] = static_cast<Json::UInt64>(sid_);
        devices_->DetachTransmitInfoOf(deviceId_, Foundation::WriteFastJson(detach).c_str(), reply.data(),
                                       kReplySize - 1, kWaitMs);
    }
    if (devices_ && !devices_->TransmitInfoOf.empty()) {
        Json::Value destroy;
        destroy["method"] = "videoStatServer.destroy";
        destroy["object"] = static_cast<Json::UInt64>(object_);
        destroy["params"] = Json::Value();
        devices_->TransmitInfoOf(deviceId_, Foundation::WriteFastJson(destroy).c_str(), reply.data(),
                                 kReplySize - 1, kWaitMs);
    }
    object_ = 0;
    sid_ = 0;
}

int CAIHeatMapCtrl::ResultOfError(const Json::Value& reply) {
    const Json::Value& code = reply.isObject() && reply["error"].isObject() ? reply["error"]["code"] : Json::Value();
    // Only a code the subtraction can take (asInt64 refuses a larger one by throwing).
    if (!code.isInt64() || code.asInt64() < std::numeric_limits<std::int64_t>::min() + kErrorBase) {
        return -1;
    }
    return static_cast<int>(code.asInt64() - kErrorBase);
}

int CAIHeatMapCtrl::Subscribe(const Json::Value& condition) {
    if (!devices_ || devices_->AttachTransmitInfoOf.empty()) {
        return -1;
    }
    std::vector<char> reply(kReplySize, 0);
    Json::Value attach;
    attach["object"] = static_cast<Json::UInt64>(object_);
    attach["method"] = "videoStatServer.attachHeatMapProc";
    attach["params"]["proc"] = static_cast<Json::Int64>(reinterpret_cast<std::intptr_t>(this));
    const bool attached = devices_->AttachTransmitInfoOf(deviceId_, Foundation::WriteFastJson(attach).c_str(),
                                                         reply.data(), kReplySize - 1, &handler_, kWaitMs);
    Json::Value root;
    const bool parsed = ParseObject(reply.data(), root);
    if (!attached) {
        return parsed ? ResultOfError(root) : -1;
    }
    if (!parsed) {
        return -1;
    }
    if (root["result"].isBool() && root["result"].asBool() && root["params"].isObject() &&
        root["params"]["SID"].isUInt64()) {
        sid_ = root["params"]["SID"].asUInt64();
    }
    Json::Value request;
    request["object"] = static_cast<Json::UInt64>(object_);
    request["method"] = "videoStatServer.getHeatMap";
    request["params"]["SID"] = static_cast<Json::UInt64>(sid_);
    request["params"]["condition"] = condition;
    std::fill(reply.begin(), reply.end(), '\0');
    devices_->AttachTransmitInfoOf(deviceId_, Foundation::WriteFastJson(request).c_str(), reply.data(),
                                   kReplySize - 1, &handler_, kWaitMs);
    Json::Value answer;
    if (!ParseObject(reply.data(), answer)) {
        return -1;
    }
    return answer["error"].isObject() && answer["error"]["code"].isIntegral() ? ResultOfError(answer) : 0;
}

int CAIHeatMapCtrl::CreateAIHeatMap(std::string type, std::string beginTime, std::string endTime, int ptzID,
                                    int channel) {
    node_.store(display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0);
    TearDownDeviceObject();
    // The device logged in last is the heat map's for the object's life.
    deviceId_ = LatestLogin();
    if (devices_ && !devices_->TransmitInfoOf.empty()) {
        Json::Value create;
        create["method"] = "videoStatServer.factory.instance";
        create["params"]["channel"] = channel;
        std::vector<char> reply(kReplySize, 0);
        Json::Value root;
        if (devices_->TransmitInfoOf(deviceId_, Foundation::WriteFastJson(create).c_str(), reply.data(),
                                     kReplySize - 1, kWaitMs) &&
            ParseObject(reply.data(), root) && root["result"].isUInt64()) {
            object_ = root["result"].asUInt64();
        }
    }
    if (object_ == 0) {
        return -1;
    }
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
    Json::Value condition;
    condition["PlanID"] = ptzID;
    condition["StartTime"] = beginTime;
    condition["EndTime"] = endTime;
    condition["HeatMapType"] = type;
    const int result = Subscribe(condition);
    if (result != 0) {
        ReplaceMixer(nullptr);
        TearDownDeviceObject();
    } else {
        bindings_.RegisterMethod("SaveHeatMap", 0,
                                 Foundation::MakeComMethod(this, &CAIHeatMapCtrl::SaveHeatMap, "filePath"));
    }
    return result;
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
