/*
 * Asks a device for one raw thermal frame, checks the size it reports and saves the frame as a
 * grey bitmap. The work has two halves: FetchFrame talks to the device and WriteFrame turns what
 * came back into a file, with Frame carrying the reply text and bytes between them. Fetch runs
 * both halves in a row, while FetchLater hands the first to PostDeviceCall and the second as its
 * completion.
 */
#include "media/overlays/CPictureFromNUC.h"

#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/SetDeviceLine.h"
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
    // A reply without "result" passes, but one whose "result" is anything other than the boolean
    // true is refused, so a number 1 fails here.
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
    // A missing or non-integer size leaves the argument as it was, and the function still returns
    // true. FetchLater starts from zeros, so WriteFrame then refuses the frame.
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

CPictureFromNUC::Frame CPictureFromNUC::FetchFrame(Partsdeck::IDeviceLine& line, int channel) {
    Frame frame;
    std::vector<char> received(kReceiveSize, 0);
    std::vector<char> reply(kReplySize, 0);
    Json::Value request;
    request["method"] = "ThermographyNuc.getRawData";
    request["params"]["channel"] = channel;
    request["params"]["type"] = 1;
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary binary{received.data(), kReceiveSize};
    if (!line.TransmitInfoEx(Foundation::WriteFastJson(request).c_str(), reply.data(), kReplySize - 1,
                             nullptr, 0, &binary, kTimeoutMs)) {
        return frame;
    }
    // The call was told of one byte less than the buffer holds, so this terminator overwrites no
    // reply text and the buffer can be read as a C string.
    reply.back() = '\0';
    frame.answered = true;
    frame.reply = reply.data();
    // The size goes in as the buffer's capacity and is read back as the count received. Clamping
    // it to 0..kReceiveSize keeps the resize within the buffer; -1, for example, gives an empty
    // frame.
    const int64_t got = binary.size < 0 ? 0 : std::min<int64_t>(binary.size, kReceiveSize);
    received.resize(static_cast<size_t>(got));
    frame.bytes = std::move(received);
    return frame;
}

bool CPictureFromNUC::WriteFrame(const Frame& frame, const char* path, int& width, int& height) {
    // The reply is parsed first because it fills the sizes tested after it. With both sides at
    // most 8192, three bytes per pixel come to at most 201326592, which fits the int passed to
    // ConvertToBmpFile.
    if (!frame.answered || !ReadFrameSize(frame.reply.c_str(), width, height) || width <= 0 || height <= 0 ||
        width > kMaxSide || height > kMaxSide) {
        return false;
    }
    // The device's sizes are checked against what it really sent before anything is copied.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (pixels > static_cast<int64_t>(frame.bytes.size())) {
        return false;
    }
    // The frame fills the first third as brightness and the other two thirds stay at 128, which
    // adds no colour. A 256 x 192 frame copies 49152 bytes into a buffer of 147456.
    std::vector<char> grey(static_cast<size_t>(pixels * 3), static_cast<char>(128));
    std::memcpy(grey.data(), frame.bytes.data(), static_cast<size_t>(pixels));
    return PlayLibraryOps::ConvertToBmpFile(&context_, grey.data(), static_cast<int>(grey.size()), width,
                                            height, path) != 0;
}

bool CPictureFromNUC::Fetch(const char* path, int& width, int& height) {
    if (loginHandle_ == 0 || !devices_ || devices_->TransmitInfoExOf.empty() || path == nullptr) {
        return false;
    }
    Partsdeck::SetDeviceLine line(devices_.get(), loginHandle_);
    return WriteFrame(FetchFrame(line, channel_), path, width, height);
}

// The frame comes from the device's worker; the bitmap is written here once it is back, from a login
// that held meanwhile.
void CPictureFromNUC::FetchLater(const char* path, const Partsdeck::DeviceCallAlive& alive, Fetched done) {
    if (loginHandle_ == 0 || path == nullptr) {
        done(false, 0, 0);
        return;
    }
    // Captures the channel by value and not this, because the lambda may run on the device's
    // worker.
    auto run = [channel = channel_](Partsdeck::IDeviceLine& line) { return FetchFrame(line, channel); };
    // The path is copied since the caller's pointer need not outlive this call. The lambda also
    // uses this, so the object must still exist when it runs.
    auto written = [this, target = std::string(path), done](const Frame& frame, bool loginHeld) {
        int width = 0;
        int height = 0;
        const bool fetched = loginHeld && WriteFrame(frame, target.c_str(), width, height);
        done(fetched, width, height);
    };
    // A refused post is answered here with false, which is why the completion above took a copy of
    // done.
    if (!Partsdeck::PostDeviceCall(devices_, loginHandle_, alive, std::move(run), std::move(written))) {
        done(false, 0, 0);
    }
}

}  // namespace Avcore
