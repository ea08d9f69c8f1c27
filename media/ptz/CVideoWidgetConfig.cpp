#include "media/ptz/CVideoWidgetConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/ptz/CallStringDelegate.h"
#include "media/ptz/DeviceWebText.h"

namespace Avcore {
namespace {

constexpr int kCodeChallenge = 4;
constexpr const char* kUserAgentLine = "User-Agent: RIRODOZ 1.0\r\n";

// The text of a challenge field: from 7 characters past the first occurrence of the name (past
// `name="`) up to the next double quote, or to the end without one; "" when the name is absent.
std::string ChallengeValue(const std::string& challenge, const char* name) {
    const size_t at = challenge.find(name);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + 7;
    if (start >= challenge.size()) {
        return "";
    }
    const size_t end = challenge.find('"', start);
    return challenge.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool FitsQuotes(const std::string& value) {
    return value.find('"') == std::string::npos && !HasLineBreak(value);
}

// Appends the separators a custom title lacks; false when it holds more than four.
bool CompleteTitleSeparators(const std::string& title, std::string& separators) {
    const int found = static_cast<int>(std::count(title.begin(), title.end(), '|'));
    if (found > CVideoWidgetConfig::kTitleSeparators) {
        return false;
    }
    separators.assign(static_cast<size_t>(CVideoWidgetConfig::kTitleSeparators - found), '|');
    return true;
}

// printf into a string; false when the text would not fit `limit` bytes with its terminator.
template <class... Args>
bool FormatBounded(std::string& out, size_t limit, const char* format, Args... args) {
    std::string text(limit, '\0');
    const int written = std::snprintf(text.data(), limit, format, args...);
    if (written < 0 || static_cast<size_t>(written) >= limit) {
        return false;
    }
    text.resize(static_cast<size_t>(written));
    out = std::move(text);
    return true;
}

}  // namespace

CVideoWidgetConfig::CVideoWidgetConfig(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    RegisterMethods();
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CVideoWidgetConfig::OnImplComLoaded));
}

CVideoWidgetConfig::~CVideoWidgetConfig() {
    bindings_.Release();
    // No callback reaches this object once its client is closed.
    CloseClient();
    alive_->store(false);
}

void CVideoWidgetConfig::RegisterMethods() {
    connectedCallback_.bind(this, &CVideoWidgetConfig::OnConnected);
    using C = CVideoWidgetConfig;
    using Foundation::kIdInParamsLevel;
    using Foundation::MakeComMethod;
    // Page method "SetTimeTitle" (channel, flag, fontType, fontSize, left, top, color, id): as below,
    // answered later, once the device's HTTP connection is up or failed.
    bindings_.RegisterMethod("SetTimeTitle", kIdInParamsLevel,
                             MakeComMethod(this, &C::SetTimeTitleLater, "channel", "flag", "fontType",
                                           "fontSize", "left", "top", "color", "id"));
    // Page method "SetSystemTime" (year, month, day, hour, minut, second, id): as below, answered later, once
    // the device answered (false also when the device logs out or drops meanwhile).
    bindings_.RegisterMethod(
        "SetSystemTime", kIdInParamsLevel,
        MakeComMethod(this, &C::SetSystemTimeLater, "year", "month", "day", "hour", "minut", "second", "id"));
    // Page method "SetOSDTitle" (channel, flag, title, fontType, fontSize, left, top, color, id): as below,
    // answered later, once the device's HTTP connection is up or failed.
    bindings_.RegisterMethod("SetOSDTitle", kIdInParamsLevel,
                             MakeComMethod(this, &C::SetOSDTitleLater, "channel", "flag", "title", "fontType",
                                           "fontSize", "left", "top", "color", "id"));
    // Page method "SetTimeTitle": the device's time title shown on its video (flag) or not, at (left, top);
    // true when the request was sent.
    bindings_.RegisterMethod("SetTimeTitle", 0,
                             MakeComMethod(this, &C::SetTimeTitle, "channel", "flag", "fontType", "fontSize",
                                           "left", "top", "color"));
    // Page method "SetSystemTime": sets the last login's device clock; true when the device says it took the
    // time.
    bindings_.RegisterMethod(
        "SetSystemTime", 0,
        MakeComMethod(this, &C::SetSystemTime, "year", "month", "day", "hour", "minut", "second"));
    // Page method "SetOSDTitle": the device's custom title text shown on its video (flag) or not, at (left,
    // top); false for a title with a line break; true when the request was sent.
    bindings_.RegisterMethod("SetOSDTitle", 0,
                             MakeComMethod(this, &C::SetOSDTitle, "channel", "flag", "title", "fontType",
                                           "fontSize", "left", "top", "color"));
}

void CVideoWidgetConfig::OnImplComLoaded() {
    // A title request ends with its device's login; it sends no event.
    for (const char* signal : {"RemoteDevicePreLogoutSignal", "RemoteDeviceDisconnectSignal"}) {
        bindings_.Connect(signal,
                          fastdelegate::FastDelegate1<unsigned int>(this, &CVideoWidgetConfig::OnDeviceGone));
    }
    digest_ = Foundation::QueryInterfaceSetOf<Partsdeck::IEncryptionAlgorithmSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    clientFactory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpClientFactorySet>(&context_, "");
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
}

void CVideoWidgetConfig::OnDeviceGone(unsigned int deviceID) {
    EndClocksOf(static_cast<int>(deviceID));
    if (client_ != nullptr && device_ == static_cast<int>(deviceID)) {
        ++request_;
        CloseClient();
    }
}

void CVideoWidgetConfig::EndClocksOf(int deviceID) {
    for (auto it = clocks_.begin(); it != clocks_.end();) {
        if (it->second != deviceID) {
            ++it;
            continue;
        }
        Foundation::SendLaterAnswer(&context_, it->first, false);
        it = clocks_.erase(it);
    }
}

int CVideoWidgetConfig::LastLogin() const {
    return deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
}

void CVideoWidgetConfig::CloseClient() {
    if (client_ == nullptr) {
        return;
    }
    // close() waits for a callback in flight, not for a connect; none runs afterwards, and the
    // client frees itself.
    client_->close();
    client_ = nullptr;
    later_.Answer(false);
    std::memset(requestBuffer_, 0, sizeof(requestBuffer_));
    requestLength_ = 0;
}

// Page methods.

bool CVideoWidgetConfig::SetTimeTitle(int /*channel*/, int flag, int /*fontType*/, int /*fontSize*/, int left,
                                      int top, const char* /*color*/) {
    CloseClient();
    std::string path;
    if (!FormatBounded(path, kBufferSize, "dev-api/configManager/setConfig&%s&%s=%d&%s=%d",
                       flag != 0 ? "VideoWidget[0].TimeTitle.EncodeBlend=true"
                                 : "VideoWidget[0].TimeTitle.EncodeBlend=false",
                       "VideoWidget[0].TimeTitle.Rect[0]", left, "VideoWidget[0].TimeTitle.Rect[1]", top)) {
        return false;
    }
    return StartRequest(path);
}

bool CVideoWidgetConfig::SetOSDTitle(int /*channel*/, int flag, const char* title, int /*fontType*/,
                                     int /*fontSize*/, int left, int top, const char* /*color*/) {
    CloseClient();
    const std::string text = title != nullptr ? title : "";
    if (HasLineBreak(text)) {
        Foundation::WriteLogLevel3("Avcore", "a title with a line break is refused", __FILE__, __LINE__,
                                   "Avcore::CVideoWidgetConfig::SetOSDTitle");
        return false;
    }
    std::string separators;
    if (!CompleteTitleSeparators(text, separators)) {
        return false;
    }
    std::string path;
    if (!FormatBounded(
            path, kBufferSize,
            "dev-api/configManager/setConfig&%s&VideoWidget[0].CustomTitle[1].Text=%s%s&%s=%d&%s=%d",
            flag != 0 ? "VideoWidget[0].CustomTitle[1].EncodeBlend=true&"
                        "VideoWidget[0].CustomTitle[1].PreviewBlend=true"
                      : "VideoWidget[0].CustomTitle[1].EncodeBlend=false&"
                        "VideoWidget[0].CustomTitle[1].PreviewBlend=false",
            EncodeTitleText(text).c_str(), separators.c_str(), "VideoWidget[0].CustomTitle[1].Rect[0]", left,
            "VideoWidget[0].CustomTitle[1].Rect[1]", top)) {
        return false;
    }
    return StartRequest(path);
}

void CVideoWidgetConfig::SetTimeTitleLater(int channel, int flag, int fontType, int fontSize, int left,
                                           int top, const char* color, int id) {
    later_.Run(id, [&] { return SetTimeTitle(channel, flag, fontType, fontSize, left, top, color); });
}

void CVideoWidgetConfig::SetOSDTitleLater(int channel, int flag, const char* title, int fontType,
                                          int fontSize, int left, int top, const char* color, int id) {
    later_.Run(id, [&] { return SetOSDTitle(channel, flag, title, fontType, fontSize, left, top, color); });
}

bool CVideoWidgetConfig::ClockRequest(int year, int month, int day, int hour, int minute, int second,
                                      std::string& request) {
    return FormatBounded(
        request, kBufferSize,
        R"({"method":"global.setCurrentTime","params":{"time":"%04d-%02d-%02d %02d:%02d:%02d",)"
        R"("tolerance":5}})",
        year, month, day, hour, minute, second);
}

// True only when the device says it took the time.
bool CVideoWidgetConfig::SetClock(Partsdeck::IDeviceLine& line, const std::string& request) {
    std::vector<char> reply(kBufferSize, 0);
    if (!line.TransmitInfo(request.c_str(), reply.data(), kBufferSize - 1)) {
        return false;
    }
    Json::Value answer;
    return Foundation::ParseJson(reply.data(), answer) && answer.isObject() && answer["result"].isBool() &&
           answer["result"].asBool();
}

bool CVideoWidgetConfig::SetSystemTime(int year, int month, int day, int hour, int minute, int second) {
    CloseClient();
    std::string request;
    const int device = LastLogin();
    if (!ClockRequest(year, month, day, hour, minute, second, request) || device == 0 || !remoteDevice_) {
        return false;
    }
    Partsdeck::SetDeviceLine line(remoteDevice_.get(), device);
    return SetClock(line, request);
}

void CVideoWidgetConfig::SetSystemTimeLater(int year, int month, int day, int hour, int minute, int second,
                                            int id) {
    CloseClient();
    std::string request;
    const int device = LastLogin();
    if (!ClockRequest(year, month, day, hour, minute, second, request) || device == 0) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    if (clocks_.count(id) != 0) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    auto run = [request](Partsdeck::IDeviceLine& line) { return SetClock(line, request); };
    // A logout or a drop of the device answered the call already.
    auto done = [this, id](bool took, bool loginHeld) {
        if (clocks_.erase(id) != 0) {
            Foundation::SendLaterAnswer(&context_, id, took && loginHeld);
        }
    };
    clocks_[id] = device;
    if (!Partsdeck::PostDeviceCall(remoteDevice_, device, alive_, std::move(run), std::move(done))) {
        clocks_.erase(id);
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

// The HTTP request.

bool CVideoWidgetConfig::StartRequest(const std::string& path) {
    CloseClient();
    ++request_;
    const int device = LastLogin();
    if (device == 0 || !clientFactory_ || clientFactory_->createHttpClient.empty()) {
        return false;
    }
    client_ = clientFactory_->createHttpClient(Partsdeck::IHttpClient::Tcp);
    if (client_ == nullptr) {
        return false;
    }
    device_ = device;
    path_ = path;
    answerChallenge_ = false;
    challenge_.clear();
    user_ = CallStringDelegate(deviceMgr_->GetUserName, device);
    password_ = CallStringDelegate(deviceMgr_->GetPassword, device);
    const char* host = deviceMgr_->GetDeviceAddress.empty() ? nullptr : deviceMgr_->GetDeviceAddress(device);
    host_ = host != nullptr ? host : "";
    if (host_.empty() || HasLineBreak(host_) || !FitsRequestBuffer()) {
        CloseClient();
        return false;
    }
    // The client answers a challenge itself with these credentials.
    client_->setRequest(user_.c_str(), password_.c_str(), path_.c_str(), host_.c_str());
    if (!AttachCallbacks() || !Connect(false)) {
        CloseClient();
        return false;
    }
    return true;
}

// A caller that waits (the page host, the older interface) waits for the connect; a later page call
// and the Digest retry connect off the component thread.
bool CVideoWidgetConfig::Connect(bool retry) {
    return later_.Connect(*client_, host_.c_str(), kDevicePort, retry, &connectedCallback_);
}

void CVideoWidgetConfig::OnConnected(bool connected) {
    const unsigned request = request_;
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, request, connected] {
        if (request != request_) {
            return;
        }
        if (connected) {
            later_.Answer(true);
            return;
        }
        CloseClient();
    });
}

bool CVideoWidgetConfig::AttachCallbacks() {
    const Partsdeck::IHttpClient::PrepareCallback build(this, &CVideoWidgetConfig::BuildRequest);
    const Partsdeck::IHttpClient::SourceCallback read(this, &CVideoWidgetConfig::ReadRequestBytes);
    const Partsdeck::IHttpClient::SinkCallback sink(this, &CVideoWidgetConfig::OnReplyData);
    const Partsdeck::IHttpClient::ResultCallback result(this, &CVideoWidgetConfig::OnRequestResult);
    return client_->setSendCallback(&build, &read) && client_->setRecvCallback(&sink, &result);
}

bool CVideoWidgetConfig::FitsRequestBuffer() const {
    std::string request;
    return FormatBounded(request, kBufferSize,
                         "GET /%s HTTP/1.0\r\nHost: %s\r\nConnection: Keep-Alive\r\n%s\r\n", path_.c_str(),
                         host_.c_str(), kUserAgentLine);
}

void CVideoWidgetConfig::RetryWithDigest(unsigned request) {
    if (request != request_ || !answerChallenge_) {
        return;  // a later page call took over
    }
    CloseClient();
    if (!clientFactory_ || clientFactory_->createHttpClient.empty()) {
        return;
    }
    client_ = clientFactory_->createHttpClient(Partsdeck::IHttpClient::Tcp);
    if (client_ == nullptr) {
        return;
    }
    if (!AttachCallbacks() || !Connect(true)) {
        CloseClient();
    }
}

// HTTP client callbacks.

int CVideoWidgetConfig::BuildRequest() {
    std::memset(requestBuffer_, 0, sizeof(requestBuffer_));
    requestLength_ = 0;
    if (answerChallenge_) {
        return BuildDigestRequest();
    }
    std::string request;
    if (!FormatBounded(request, kBufferSize,
                       "GET /%s HTTP/1.0\r\nHost: %s\r\nConnection: Keep-Alive\r\n%s\r\n", path_.c_str(),
                       host_.c_str(), kUserAgentLine)) {
        return -1;
    }
    std::memcpy(requestBuffer_, request.data(), request.size());
    requestLength_ = static_cast<int>(request.size());
    return requestLength_;
}

int CVideoWidgetConfig::BuildDigestRequest() {
    const std::string realm = ChallengeValue(challenge_, "realm");
    const std::string nonce = ChallengeValue(challenge_, "nonce");
    const std::string cnonce = MakeClientNonce();
    if (cnonce.empty() || !FitsQuotes(user_) || !FitsQuotes(realm) || !FitsQuotes(nonce)) {
        return -1;
    }
    std::string response;
    if (digest_ && !digest_->calcDigestResponse.empty()) {
        const char* computed = digest_->calcDigestResponse(user_.c_str(), password_.c_str(), path_.c_str(),
                                                           realm.c_str(), nonce.c_str(), cnonce.c_str());
        response = computed != nullptr ? computed : "";
    }
    std::string request;
    if (!FormatBounded(
            request, kBufferSize,
            "GET /%s HTTP/1.0\r\nHost: %s\r\nAuthorization: Digest username=\"%s\", realm=\"%s\", "
            "nonce=\"%s\", uri=\"%s\", response=\"%s\", qop=auth, nc=00000001, cnonce=\"%s\"\r\n%s\r\n",
            path_.c_str(), host_.c_str(), user_.c_str(), realm.c_str(), nonce.c_str(), path_.c_str(),
            response.c_str(), cnonce.c_str(), kUserAgentLine)) {
        return -1;
    }
    std::memcpy(requestBuffer_, request.data(), request.size());
    requestLength_ = static_cast<int>(request.size());
    return requestLength_;
}

int CVideoWidgetConfig::ReadRequestBytes(int offset, char* buffer, int size) {
    if (offset < 0 || offset >= requestLength_ || buffer == nullptr || size <= 0) {
        return 0;
    }
    const int count = std::min(size, requestLength_ - offset);
    std::memcpy(buffer, requestBuffer_ + offset, static_cast<size_t>(count));
    return count;
}

int CVideoWidgetConfig::OnReplyData(const char* /*data*/, int /*length*/) {
    return 0;
}

void CVideoWidgetConfig::OnRequestResult(int /*progress*/, int code, const char* text) {
    // One Digest answer per page call: a device that refuses the credentials is not asked again.
    if (code != kCodeChallenge || answerChallenge_) {
        return;
    }
    challenge_ = text != nullptr ? text : "";
    answerChallenge_ = true;
    const unsigned request = request_;
    PostWhileAlive(context_.RunTask, alive_, [this, request] { RetryWithDigest(request); });
}

}  // namespace Avcore
