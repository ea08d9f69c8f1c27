#include "media/overlays/CPictureFromNUC.h"

#include <json/json.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/overlays/PlayLibraryOps.h"

namespace Avcore {

namespace {

constexpr int kTimeoutMs = 20000;

// Width and height from the reply's params.dataInfo; false unless the reply parses and its
// "result", when present, is true.
bool ReadFrameSize(const char* reply, int& width, int& height) {
    Json::Value value;
    if (!Foundation::ParseJson(reply, value) || !value.isObject()) {
        return false;
    }
    if (value.isMember("result") && !(value["result"].isBool() && value["result"].asBool())) {
        return false;
    }
    // A params or dataInfo that is no object gives no size (never a member read of a non-object).
    const Json::Value& params = value["params"];
    if (!params.isNull() && !params.isObject()) {
        return false;
    }
    const Json::Value& info = params["dataInfo"];
    if (!info.isNull() && !info.isObject()) {
        return false;
    }
    if (info["Width"].isInt()) {
        width = info["Width"].asInt();
    }
    if (info["Height"].isInt()) {
        height = info["Height"].asInt();
    }
    return true;
}

}  // namespace

CPictureFromNUC::CPictureFromNUC(const ComponentContext* context, int nodeIndex, int loginHandle, int channel)
    : nodeIndex_(nodeIndex), loginHandle_(loginHandle), channel_(channel) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
}

bool CPictureFromNUC::Fetch(const char* path, int& width, int& height) {
    if (loginHandle_ == 0 || !devices_ || devices_->TransmitInfoExOf.empty() || path == nullptr) {
        return false;
    }
    std::vector<char> received(kReceiveSize, 0);
    std::vector<char> reply(kReplySize, 0);
    Json::Value request;
    request["method"] = "ThermographyNuc.getRawData";
    request["params"]["channel"] = channel_;
    request["params"]["type"] = 1;
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary binary{received.data(), kReceiveSize};
    if (!devices_->TransmitInfoExOf(loginHandle_, Foundation::WriteFastJson(request).c_str(), reply.data(),
                                    kReplySize - 1, nullptr, 0, &binary, kTimeoutMs)) {
        return false;
    }
    reply.back() = '\0';
    if (!ReadFrameSize(reply.data(), width, height) || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide) {
        return false;
    }
    // The device's sizes are checked against what it really sent before anything is copied.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int64_t got = binary.size < 0 ? 0 : std::min<int64_t>(binary.size, kReceiveSize);
    if (pixels > got) {
        return false;
    }
    std::vector<char> frame(static_cast<size_t>(pixels * 3), static_cast<char>(128));
    std::memcpy(frame.data(), received.data(), static_cast<size_t>(pixels));
    return PlayLibraryOps::ConvertToBmpFile(&context_, frame.data(), static_cast<int>(frame.size()), width, height,
                                            path) != 0;
}

}  // namespace Avcore
