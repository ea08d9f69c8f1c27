/*
 * Uploads a configuration backup from a local file to a device as a multipart form POST and tells
 * the page how it went. A page call passes the parameter checks and gets its device, port and
 * socket type; StartImport then opens the file, builds the request text and connects. The client
 * pulls the request from OnImportSendData and hands the reply to OnImportData, which looks for the
 * device's verdict once the announced length is in. Closing and redirect restarts run as tasks
 * stamped with requestNumber_, so one queued for an earlier import does nothing. A new import
 * first closes the one still running.
 */
#include "media/ptz/CConfigImportRequest.h"

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "media/core/UrlConverter.h"
#include "media/ptz/CallStringDelegate.h"
#include "media/ptz/DeviceWebText.h"

namespace Avcore {
namespace {

constexpr int kCodeOk = 0;
// Compared with the client's result code in OnImportResult: this value leads to a restart over TLS
// instead of a failure event.
constexpr int kCodeRedirect = 5;
// Shares the value 1 with kCodeError, so the code alone does not tell the page a failed connect
// from a refused import.
constexpr int kCodeConnectFailed = 1;
constexpr int kCodeError = 1;
// Page event "ConfigFileImported" {success, code, error}: the configuration import ended (code and error text
// when it failed).
constexpr const char* kEventName = "ConfigFileImported";

// The file and line logged are those of this helper, not of the caller, so each text has to
// identify its refusal by itself.
void LogRefusal(const char* text) {
    Foundation::WriteLogLevel3("Avcore", text, __FILE__, __LINE__, "Avcore::CConfigImportRequest");
}

// Ends after the disposition line with a single line break. The caller adds either the blank line
// and the value, or one more part header such as Content-Type and then the blank line.
std::string FormField(const std::string& disposition) {
    return std::string(CConfigImportRequest::kBoundary) +
           "\r\nContent-Disposition: form-data; name=" + disposition + "\r\n";
}

}  // namespace

// Ends with the blank line of the file part, so the file's bytes must follow it directly.
std::string CConfigImportRequest::FormPrefix() {
    // The boundary text alone opens each part: the device reads the form so.
    return FormField("\"callback\"") + "\r\nuploadSucceed\r\n" + FormField("\"cmdType\"") +
           "\r\nConfigImport\r\n" + FormField("\"backup_upload\"; filename=\"configFileExport.backup\"") +
           "Content-Type: application/octet-stream\r\n\r\n";
}

// The leading line break closes the file part and does not belong to the file's content.
std::string CConfigImportRequest::FormTrailer() {
    return "\r\n--" + std::string(kBoundary) + "--";
}

// The interfaces are not queried here but in OnImplComLoaded. Until that signal comes deviceMgr_
// is null, and a page call returns false.
CConfigImportRequest::CConfigImportRequest(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    RegisterMethods();
    connectedCallback_.bind(this, &CConfigImportRequest::OnConnected);
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("localFuncOPExitSignal", Handler(this, &CConfigImportRequest::OnLocalFuncExit));
    bindings_.Connect("ImplComLoaded", Handler(this, &CConfigImportRequest::OnImplComLoaded));
}

// The bindings go first so that no signal or page method starts an import during the teardown.
// CloseImport then ends the client's callbacks while the members they use still exist, and alive_
// drops last, for tasks still queued.
CConfigImportRequest::~CConfigImportRequest() {
    bindings_.Release();
    later_.Forget();
    CloseImport();
    alive_->store(false);
}

// One page name is registered four times; the entries differ in their level and in their parameter
// names, with or without "deviceID" and "id".
void CConfigImportRequest::RegisterMethods() {
    using C = CConfigImportRequest;
    using Foundation::MakeComMethod;
    // Page method "ImportConfigFile" (sessionID, fileName, id): as below, answered later, once the device's
    // HTTP connection is up or failed: true when the import started.
    bindings_.RegisterMethod("ImportConfigFile", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::ImportConfigFileLater, "sessionID", "fileName", "id"));
    // Page method "ImportConfigFile" (deviceID, sessionID, fileName, id): as below, answered later, once the
    // device's HTTP connection is up or failed.
    bindings_.RegisterMethod(
        "ImportConfigFile", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::ImportConfigFileOfLater, "deviceID", "sessionID", "fileName", "id"));
    // Page method "ImportConfigFile": sends the configuration file fileName to the last login's device for
    // the web session sessionID; the outcome comes as "ConfigFileImported"; false for bad values or nobody
    // logged in.
    bindings_.RegisterMethod("ImportConfigFile", 0,
                             MakeComMethod(this, &C::ImportConfigFile, "sessionID", "fileName"));
    // Page method "ImportConfigFile" (deviceID, sessionID, fileName): the same to the device deviceID instead
    // of the last login's.
    bindings_.RegisterMethod(
        "ImportConfigFile", 0,
        MakeComMethod(this, &C::ImportConfigFileOf, "deviceID", "sessionID", "fileName"));
}

void CConfigImportRequest::OnImplComLoaded() {
    // The request ends with its device's login: a logout or a loss of the device cuts it.
    for (const char* signal : {"RemoteDevicePreLogoutSignal", "RemoteDeviceDisconnectSignal"}) {
        bindings_.Connect(
            signal, fastdelegate::FastDelegate1<unsigned int>(this, &CConfigImportRequest::OnDeviceGone));
    }
    clientFactory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpClientFactorySet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
}

int CConfigImportRequest::LastLogin() const {
    return deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
}

void CConfigImportRequest::OnDeviceGone(unsigned int deviceID) {
    // A non-null client_ marks a running import; a logout of another device leaves it alone. The
    // request number is raised before the close so that connect, close and redirect tasks already
    // queued for this import find a different number and drop out.
    if (client_ == nullptr || device_ != deviceID) {
        return;
    }
    // Cut where it stands: nothing more goes to the device, the temporary goes, the page hears the
    // failure and never a success after it.
    ++requestNumber_;
    CloseImport();
    PostEvent(false, kCodeError, "the device's login ended");
}

// Page methods.

bool CConfigImportRequest::AcceptParameters(const char* sessionId, const Foundation::ReadPath& fileName,
                                            std::string& path) const {
    // A path outside the page folders was refused (and logged) as it became the parameter.
    if (!fileName || sessionId == nullptr || std::strlen(sessionId) > kSessionIdLimit ||
        fileName.Path().size() > kFileNameLimit) {
        return false;
    }
    // The session ID is later pasted unescaped into the Cookie line of the request, so it has to
    // be checked before StartImport. On each refusal `path` stays untouched.
    if (!IsCookieValue(sessionId)) {
        LogRefusal("a session ID that is no cookie value is refused");
        return false;
    }
    path = fileName.Path();
    return true;
}

bool CConfigImportRequest::ImportConfigFile(const char* sessionId, const Foundation::ReadPath& fileName) {
    std::string path;
    if (!AcceptParameters(sessionId, fileName, path)) {
        return false;
    }
    // 0 means that nobody is logged in. It is turned away here because ImportFrom would take it as
    // a device ID.
    const int device = LastLogin();
    return device != 0 && ImportFrom(static_cast<unsigned>(device), sessionId, path);
}

bool CConfigImportRequest::ImportConfigFileOf(unsigned deviceId, const char* sessionId,
                                              const Foundation::ReadPath& fileName) {
    std::string path;
    // The device ID is passed on as given: a 0 is not replaced by the last login.
    return AcceptParameters(sessionId, fileName, path) && ImportFrom(deviceId, sessionId, path);
}

void CConfigImportRequest::ImportConfigFileLater(const char* sessionId, const Foundation::ReadPath& fileName,
                                                 int id) {
    // The lambda captures the parameters by reference, so it may be called only while this method
    // is still running.
    later_.Run(id, [&] { return ImportConfigFile(sessionId, fileName); });
}

void CConfigImportRequest::ImportConfigFileOfLater(unsigned deviceId, const char* sessionId,
                                                   const Foundation::ReadPath& fileName, int id) {
    later_.Run(id, [&] { return ImportConfigFileOf(deviceId, sessionId, fileName); });
}

// The port of the device's web interface, over TLS when the device's settings (or the page's) say so.
bool CConfigImportRequest::ImportFrom(unsigned device, const std::string& sessionId,
                                      const std::string& path) {
    if (!deviceMgr_) {
        return false;
    }
    int port = deviceMgr_->GetDevicePort.empty() ? 0 : deviceMgr_->GetDevicePort(static_cast<int>(device));
    int socketType = Partsdeck::IHttpClient::Tcp;
    int securePort = 0;
    // The secure port counts only when the call returns true; otherwise the import stays on plain
    // TCP with the port found above.
    if (customer_ && !customer_->GetDeviceSecureStream.empty() &&
        customer_->GetDeviceSecureStream(static_cast<int>(device), &securePort)) {
        port = securePort;
        socketType = Partsdeck::IHttpClient::Tls;
    }
    return StartImport(device, port, sessionId, path, socketType);
}

// The request.

bool CConfigImportRequest::StartImport(unsigned device, int port, const std::string& sessionId,
                                       const std::string& fileName, int socketType, bool redirected) {
    CloseImport();
    ++requestNumber_;
    // A page call passes redirected as false and so clears the mark; the restart from
    // RedirectIfCurrent passes true and keeps it. That is how a second redirect of the same page
    // call is recognised.
    restartedOverTls_ = restartedOverTls_ && redirected;
    device_ = device;
    port_ = port;
    sessionId_ = sessionId;
    fileName_ = fileName;
    if (!deviceMgr_ || !files_ || files_->OpenFile.empty() || files_->GetFileSize.empty()) {
        return false;
    }
    const char* address = deviceMgr_->GetDeviceAddress.empty()
                              ? nullptr
                              : deviceMgr_->GetDeviceAddress(static_cast<int>(device));
    const std::string host = address != nullptr ? address : "";
    // The address goes unescaped into the Host line, where a line break would end the line early
    // and start another header.
    if (host.empty() || HasLineBreak(host)) {
        LogRefusal("no device address");
        return false;
    }
    file_ = files_->OpenFile(nullptr, "", fileName_.c_str(), "rb");
    if (file_ == nullptr) {
        return false;
    }
    fileSize_ = files_->GetFileSize(file_);
    // Send offsets and sizes are int. The limit of 1073741823 bytes leaves ample room for the
    // request header and the form text around the file. An empty file is accepted: the trailer
    // then follows the prefix at once.
    if (fileSize_ < 0 || fileSize_ > INT_MAX / 2) {
        CloseImport();
        return false;
    }
    if (clientFactory_ && !clientFactory_->createHttpClient.empty()) {
        client_ =
            clientFactory_->createHttpClient(static_cast<Partsdeck::IHttpClient::SocketType>(socketType));
    }
    if (client_ == nullptr) {
        CloseImport();
        return false;
    }
    const std::string prefix = FormPrefix();
    trailer_ = FormTrailer();
    // Content-Length covers the form only, while total_ also counts the request header. With a
    // 200-byte request header, a 300-byte prefix, a 1000-byte file and a 40-byte trailer, body is
    // 1340, header_ holds 500 bytes and total_ is 1540.
    const long long body =
        static_cast<long long>(prefix.size()) + fileSize_ + static_cast<long long>(trailer_.size());
    header_ = "POST /Onvif/device_service HTTP/1.1\r\nHost:" + host +
              "\r\nContent-Length:" + std::to_string(body) +
              "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
              "\r\nCookie: secure; secure;QWebClientSessionID=" + sessionId_ + "\r\n\r\n" + prefix;
    total_ = static_cast<long long>(header_.size()) + fileSize_ + static_cast<long long>(trailer_.size());
    // The callbacks must be in place before the connect, since the client may ask for the request
    // as soon as it is connected.
    if (!AttachCallbacks(host) || !Connect(host, port, redirected)) {
        CloseImport();
        return false;
    }
    return true;
}

bool CConfigImportRequest::Connect(const std::string& host, int port, bool redirected) {
    return later_.Connect(*client_, host.c_str(), port, redirected, &connectedCallback_);
}

void CConfigImportRequest::OnConnected(bool connected) {
    const unsigned request = requestNumber_;
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, request, connected] {
        if (request != requestNumber_) {
            return;
        }
        // Waiting() has to be asked before CloseImport, whose Answer(false) settles the waiting
        // call. The other way round, the page could get the event on top of its false answer.
        if (connected) {
            later_.Answer(true);
            return;
        }
        // A page call waiting for it hears false; after a redirect the event tells the failure.
        if (!later_.Waiting()) {
            PostEvent(false, kCodeConnectFailed, "");
        }
        CloseImport();
    });
}

// Reads the credentials of device_, so StartImport must have set it and created client_ before.
bool CConfigImportRequest::AttachCallbacks(const std::string& host) {
    // The client answers a Digest challenge itself with the device's credentials.
    const std::string user = CallStringDelegate(deviceMgr_->GetUserName, static_cast<int>(device_));
    const std::string password = CallStringDelegate(deviceMgr_->GetPassword, static_cast<int>(device_));
    client_->setRequest(user.c_str(), password.c_str(), "", host.c_str());
    const Partsdeck::IHttpClient::PrepareCallback size(this, &CConfigImportRequest::OnImportSendSize);
    const Partsdeck::IHttpClient::SourceCallback read(this, &CConfigImportRequest::OnImportSendData);
    const Partsdeck::IHttpClient::SinkCallback sink(this, &CConfigImportRequest::OnImportData);
    const Partsdeck::IHttpClient::ResultCallback result(this, &CConfigImportRequest::OnImportResult);
    return client_->setSendCallback(&size, &read) && client_->setRecvCallback(&sink, &result);
}

// Can be called at any time, also with nothing open. The client is closed before the file and the
// buffers because its callbacks read them. device_, port_, sessionId_, fileName_,
// restartedOverTls_ and requestNumber_ are left alone: a redirect restart needs them after the
// close.
void CConfigImportRequest::CloseImport() {
    if (client_ != nullptr) {
        // close() waits for a callback in flight, not for a connect; none runs afterwards, and the
        // client frees itself.
        client_->close();
        client_ = nullptr;
    }
    later_.Answer(false);
    if (file_ != nullptr && files_ && !files_->CloseFile.empty()) {
        files_->CloseFile(file_);
    }
    file_ = nullptr;
    std::fill(replyBuffer_.begin(), replyBuffer_.end(), 0);
    replyBytes_ = 0;
    received_ = 0;
    headerLength_ = -1;
    contentLength_ = -1;
    fileSize_ = 0;
    header_.clear();
    trailer_.clear();
    total_ = 0;
    finished_ = false;
}

// HTTP client callbacks.

int CConfigImportRequest::OnImportSendSize() {
    return static_cast<int>(static_cast<long long>(header_.size()) + fileSize_);
}

// Treats header_, the file and trailer_ as one stream and copies the part at `offset`. With 500
// header bytes, 1000 file bytes and a 40-byte trailer, offset 400 and size 1024 give 100 header
// bytes and 924 file bytes. Offset 1424 then gives the last 76 file bytes and the trailer, 116 in
// all, and offset 1540 gives 0.
int CConfigImportRequest::OnImportSendData(int offset, char* buffer, int size) {
    if (offset < 0 || offset >= total_ || buffer == nullptr || size <= 0) {
        return 0;
    }
    const long long headerSize = static_cast<long long>(header_.size());
    const long long fileEnd = headerSize + fileSize_;
    long long position = offset;
    int placed = 0;
    if (position < headerSize) {
        const int count = static_cast<int>(std::min<long long>(size, headerSize - position));
        std::memcpy(buffer, header_.data() + position, static_cast<size_t>(count));
        placed += count;
        position += count;
    }
    // A read may bring fewer bytes than wanted, so it is repeated until the buffer is full or the
    // file's announced size is reached.
    while (placed < size && position < fileEnd) {
        if (file_ == nullptr || files_->ReadAt.empty()) {
            return -1;
        }
        const int wanted = static_cast<int>(std::min<long long>(size - placed, fileEnd - position));
        const int got =
            files_->ReadAt(file_, static_cast<long>(position - headerSize), buffer + placed, wanted);
        if (got <= 0) {
            return -1;  // the file shrank or cannot be read: the announced length cannot be kept
        }
        placed += got;
        position += got;
    }
    // The piece may also start inside the trailer, so the copy begins at trailerOffset, not at its
    // first byte.
    if (placed < size && position >= fileEnd) {
        const long long trailerOffset = position - fileEnd;
        const int count = static_cast<int>(
            std::min<long long>(size - placed, static_cast<long long>(trailer_.size()) - trailerOffset));
        if (count > 0) {
            std::memcpy(buffer + placed, trailer_.data() + trailerOffset, static_cast<size_t>(count));
            placed += count;
        }
    }
    return placed;
}

int CConfigImportRequest::OnImportData(const char* data, int length) {
    if (finished_ || data == nullptr || length < 0) {
        return 0;
    }
    received_ += length;
    // Once the buffer is full nothing more is copied, but received_ goes on counting, so the end
    // of a long reply is still noticed. The verdict is then sought in the buffered bytes alone.
    const int copied = std::min(length, kReplyBufferSize - replyBytes_);
    std::memcpy(replyBuffer_.data() + replyBytes_, data, static_cast<size_t>(copied));
    replyBytes_ += copied;
    const std::string_view collected(replyBuffer_.data(), static_cast<size_t>(replyBytes_));
    if (headerLength_ < 0) {
        const size_t header = HeaderLength(collected);
        // A header without a content length leaves headerLength_ at -1, just like an incomplete
        // one, so collecting goes on until the buffer is full.
        const int contentLength = header == 0 ? -1 : ReadContentLength(collected.substr(0, header));
        if (contentLength >= 0) {
            headerLength_ = static_cast<int>(header);
            contentLength_ = contentLength;
        }
    }
    if (headerLength_ < 0) {
        if (replyBytes_ < kReplyBufferSize) {
            return kReplyBufferSize - replyBytes_;
        }
        Finish();  // no content length in a full buffer
        return -1;
    }
    // With a 200-byte header and a content length of 300, a first piece of 350 bytes leaves 150,
    // which is returned. The next 150 bytes bring it to 0 and the reply is judged.
    const long long left = headerLength_ + static_cast<long long>(contentLength_) - received_;
    if (left > 0) {
        return static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    Finish();
    return 0;
}

void CConfigImportRequest::Finish() {
    // Makes OnImportData ignore further bytes, so the reply is judged once. CloseImport clears it
    // for the next import.
    finished_ = true;
    if (ReplySaysImported()) {
        PostEvent(true, kCodeOk, "success");
        return;
    }
    PostEvent(false, kCodeError, "error");
}

// The device's verdict: its success text, its failure text, or the "result" of the JSON after its
// script.
bool CConfigImportRequest::ReplySaysImported() const {
    const std::string_view collected(replyBuffer_.data(), static_cast<size_t>(replyBytes_));
    const size_t blank = collected.find("\r\n\r\n");
    if (blank == std::string_view::npos) {
        return false;
    }
    std::string_view body = collected.substr(blank + 4);
    // Bytes past the announced length are not part of the reply. Without a known length,
    // everything buffered after the blank line is searched.
    if (contentLength_ >= 0) {
        body = body.substr(0, static_cast<size_t>(contentLength_));
    }
    // The order decides: the success text wins even if the failure text is there too, and the JSON
    // is read only when neither is found.
    if (body.find("ConfigFileImport successfully") != std::string_view::npos) {
        return true;
    }
    if (body.find("failed!<h1>") != std::string_view::npos) {
        return false;
    }
    const size_t script = body.find("</script>");
    if (script == std::string_view::npos) {
        return false;
    }
    Json::Value verdict;
    // The 9 skips "</script>" itself: in <script>x</script>{"result":true} the tag is found at 9
    // and the JSON starts at 18. The object check comes before the member access, which JsonCpp
    // does not allow on other kinds such as arrays. A "result" that is missing or not a boolean
    // counts as a failure.
    return Foundation::ParseJson(body.substr(script + 9), verdict) && verdict.isObject() &&
           verdict["result"].isBool() && verdict["result"].asBool();
}

void CConfigImportRequest::OnImportResult(int /*progress*/, int code, const char* text) {
    // A redirect sends no event here, because the restarted request reports its own outcome.
    if (code != kCodeOk && code != kCodeRedirect) {
        PostEvent(false, code, text != nullptr ? text : "");
    }
    // The close is posted, not called: close() waits for a callback in flight, and this is one.
    // The redirect task is queued after it and still matches, since CloseImport does not change
    // requestNumber_.
    PostToComponentThread(&CConfigImportRequest::CloseIfCurrent, requestNumber_);
    if (code == kCodeRedirect) {
        PostToComponentThread(&CConfigImportRequest::RedirectIfCurrent, requestNumber_);
    }
}

// Tasks for the component thread.

void CConfigImportRequest::PostEvent(bool success, int code, const std::string& error) {
    Json::Value params(Json::objectValue);
    params["success"] = success;
    params["code"] = code;
    params["error"] = error;
    FirePageEventWhileAlive(context_, alive_, kEventName, params);
}

void CConfigImportRequest::PostToComponentThread(void (CConfigImportRequest::*step)(unsigned),
                                                 unsigned request) {
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, step, request] { (this->*step)(request); });
}

void CConfigImportRequest::CloseIfCurrent(unsigned request) {
    if (request == requestNumber_) {
        CloseImport();
    }
}

void CConfigImportRequest::RedirectIfCurrent(unsigned request) {
    if (request != requestNumber_) {
        return;
    }
    // One restart over TLS per page call: a device that redirects again ends it with its failure.
    if (restartedOverTls_) {
        CloseImport();
        PostEvent(false, kCodeRedirect, "the device redirected the request again");
        return;
    }
    restartedOverTls_ = true;
    // sessionId_ and fileName_ go in by reference and are assigned to themselves, which works only
    // as long as CloseImport does not clear them.
    StartImport(device_, port_, sessionId_, fileName_, Partsdeck::IHttpClient::Tls, true);
}

}  // namespace Avcore
