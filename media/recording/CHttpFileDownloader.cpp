/*
 * Fetches one file from a device with an HTTP GET and writes the body through a packager into a
 * part file, which is kept as the output only when whole. Start opens the output, builds the
 * request and connects; the client then pulls the request from ReadRequest and pushes the reply
 * into OnReply, which cuts off the head and puts progress into a ring that GetStatus reads.
 * Failures seen in client callbacks are handed to the component thread. Each transfer ends in
 * CloseTransfer, and a transfer number raised at start and close lets late tasks see that theirs
 * is gone.
 */
#include "media/recording/CHttpFileDownloader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string_view>

#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "media/core/UrlConverter.h"
#include "media/core/UrlConverterTable.h"
#include "media/core/utils/StringUtils.h"
#include "media/recording/CRecordPackagerFactory.h"
#include "media/recording/RecordDownloadRules.h"
#include "media/recording/RecordingPaths.h"
#include "platform/FileNameParts.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr const char* kCookieUrl = "Onvif/device_service";
constexpr int kCodeComplete = 0;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Text(const char* text) {
    return text == nullptr ? "" : text;
}

}  // namespace

CHttpFileDownloader::CHttpFileDownloader(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CHttpFileDownloader;
    // The client is handed the addresses of these members, so they are bound once and must outlive
    // any client still open.
    lengthCallback_.bind(this, &C::RequestLength);
    sourceCallback_.bind(this, &C::ReadRequest);
    sinkCallback_.bind(this, &C::OnReply);
    resultCallback_.bind(this, &C::OnResult);
    connectedCallback_.bind(this, &C::OnConnected);
    clients_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpClientFactorySet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
}

CHttpFileDownloader::~CHttpFileDownloader() {
    // The session is raised before the close, so a task still queued through RunInSession does not
    // run on the destroyed object.
    session_->fetch_add(1);
    CloseTransfer();  // owners reset first; a client still held must not report to a freed object
}

// Answers "none" when the remote file already has the wanted format, so no conversion is asked
// for. For "rec.dav" and "DAV" the extension ".dav" loses its dot and matches without regard to
// case; for "mp4" the answer is "mp4". Underscores are dropped first, so ".dav_" matches "dav"
// too.
std::string CHttpFileDownloader::PackagerNameFor(const std::string& remotePath, const std::string& format) {
    // A name without an extension is compared whole, its first character cut as a dot would be.
    const std::string_view dotted = platform::ExtensionOf(remotePath);
    std::string extension(dotted.empty() ? platform::FileNameOf(remotePath) : dotted);
    std::erase(extension, '_');
    const std::string bare = extension.empty() ? "" : extension.substr(1);
    return Lower(bare) == Lower(format) ? "none" : format;
}

// Only the format is lowered: "Cam1" and "DAV" give "Cam1.dav".
std::string CHttpFileDownloader::FileNameFor(const std::string& prefix, const std::string& format) {
    return prefix + "." + Lower(format);
}

// --- starting ---

bool CHttpFileDownloader::Start(int deviceID, const char* remotePath, const char* saveDir, const char* prefix,
                                const char* format, const char* urlPrefix, StartedCallback started) {
    // One object carries one transfer at a time, so a client left from an earlier start is closed
    // before its fields are reused.
    if (client_ != nullptr) {
        CloseTransfer();
    }
    const std::string path = Text(remotePath);
    const std::string prefixText = Text(urlPrefix);
    // Page input never reaches the request line unchecked: control characters refuse it.
    if (remotePath == nullptr || saveDir == nullptr || prefix == nullptr || format == nullptr ||
        HasControlCharacter(path) || HasControlCharacter(prefixText)) {
        return false;
    }
    // From here on a packager holds an open part file, so a refusal before the client exists must
    // go through CloseTransfer, which closes and removes it.
    if (!OpenOutput(path, Foundation::HostFileService::NormalizePath(saveDir), prefix, format)) {
        return false;
    }
    deviceID_ = deviceID;
    const bool tls = remoteDevices_ && !remoteDevices_->Slot21.empty() && remoteDevices_->Slot21(deviceID);
    const std::string user =
        devices_ && !devices_->GetUserName.empty() ? devices_->GetUserName(deviceID) : "";
    const std::string password =
        devices_ && !devices_->GetPassword.empty() ? devices_->GetPassword(deviceID) : "";
    const std::string host =
        devices_ && !devices_->GetDeviceAddress.empty() ? Text(devices_->GetDeviceAddress(deviceID)) : "";
    // Only the path is percent-encoded; the prefix goes in as given and must already be in URL
    // form.
    const std::string url = prefixText + PercentEncodePath(path);
    if (!BuildRequest(url, host, user)) {
        CloseTransfer();
        return false;
    }
    client_ =
        clients_ && !clients_->createHttpClient.empty()
            ? clients_->createHttpClient(tls ? Partsdeck::IHttpClient::Tls : Partsdeck::IHttpClient::Tcp)
            : nullptr;
    if (client_ == nullptr) {
        CloseTransfer();
        return false;
    }
    diskFullPending_ = true;
    spaceChecked_ = IsSpaceCheckedProduct(customer_.get());
    // The number changes before the client can call back, so each callback captures the number of
    // its own transfer.
    ++transfer_;
    client_->setSendCallback(&lengthCallback_, &sourceCallback_);
    client_->setRecvCallback(&sinkCallback_, &resultCallback_);
    client_->setRequest(user.c_str(), password.c_str(), url.c_str(), host.c_str());
    // Cleared before connecting, because replies may follow at once and CloseTransfer accepts a
    // file as whole only while this is false.
    stopped_ = false;
    const int port = devices_ && !devices_->GetDevicePort.empty() ? devices_->GetDevicePort(deviceID) : 0;
    // Without a callback the return value is the result of the connect. With one, true only means
    // that the connect is on its way, and its result goes to the callback.
    if (!started) {
        return client_->connect(host.c_str(), port);
    }
    // Stored before connectLater, so a result that comes at once finds it. A refused start drops
    // it again: the caller then hears the false return alone.
    started_ = std::move(started);
    if (!client_->connectLater(host.c_str(), port, &connectedCallback_)) {
        started_ = nullptr;
        return false;
    }
    return true;
}

void CHttpFileDownloader::OnConnected(bool connected) {
    RunInSession(&context_, session_, [this, connected, transfer = transfer_.load()](uint64_t) {
        if (transfer != transfer_ || !started_) {
            return;  // the transfer was closed meanwhile
        }
        // Moved out and cleared before the call, so it is told once and may itself start or close
        // a transfer on this object.
        StartedCallback told = std::move(started_);
        started_ = nullptr;
        told(connected);
    });
}

bool CHttpFileDownloader::OpenOutput(const std::string& remotePath, const std::string& saveDir,
                                     const std::string& prefix, const std::string& format) {
    saveDir_ = saveDir;
    fileName_ = prefix;
    const std::string name = PackagerNameFor(remotePath, format);
    packager_.reset(CRecordPackagerFactory().Create(name.c_str(), &context_));
    if (!packager_) {
        return false;
    }
    fileName_ = FileNameFor(prefix, format);
    // The bytes go under the part name. PartPath applies PartNameOf to the whole path instead of
    // the bare name, and both must lead to the same file, or CloseTransfer would miss it.
    if (!packager_->Open(saveDir_.c_str(), PartNameOf(fileName_).c_str())) {
        packager_.reset();
        return false;
    }
    return true;
}

bool CHttpFileDownloader::BuildRequest(const std::string& url, const std::string& host,
                                       const std::string& user) {
    // The host stands in a header line of its own; a line break or space in it would change the
    // shape of the request head.
    if (HasControlCharacter(host) || host.find(' ') != std::string::npos) {
        return false;
    }
    // An HTTP/1.0 request is not answered in chunked coding, which OnReply could not take apart:
    // it writes the body bytes as they come.
    std::string head = "GET /" + url + " HTTP/1.0\r\nHost: " + host +
                       "\r\nConnection: Keep-Alive\r\nUser-Agent: RIRODOZ 1.0\r\n";
    // Only URLs holding this path carry the session cookie. The session ID is copied out under the
    // table's lock, which is released before the checks.
    if (url.find(kCookieUrl) != std::string::npos) {
        std::string session;
        {
            const std::unique_lock<std::mutex> lock = LockUrlConverterTable();
            GetSessionId(GetUrlConverterTable(), session);
        }
        // Both go into a header: only cookie characters.
        if (!IsCookieValue(session) || !IsCookieValue(user)) {
            return false;
        }
        head += "Cookie: secure; secure; QWebClientSessionID=" + session + ";username=" + user + "\r\n";
    }
    request_ = head + "\r\n";
    return true;
}

// --- the client's callbacks ---

int CHttpFileDownloader::RequestLength() {
    return static_cast<int>(request_.size());
}

// Serves the request in pieces. With 200 bytes and a maximum of 128, offset 0 gives 128 bytes,
// offset 128 gives 72 and offset 200 gives 0.
int CHttpFileDownloader::ReadRequest(int offset, char* buffer, int maximum) {
    if (buffer == nullptr || offset < 0 || maximum <= 0 || static_cast<size_t>(offset) >= request_.size()) {
        return 0;
    }
    const size_t count =
        std::min(static_cast<size_t>(maximum), request_.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, request_.data() + offset, count);
    return static_cast<int>(count);
}

// Answers how many body bytes are still missing, or -1 to give up. With a head of 200 bytes, a
// Content-Length of 1000 and a first piece of 700, 500 bytes are written and 500 is returned; the
// next 500 bring it to 0.
int CHttpFileDownloader::OnReply(const char* data, int length) {
    if (length < 0 || data == nullptr) {
        return 0;
    }
    receivedBytes_ += length;
    if (!headerDone_) {
        if (headerBytes_ == 0) {
            headerBytes_ = std::min<int64_t>(length, kHeaderBlockSize);
            std::memcpy(headerBlock_, data, static_cast<size_t>(headerBytes_));
        }
        if (headerBytes_ == 0) {
            return 1;  // an empty piece tells nothing yet
        }
        // The client hands the whole head over in its first piece: the length is its one
        // Content-Length line's, whatever the spelling of the name or another name that holds it.
        const std::string_view piece(data, static_cast<size_t>(length));
        const size_t headEnd = piece.find("\r\n\r\n");
        contentLength_ = GetStrictContentLength(data, length);
        // Without an announced length neither the progress nor the wholeness of the file could be
        // judged, so such a reply is refused.
        if (contentLength_ < 0 || headEnd == std::string_view::npos) {
            return -1;
        }
        headerLength_ = static_cast<int64_t>(headEnd + 4);
        headerDone_ = true;
        // The first piece may already hold the start of the body behind the head.
        if (length > headerLength_ &&
            !WriteBody(data + headerLength_, length - static_cast<int>(headerLength_))) {
            return FailWrite();
        }
    } else if (!WriteBody(data, length)) {
        return FailWrite();
    }
    const int64_t body = receivedBytes_ - headerLength_;
    // Worked out in 64 bits and then capped: 3000000000 missing bytes are answered as 2147483647.
    // A body longer than announced makes it negative and ends in -1.
    const int64_t remaining = std::min<int64_t>(contentLength_ - body, std::numeric_limits<int>::max());
    DownloadStatus status;
    status.bodyBytes = static_cast<uint32_t>(writtenBytes_);
    status.totalBytes = static_cast<uint32_t>(contentLength_);
    statusRing_.Put(status);
    return remaining < 0 ? -1 : static_cast<int>(remaining);
}

// What the file lacks now it lacks for good: the transfer fails and the client stops.
int CHttpFileDownloader::FailWrite() {
    HandOverFailure();
    return -1;
}

bool CHttpFileDownloader::WriteBody(const char* data, int length) {
    // The space is asked for first on purpose: HasDiskSpace also tells the page about a full disk,
    // even for products whose writes are tried regardless.
    if (!HasDiskSpace(static_cast<uint64_t>(length)) && spaceChecked_) {
        return false;  // dropped for lack of space
    }
    if (!packager_) {
        return false;
    }
    const int answer = packager_->Write(reinterpret_cast<const unsigned char*>(data), length);
    // The packager judges its own answer, and only a piece taken whole is counted, since
    // CloseTransfer compares this count with the announced length.
    if (!packager_->IsWholeWrite(answer, length)) {
        return false;
    }
    writtenBytes_ += length;
    return true;
}

// The free space of the save folder's own file system.
bool CHttpFileDownloader::HasDiskSpace(uint64_t bytes) {
    if (GetDiskFreeBytes(saveDir_.c_str()) >= bytes) {
        return true;
    }
    // The exchange lets only the first short piece raise the event. The flag then stays false
    // until the transfer ends, which GetStatus reads as a failure for space-checked products. The
    // folder is copied because the event is sent later.
    if (diskFullPending_.exchange(false)) {
        const std::string folder = saveDir_;
        RunInSession(&context_, session_, [this, folder](uint64_t) {
            Json::Value params;
            params["path"] = folder;
            Foundation::FirePageEvent(&context_, "RecordDiskFull", params);
        });
    }
    return false;
}

// Success closes nothing here: the file stays open until Finish, Stop or Reset ends the transfer.
void CHttpFileDownloader::OnResult(int, int code, const char*) {
    // A redirect the client did not follow (its second) is a failure as any other.
    if (code == kCodeComplete) {
        return;
    }
    HandOverFailure();
}

void CHttpFileDownloader::HandOverFailure() {
    // The client is not closed inside its own callback: the component thread ends the transfer.
    // There the progress turns to failed in the step that sends "DownLoadError", so a page that
    // reads the failure has had the event.
    if (context_.RunAndReleaseTask.empty()) {
        stopped_ = true;
        return;  // no component thread to hand over to: the owner's reset closes it
    }
    // Read now and not inside the task, so that a transfer closed or replaced before the task runs
    // is left alone.
    const uint64_t transfer = transfer_;
    RunInSession(&context_, session_, [this, transfer](uint64_t) { OnTransferFailed(transfer); });
}

void CHttpFileDownloader::OnTransferFailed(uint64_t transfer) {
    if (transfer != transfer_ || client_ == nullptr) {
        return;  // already reset by its owner, or another transfer by now
    }
    stopped_ = true;
    Reset();  // stopped: what arrived is not kept
    FireTransferError();
}

void CHttpFileDownloader::FireTransferError() {
    Foundation::FirePageEvent(&context_, "DownLoadError", Json::Value());
}

// --- stopping ---

bool CHttpFileDownloader::CloseTransfer(bool keepPart) {
    // The number is raised first, so queued results and failures of this transfer are dropped. The
    // client goes before the packager because its callbacks write into the packager.
    ++transfer_;
    started_ = nullptr;
    if (client_ != nullptr) {
        // No callback runs once close has returned.
        client_->close();
        client_ = nullptr;
    }
    bool whole = false;
    if (packager_) {
        // Only a body of the announced length, every byte of it written, is a whole file.
        const bool arrived =
            headerDone_ && contentLength_ >= 0 && writtenBytes_ >= contentLength_ && !stopped_;
        const bool closed = packager_->Close(arrived || keepPart);
        packager_.reset();
        if (arrived && closed) {
            whole = KeepWholeStream(PartPath(), OutputPath());
        } else if (!keepPart || !closed) {
            // A part that is not whole stays on disk only when the caller asked to keep it and the
            // packager closed it without error.
            DeleteFileUtf8(PartPath().c_str());
        }
    }
    // These values make the next transfer's first piece be read as a head again.
    std::memset(headerBlock_, 0, sizeof(headerBlock_));
    headerLength_ = -1;
    contentLength_ = -1;
    headerBytes_ = 0;
    receivedBytes_ = 0;
    writtenBytes_ = 0;
    headerDone_ = false;
    request_.clear();
    return whole;
}

bool CHttpFileDownloader::Reset() {
    EndTransfer();
    return true;
}

// Unlike Reset, this leaves an unfinished part file on disk.
bool CHttpFileDownloader::Stop() {
    EndTransfer(true);
    return true;
}

// The caller learns here whether the file is whole; if it is not, the page gets the same error
// event as for a failed transfer.
bool CHttpFileDownloader::Finish() {
    if (EndTransfer()) {
        return true;
    }
    FireTransferError();
    return false;
}

bool CHttpFileDownloader::EndTransfer(bool keepPart) {
    // The close must come before stopped_ is set, as CloseTransfer would otherwise take no file as
    // whole. The ring is emptied after it, when no callback can put another status in.
    const bool whole = CloseTransfer(keepPart);
    statusRing_.Reset();
    stopped_ = true;
    diskFullPending_ = true;
    return whole;
}

std::string CHttpFileDownloader::OutputPath() const {
    auto files = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    return JoinRecordingPath(files, saveDir_, fileName_);
}

std::string CHttpFileDownloader::PartPath() const {
    return PartNameOf(OutputPath());
}

// --- status ---

DownloadStatus CHttpFileDownloader::GetStatus() {
    DownloadStatus status;
    // Failures are checked before the ring, so an older progress value cannot hide them.
    if (stopped_) {
        status.failed = true;
        return status;
    }
    if (!diskFullPending_ && spaceChecked_) {
        status.failed = true;
        return status;
    }
    const DownloadStatus* latest = statusRing_.Take();
    // With no status to take, the answer is "not started", which is not a failure.
    if (latest == nullptr) {
        status.started = false;
        return status;
    }
    return *latest;
}

}  // namespace Avcore
