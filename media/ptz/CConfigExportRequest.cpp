#include "media/ptz/CConfigExportRequest.h"

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "media/core/UrlConverter.h"
#include "media/core/UrlConverterTable.h"
#include "media/ptz/CallStringDelegate.h"
#include "media/ptz/DeviceWebText.h"

namespace Avcore {
namespace {

constexpr int kCodeOk = 0;
constexpr int kCodeConnectFailed = 1;
constexpr int kCodeRedirect = 5;
constexpr int kCodeException = 1;
// Page event "ConfigFileExported" {success, code, error}: the configuration export ended (code and error text
// when it failed).
constexpr const char* kEventName = "ConfigFileExported";
// The content type of the configuration backup, as the device writes it.
constexpr const char* kBinaryType = "content-type: application/binarytet-stream";

void LogRefusal(const char* text) {
    Foundation::WriteLogLevel3("Avcore", text, __FILE__, __LINE__, "Avcore::CConfigExportRequest");
}

}  // namespace

CConfigExportRequest::CConfigExportRequest(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    RegisterMethods();
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("localFuncOPExitSignal", Handler(this, &CConfigExportRequest::OnLocalFuncExit));
    bindings_.Connect("ImplComLoaded", Handler(this, &CConfigExportRequest::OnImplComLoaded));
    connectedCallback_.bind(this, &CConfigExportRequest::OnConnected);
}

CConfigExportRequest::~CConfigExportRequest() {
    bindings_.Release();
    later_.Forget();
    CloseExport();
    alive_->store(false);
}

void CConfigExportRequest::RegisterMethods() {
    using C = CConfigExportRequest;
    using Foundation::kIdInParamsLevel;
    using Foundation::MakeComMethod;
    // Page method "ExportConfigFile" (sessionID, fileName, id): as below, answered later, once the device's
    // HTTP connection is up or failed: true when the export started.
    bindings_.RegisterMethod("ExportConfigFile", kIdInParamsLevel,
                             MakeComMethod(this, &C::ExportConfigFileLater, "sessionID", "fileName", "id"));
    // Page method "ExportConfigFileEx" (sessionID, deviceIP, fileName, id): as below, answered later, once
    // the device's HTTP connection is up or failed.
    bindings_.RegisterMethod(
        "ExportConfigFileEx", kIdInParamsLevel,
        MakeComMethod(this, &C::ExportConfigFileExLater, "sessionID", "deviceIP", "fileName", "id"));
    // Page method "ExportConfigFile" (deviceID, sessionID, saveName, id): as below, answered later, once the
    // device's HTTP connection is up or failed.
    bindings_.RegisterMethod(
        "ExportConfigFile", kIdInParamsLevel,
        MakeComMethod(this, &C::ExportConfigFileOfLater, "deviceID", "sessionID", "saveName", "id"));
    // Page method "ExportConfigFile": saves the last login's device configuration into fileName for the web
    // session sessionID; the outcome comes as "ConfigFileExported"; false for bad values.
    bindings_.RegisterMethod("ExportConfigFile", 0,
                             MakeComMethod(this, &C::ExportConfigFile, "sessionID", "fileName"));
    // Page method "ExportConfigFileEx": the same as ExportConfigFile for the device logged in at deviceIP.
    bindings_.RegisterMethod(
        "ExportConfigFileEx", 0,
        MakeComMethod(this, &C::ExportConfigFileEx, "sessionID", "deviceIP", "fileName"));
    // Page method "ExportConfigFile" (deviceID, sessionID, saveName): the same for the device deviceID (0:
    // the last login), into saveName.
    bindings_.RegisterMethod(
        "ExportConfigFile", 0,
        MakeComMethod(this, &C::ExportConfigFileOf, "deviceID", "sessionID", "saveName"));
}

void CConfigExportRequest::OnImplComLoaded() {
    // The request ends with its device's login: a logout or a loss of the device cuts it.
    for (const char* signal : {"RemoteDevicePreLogoutSignal", "RemoteDeviceDisconnectSignal"}) {
        bindings_.Connect(
            signal, fastdelegate::FastDelegate1<unsigned int>(this, &CConfigExportRequest::OnDeviceGone));
    }
    clientFactory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpClientFactorySet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
}

void CConfigExportRequest::OnLocalFuncExit() {
    CloseExport();
    DropUrlConverterTable();
}

int CConfigExportRequest::LastLogin() const {
    return deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
}

void CConfigExportRequest::OnDeviceGone(unsigned int deviceID) {
    if (client_ == nullptr || device_ != deviceID) {
        return;
    }
    // Cut where it stands: nothing more goes to the device, the temporary goes, the page hears the
    // failure and never a success after it.
    ++requestNumber_;
    CloseExport();
    PostEvent(false, kCodeException, "the device's login ended");
}

// Page methods.

bool CConfigExportRequest::AcceptParameters(const char* sessionId, const Foundation::WritePath& fileName,
                                            std::string& path) const {
    // A path outside the page folders was refused (and logged) as it became the parameter.
    if (!fileName || sessionId == nullptr || std::strlen(sessionId) > kSessionIdLimit ||
        fileName.Path().size() > kFileNameLimit) {
        return false;
    }
    if (!IsCookieValue(sessionId)) {
        LogRefusal("a session ID that is no cookie value is refused");
        return false;
    }
    path = fileName.Path();
    return true;
}

bool CConfigExportRequest::ExportConfigFile(const char* sessionId, const Foundation::WritePath& fileName) {
    std::string path;
    return AcceptParameters(sessionId, fileName, path) &&
           StartExport(sessionId, path, 0, Partsdeck::IHttpClient::Tcp);
}

bool CConfigExportRequest::ExportConfigFileEx(const char* sessionId, const char* deviceIp,
                                              const Foundation::WritePath& fileName) {
    std::string path;
    if (!AcceptParameters(sessionId, fileName, path)) {
        return false;
    }
    int device = 0;
    if (deviceIp != nullptr && deviceMgr_ && !deviceMgr_->FindLoginByAddress.empty()) {
        device = deviceMgr_->FindLoginByAddress(deviceIp);
    }
    return StartExport(sessionId, path, static_cast<unsigned>(device), Partsdeck::IHttpClient::Tcp);
}

bool CConfigExportRequest::ExportConfigFileOf(unsigned deviceId, const char* sessionId,
                                              const Foundation::WritePath& saveName) {
    std::string path;
    return AcceptParameters(sessionId, saveName, path) &&
           StartExport(sessionId, path, deviceId, Partsdeck::IHttpClient::Tcp);
}

void CConfigExportRequest::ExportConfigFileLater(const char* sessionId, const Foundation::WritePath& fileName,
                                                 int id) {
    later_.Run(id, [&] { return ExportConfigFile(sessionId, fileName); });
}

void CConfigExportRequest::ExportConfigFileExLater(const char* sessionId, const char* deviceIp,
                                                   const Foundation::WritePath& fileName, int id) {
    later_.Run(id, [&] { return ExportConfigFileEx(sessionId, deviceIp, fileName); });
}

void CConfigExportRequest::ExportConfigFileOfLater(unsigned deviceId, const char* sessionId,
                                                   const Foundation::WritePath& saveName, int id) {
    later_.Run(id, [&] { return ExportConfigFileOf(deviceId, sessionId, saveName); });
}

// The request.

bool CConfigExportRequest::StartExport(const std::string& sessionId, const std::string& fileName,
                                       unsigned device, int socketType, bool redirected) {
    CloseExport();
    ++requestNumber_;
    restartedOverTls_ = restartedOverTls_ && redirected;
    sessionId_ = sessionId;
    fileName_ = fileName;
    device_ = device != 0 ? device : static_cast<unsigned>(LastLogin());
    if (device_ == 0 || !deviceMgr_) {
        return false;
    }
    const int deviceId = static_cast<int>(device_);
    const char* address =
        deviceMgr_->GetDeviceAddress.empty() ? nullptr : deviceMgr_->GetDeviceAddress(deviceId);
    const std::string host = address != nullptr ? address : "";
    // The device's own session ID, when the page's customer text names one, replaces the page's.
    std::string cookie = sessionId;
    const char* customerText =
        customer_ && !customer_->GetCustomerInfo.empty() ? customer_->GetCustomerInfo() : nullptr;
    {
        const std::unique_lock<std::mutex> lock = LockUrlConverterTable();
        Json::Value& table = GetUrlConverterTable();
        ParseUrlConverter(customerText, table);
        GetSessionId(table, cookie);
    }
    if (host.empty() || HasLineBreak(host) || !IsCookieValue(cookie)) {
        LogRefusal("no device address or no valid session ID");
        return false;
    }
    if (!files_ || files_->OpenFile.empty()) {
        return false;
    }
    temporaryName_ = fileName_ + kTemporarySuffix;
    file_ = files_->OpenFile(nullptr, "", temporaryName_.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    if (clientFactory_ && !clientFactory_->createHttpClient.empty()) {
        client_ =
            clientFactory_->createHttpClient(static_cast<Partsdeck::IHttpClient::SocketType>(socketType));
    }
    if (client_ == nullptr) {
        CloseExport();
        return false;
    }
    request_ = "GET /Onvif/device_service/ConfigExport HTTP/1.1\r\nHost: " + host +
               "\r\nCookie:QWebClientSessionID=" + cookie + "\r\nUser-Agent: RIRODOZ 1.1\r\n\r\n";
    const int port = socketType == Partsdeck::IHttpClient::Tls ? kTlsPort
                     : deviceMgr_->GetDevicePort.empty()       ? 0
                                                               : deviceMgr_->GetDevicePort(deviceId);
    if (!AttachCallbacks(host, device_) || !Connect(host, port, redirected)) {
        CloseExport();
        return false;
    }
    return true;
}

bool CConfigExportRequest::Connect(const std::string& host, int port, bool redirected) {
    return later_.Connect(*client_, host.c_str(), port, redirected, &connectedCallback_);
}

void CConfigExportRequest::OnConnected(bool connected) {
    const unsigned request = requestNumber_;
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, request, connected] {
        if (request != requestNumber_) {
            return;
        }
        if (connected) {
            later_.Answer(true);
            return;
        }
        // A page call waiting for it hears false; after a redirect the event tells the failure.
        if (!later_.Waiting()) {
            PostEvent(false, kCodeConnectFailed, "");
        }
        CloseExport();
    });
}

bool CConfigExportRequest::AttachCallbacks(const std::string& host, unsigned device) {
    // The client answers a Digest challenge itself with the device's credentials.
    const std::string user = CallStringDelegate(deviceMgr_->GetUserName, static_cast<int>(device));
    const std::string password = CallStringDelegate(deviceMgr_->GetPassword, static_cast<int>(device));
    client_->setRequest(user.c_str(), password.c_str(), "", host.c_str());
    const Partsdeck::IHttpClient::PrepareCallback build(this, &CConfigExportRequest::BuildRequest);
    const Partsdeck::IHttpClient::SourceCallback read(this, &CConfigExportRequest::ReadRequestBytes);
    const Partsdeck::IHttpClient::SinkCallback sink(this, &CConfigExportRequest::OnExportData);
    const Partsdeck::IHttpClient::ResultCallback result(this, &CConfigExportRequest::OnExportResult);
    return client_->setSendCallback(&build, &read) && client_->setRecvCallback(&sink, &result);
}

void CConfigExportRequest::CloseExport() {
    if (client_ != nullptr) {
        // close() waits for a callback in flight, not for a connect; none runs afterwards, and the
        // client frees itself.
        client_->close();
        client_ = nullptr;
    }
    later_.Answer(false);
    if (file_ != nullptr) {
        // The body never completed: the temporary file goes, the user's file stays as it was.
        if (files_ && !files_->CloseFile.empty()) {
            files_->CloseFile(file_);
        }
        if (files_ && !files_->DeleteFile.empty()) {
            files_->DeleteFile(temporaryName_.c_str());
        }
        file_ = nullptr;
    }
    std::memset(headerBuffer_, 0, sizeof(headerBuffer_));
    headerBytes_ = 0;
    received_ = 0;
    headerLength_ = -1;
    contentLength_ = -1;
    headerParsed_ = false;
    binaryReply_ = false;
    finished_ = false;
    request_.clear();
}

// HTTP client callbacks.

int CConfigExportRequest::BuildRequest() {
    return static_cast<int>(request_.size());
}

int CConfigExportRequest::ReadRequestBytes(int offset, char* buffer, int size) {
    const int length = static_cast<int>(request_.size());
    if (offset < 0 || offset >= length || buffer == nullptr || size <= 0) {
        return 0;
    }
    const int count = std::min(size, length - offset);
    std::memcpy(buffer, request_.data() + offset, static_cast<size_t>(count));
    return count;
}

int CConfigExportRequest::OnExportData(const char* data, int length) {
    if (finished_ || data == nullptr || length < 0) {
        return 0;
    }
    const long long firstByte = received_;
    received_ += length;
    if (!headerParsed_) {
        const int copied = std::min(length, kHeaderBufferSize - headerBytes_);
        std::memcpy(headerBuffer_ + headerBytes_, data, static_cast<size_t>(copied));
        headerBytes_ += copied;
        const HeaderState state = ParseHeader();
        if (state == HeaderState::kIncomplete && headerBytes_ < kHeaderBufferSize) {
            return 1;  // the header goes on in the next piece
        }
        if (state != HeaderState::kParsed) {
            Finish(false);
            return -1;
        }
        // The body bytes of this piece: those past the header's blank line.
        const long long skip = std::max<long long>(headerLength_ - firstByte, 0);
        if (binaryReply_ && !WriteBody(data + skip, length - static_cast<int>(skip), firstByte + skip)) {
            Finish(false);
            return -1;
        }
    } else if (binaryReply_) {
        if (!WriteBody(data, length, firstByte)) {
            Finish(false);
            return -1;
        }
    } else {
        KeepBodyText(data, length);
    }
    const long long left = headerLength_ + static_cast<long long>(contentLength_) - received_;
    if (left > 0) {
        return static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    Finish(true);
    return 0;
}

// Reads the collected header once it is complete.
CConfigExportRequest::HeaderState CConfigExportRequest::ParseHeader() {
    const std::string_view collected(headerBuffer_, static_cast<size_t>(headerBytes_));
    const size_t length = HeaderLength(collected);
    if (length == 0) {
        return HeaderState::kIncomplete;
    }
    const std::string_view header = collected.substr(0, length);
    contentLength_ = ReadContentLength(header);
    if (contentLength_ < 0) {
        return HeaderState::kNoContentLength;
    }
    headerLength_ = static_cast<int>(length);
    binaryReply_ = LowerCase(header).find(kBinaryType) != std::string::npos;
    headerParsed_ = true;
    return HeaderState::kParsed;
}

// Writes the bytes of the body that start at stream offset `firstByte`, none past its end.
bool CConfigExportRequest::WriteBody(const char* data, int length, long long firstByte) {
    const long long end = headerLength_ + static_cast<long long>(contentLength_);
    const long long count = std::min<long long>(length, end - firstByte);
    if (count <= 0) {
        return true;
    }
    if (file_ == nullptr || !files_ || files_->WriteFile.empty()) {
        return false;
    }
    return files_->WriteFile(file_, data, 1, static_cast<int>(count)) == count;
}

// A reply that is no backup keeps its first bytes for the device's error text.
void CConfigExportRequest::KeepBodyText(const char* data, int length) {
    const int copied = std::min(length, kHeaderBufferSize - headerBytes_);
    std::memcpy(headerBuffer_ + headerBytes_, data, static_cast<size_t>(std::max(copied, 0)));
    headerBytes_ += std::max(copied, 0);
}

void CConfigExportRequest::Finish(bool complete) {
    finished_ = true;
    bool success = complete && binaryReply_;
    // A small backup reaches the disk only at the close: one that fails there is no backup, and
    // the earlier file keeps its place.
    if (file_ != nullptr && files_ && !files_->CloseFile.empty() && files_->CloseFile(file_) != 0 &&
        success) {
        LogRefusal("the configuration file could not be written");
        success = false;
    }
    file_ = nullptr;
    if (success && std::rename(temporaryName_.c_str(), fileName_.c_str()) != 0) {
        LogRefusal("the configuration file could not be put in place");
        success = false;
    }
    if (!success && files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(temporaryName_.c_str());
    }
    if (success) {
        PostEvent(true, kCodeOk, "success");
        return;
    }
    const Json::Value failure = complete ? FailureOfReply() : Json::Value();
    PostEvent(false, failure["code"].isInt() ? failure["code"].asInt() : kCodeException,
              failure["message"].isString() ? failure["message"].asString() : "exception");
}

// The device's "error" object when the body is JSON; null otherwise.
Json::Value CConfigExportRequest::FailureOfReply() const {
    if (!headerParsed_ || headerBytes_ <= headerLength_) {
        return Json::Value();
    }
    const size_t bodyBytes = std::min<size_t>(static_cast<size_t>(headerBytes_ - headerLength_),
                                              static_cast<size_t>(contentLength_));
    Json::Value body;
    if (!Foundation::ParseJson(std::string_view(headerBuffer_ + headerLength_, bodyBytes), body) ||
        !body.isObject() || !body["error"].isObject()) {
        return Json::Value();
    }
    return body["error"];
}

void CConfigExportRequest::OnExportResult(int /*progress*/, int code, const char* text) {
    if (code != kCodeOk && code != kCodeRedirect) {
        PostEvent(false, code, text != nullptr ? text : "");
    }
    PostToComponentThread(&CConfigExportRequest::CloseIfCurrent, requestNumber_);
    if (code == kCodeRedirect) {
        PostToComponentThread(&CConfigExportRequest::RedirectIfCurrent, requestNumber_);
    }
}

// Tasks for the component thread.

void CConfigExportRequest::PostEvent(bool success, int code, const std::string& error) {
    Json::Value params(Json::objectValue);
    params["success"] = success;
    params["code"] = code;
    params["error"] = error;
    FirePageEventWhileAlive(context_, alive_, kEventName, params);
}

void CConfigExportRequest::PostToComponentThread(void (CConfigExportRequest::*step)(unsigned),
                                                 unsigned request) {
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, step, request] { (this->*step)(request); });
}

void CConfigExportRequest::CloseIfCurrent(unsigned request) {
    if (request == requestNumber_) {
        CloseExport();
    }
}

void CConfigExportRequest::RedirectIfCurrent(unsigned request) {
    if (request != requestNumber_) {
        return;
    }
    // One restart over TLS per page call: a device that redirects again ends it with its failure.
    if (restartedOverTls_) {
        CloseExport();
        PostEvent(false, kCodeRedirect, "the device redirected the request again");
        return;
    }
    restartedOverTls_ = true;
    StartExport(sessionId_, fileName_, device_, Partsdeck::IHttpClient::Tls, true);
}

}  // namespace Avcore
