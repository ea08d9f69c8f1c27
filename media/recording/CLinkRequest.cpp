#include "media/recording/CLinkRequest.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/LogWriter.h"
#include "media/core/utils/StringUtils.h"
#include "media/recording/RecordingPaths.h"
#include "platform/FileNameParts.h"

namespace Avcore {

namespace {

constexpr const char* kScheme = "https://";
constexpr const char* kOctetStream = "Content-Type: application/octet-stream";
constexpr size_t kMaxFileName = 259;

// True when the file opens for reading.
bool Exists(const Partsdeck::ILocalFileSystemSet* files, const std::string& path) {
    if (files == nullptr || files->OpenFile.empty()) {
        return false;
    }
    FILE* file = files->OpenFile("", "", path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    if (!files->CloseFile.empty()) {
        files->CloseFile(file);
    }
    return true;
}

}  // namespace

CLinkRequest::CLinkRequest(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CLinkRequest;
    lengthCallback_.bind(this, &C::RequestLength);
    sourceCallback_.bind(this, &C::ReadRequest);
    sinkCallback_.bind(this, &C::OnReply);
    resultCallback_.bind(this, &C::OnResult);
    connectedCallback_.bind(this, &C::OnConnected);
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalExit));
    clients_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpClientFactorySet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
}

CLinkRequest::~CLinkRequest() {
    bindings_.Release();
    Cut();
}

std::string CLinkRequest::UniqueName(const std::string& fileName,
                                     const Partsdeck::ILocalFileSystemSet* files) {
    const std::string name = fileName.substr(0, std::min(fileName.size(), kMaxFileName));
    const std::string base(platform::WithoutExtension(name));
    const std::string extension(platform::ExtensionOf(name));
    std::string candidate = name;
    for (int n = 1; (Exists(files, candidate) || Exists(files, PartNameOf(candidate))) &&
                    n < std::numeric_limits<int>::max();
         ++n) {
        candidate = base + "(" + std::to_string(n) + ")" + extension;
    }
    return candidate;
}

namespace {

// "host" or "host:port" of a link; false for a port that is no number of 1 to 65535.
bool SplitHostPort(const std::string& authority, std::string& host, int& port) {
    const size_t colon = authority.rfind(':');
    const bool bracketed = !authority.empty() && authority.front() == '[';
    if (colon == std::string::npos || (bracketed && authority.back() == ']') ||
        (!bracketed && authority.find(':') != colon)) {
        host = bracketed ? authority.substr(1, authority.size() - 2) : authority;
        port = CLinkRequest::kPort;
        return !host.empty();
    }
    const std::string digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    port = std::stoi(digits);
    host = authority.substr(0, colon);
    if (bracketed && host.size() >= 2 && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return !host.empty() && port >= 1 && port <= 65535;
}

}  // namespace

CLinkRequest::StartResult CLinkRequest::Start(const char* fileName, const char* link) {
    if (client_ != nullptr) {
        Reset();
    }
    // The link is checked before anything is made: only an "https://" link goes out, and nothing of
    // it that could change the request.
    const std::string text = link == nullptr ? "" : link;
    const size_t scheme = text.find(kScheme);
    if (fileName == nullptr || scheme == std::string::npos || HasControlCharacter(text)) {
        return StartResult::Refused;
    }
    const std::string rest = text.substr(scheme + std::strlen(kScheme));
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : EncodeRequestTarget(rest.substr(slash));
    std::string host;
    int port = kPort;
    if (authority.find_first_of(" \\") != std::string::npos || !SplitHostPort(authority, host, port)) {
        return StartResult::Refused;
    }
    filePath_ = UniqueName(Foundation::HostFileService::NormalizePath(fileName), files_.get());
    partPath_ = PartNameOf(filePath_);
    file_ = files_ && !files_->OpenFile.empty() ? files_->OpenFile("", "", partPath_.c_str(), "wb") : nullptr;
    if (file_ == nullptr) {
        return StartResult::Refused;
    }
    const bool device =
        devices_ && !devices_->FindLoginByAddress.empty() && devices_->FindLoginByAddress(host.c_str()) != 0;
    client_ = clients_ && !clients_->createHttpClient.empty()
                  ? clients_->createHttpClient(device ? Partsdeck::IHttpClient::Tls
                                                      : Partsdeck::IHttpClient::VerifiedTls)
                  : nullptr;
    request_ = "GET " + path + " HTTP/1.0\r\nHost: " + authority +
               "\r\nConnection: Keep-Alive\r\nUser-Agent: RIRODOZ 1.0\r\n\r\n";
    reported_ = false;
    succeeded_ = false;
    failed_ = false;
    writeFailed_ = false;
    if (client_ == nullptr) {
        Reset();
        DeletePart();
        return StartResult::Refused;
    }
    client_->setSendCallback(&lengthCallback_, &sourceCallback_);
    client_->setRecvCallback(&sinkCallback_, &resultCallback_);
    authority_ = authority;
    connected_ = false;
    // The connect looks the host name up, which may take the resolver's whole limit, and makes the
    // TLS handshake: the client makes them on a thread of its own, never on the component thread.
    if (!client_->connectLater(host.c_str(), port, &connectedCallback_)) {
        Reset();
        DeletePart();
        return StartResult::Refused;
    }
    return StartResult::Running;
}

void CLinkRequest::OnConnected(bool connected) {
    connected_ = connected;
    if (connected) {
        return;
    }
    const std::string why = FailureText();
    Foundation::WriteNotice("Avcore",
                            "the download by link from " + authority_ + " failed: " +
                                (why.empty() ? std::string("the server could not be reached") : why),
                            __FILE__, __LINE__, "Avcore::CLinkRequest::OnConnected");
    failed_ = true;
    if (reported_.exchange(true) || context_.RunAndReleaseTask.empty()) {
        return;  // without a component thread the owner's stop closes it
    }
    // Nothing will come: the file goes, and the page is told, on the component thread.
    RunInSession(&context_, session_, [this](uint64_t) { AfterResult(true); });
}

// The client's close waits for no connect: a connect on its way ends, and no callback comes after.
void CLinkRequest::CloseClient() {
    if (client_ == nullptr) {
        return;
    }
    client_->close();
    client_ = nullptr;
}

bool CLinkRequest::Reset() {
    CloseClient();
    closeFailed_ = false;
    if (file_ != nullptr) {
        // The last buffered bytes reach the disk only here.
        closeFailed_ = files_ && !files_->CloseFile.empty() && files_->CloseFile(file_) != 0;
        file_ = nullptr;
    }
    std::memset(headerBlock_, 0, sizeof(headerBlock_));
    headerLength_ = -1;
    contentLength_ = -1;
    headerBytes_ = 0;
    receivedBytes_ = 0;
    headerDone_ = false;
    octetStream_ = false;
    request_.clear();
    return true;
}

bool CLinkRequest::Abandon() {
    const bool opened = file_ != nullptr;
    Reset();
    return !opened || SettleFile(false) || !succeeded_;
}

void CLinkRequest::Cut() {
    session_->fetch_add(1);
    const bool opened = file_ != nullptr;
    Reset();
    if (opened) {
        SettleFile(true);
    }
}

bool CLinkRequest::SettleFile(bool keepPart) {
    if (succeeded_ && !writeFailed_ && !closeFailed_) {
        return KeepWholeStream(partPath_, filePath_);
    }
    if (!keepPart) {
        DeletePart();
    }
    return false;
}

void CLinkRequest::DeletePart() {
    if (files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(partPath_.c_str());
    }
}

bool CLinkRequest::Finish() {
    if (Abandon()) {
        return true;
    }
    failed_ = true;
    if (!reported_.exchange(true)) {
        SendResult(false);
    }
    return false;
}

void CLinkRequest::OnLocalExit() {
    Cut();
}

LinkStatus CLinkRequest::GetStatus() {
    LinkStatus status;
    const LinkStatus* latest = statusRing_.Take();
    if (latest == nullptr) {
        status.started = false;
        return status;
    }
    return *latest;
}

// --- the client's callbacks ---

int CLinkRequest::RequestLength() {
    return static_cast<int>(request_.size());
}

int CLinkRequest::ReadRequest(int offset, char* buffer, int maximum) {
    if (buffer == nullptr || offset < 0 || maximum <= 0 || static_cast<size_t>(offset) >= request_.size()) {
        return 0;
    }
    const size_t count =
        std::min(static_cast<size_t>(maximum), request_.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, request_.data() + offset, count);
    return static_cast<int>(count);
}

int CLinkRequest::OnReply(const char* data, int length) {
    if (length < 0 || data == nullptr) {
        return 0;
    }
    receivedBytes_ += length;
    if (!headerDone_) {
        if (headerBytes_ == 0) {
            headerBytes_ = std::min<int32_t>(length, static_cast<int32_t>(kHeaderBlockSize));
            std::memcpy(headerBlock_, data, static_cast<size_t>(headerBytes_));
        }
        if (headerBytes_ == 0) {
            return 1;  // an empty piece tells nothing yet
        }
        // A length with anything behind its digits, or two different ones, could mean two files.
        const int64_t found = GetStrictContentLength(headerBlock_, headerBytes_);
        if (found < 0) {
            return -1;
        }
        contentLength_ = found;
        headerLength_ = GetHttpHeaderLength(headerBlock_);
        headerDone_ = true;
        octetStream_ = std::strstr(headerBlock_, kOctetStream) != nullptr;
        if (octetStream_ && !WriteBody(data + headerLength_, length - headerLength_)) {
            return -1;
        }
    } else if (octetStream_ && !WriteBody(data, length)) {
        return -1;
    }
    const int64_t body = receivedBytes_ - headerLength_;
    const int64_t remaining = contentLength_ - body;
    LinkStatus status;
    status.bodyBytes = static_cast<uint64_t>(body);
    status.totalBytes = static_cast<uint64_t>(contentLength_);
    statusRing_.Put(status);
    // Only a reply of exactly its announced length is a success; more than that fails below.
    succeeded_ = remaining == 0 && octetStream_;
    if (remaining < 0) {
        return -1;
    }
    return static_cast<int>(std::min<int64_t>(remaining, std::numeric_limits<int>::max()));
}

// False, and the request failed for good, when the file did not take the piece whole.
bool CLinkRequest::WriteBody(const char* bytes, int count) {
    if (count <= 0) {
        return true;
    }
    const bool whole = file_ != nullptr && files_ && !files_->WriteFile.empty() &&
                       files_->WriteFile(file_, bytes, 1, count) == count;
    if (!whole) {
        writeFailed_ = true;
        succeeded_ = false;
    }
    return whole;
}

std::string CLinkRequest::FailureText() {
    std::lock_guard<std::mutex> lock(failureMutex_);
    return failureText_;
}

void CLinkRequest::OnResult(int progress, int, const char* text) {
    if (progress == -1 && text != nullptr && text[0] != '\0') {
        std::lock_guard<std::mutex> lock(failureMutex_);
        failureText_ = text;
    }
    // A failure told while the connect still runs only gives its reason (see OnConnected).
    if (!connected_ || reported_.exchange(true)) {
        return;
    }
    // The client is closed, and the file shut, on the component thread.
    const bool failed = progress == -1 || !succeeded_;
    failed_ = failed;
    if (context_.RunAndReleaseTask.empty()) {
        return;  // no component thread to hand over to: the owner's stop closes it
    }
    RunInSession(&context_, session_, [this, failed](uint64_t) { AfterResult(failed); });
}

void CLinkRequest::AfterResult(bool failed) {
    Reset();
    if (failed) {
        DeletePart();
    } else {
        failed = !SettleFile(false);
    }
    failed_ = failed;
    SendResult(!failed);
}

void CLinkRequest::SendResult(bool success) {
    Json::Value params;
    params["success"] = success;
    // Page event "downloadLink" {success}: a download by link ended.
    Foundation::FirePageEvent(&context_, "downloadLink", params);
}

}  // namespace Avcore
