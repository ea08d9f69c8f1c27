#include "webservice/client/CHttpClient.h"

#include <arpa/inet.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "infra/base/CTime.h"
#include "infra/net/CGetHostByName.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrIPv6.h"
#include "infra/net/CSslStream.h"
#include "infra/net/WinsockCompat.h"
#include "webservice/HttpRequestHead.h"
#include "webservice/client/DigestAuth.h"
#include "webservice/client/HttpClientStreams.h"
#include "webservice/client/StatusRegistry.h"

namespace HttpServer {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The handler timer's shortest interval: the reactor does not run timers more often.
constexpr int64_t kShortestTimerUs = 3000;

int64_t NowUs() {
    return static_cast<int64_t>(General::Infra::CTime::getCurrentMicroSecond());
}

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// A value that goes into a quoted header field must not end the quote or the line.
bool FitsQuotedField(const std::string& value) {
    return value.find_first_of("\"\r\n") == std::string::npos;
}

// A value that goes into a header line must not end the line.
bool FitsHeaderLine(const std::string& value) {
    return value.find_first_of("\r\n") == std::string::npos;
}

constexpr const char* kUserAgent = "RIRODOZ 1.0";

bool IsLineNamed(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           EqualsIgnoreCase(line.substr(0, name.size()), name);
}

// The caller's header lines (each ending in "\r\n") without those the client writes itself.
std::string OtherHeaderLines(const std::string& lines) {
    std::string kept;
    size_t position = 0;
    while (position < lines.size()) {
        const size_t end = lines.find("\r\n", position);
        const size_t next = end == std::string::npos ? lines.size() : end + 2;
        const std::string_view line(lines.data() + position, next - position);
        if (!IsLineNamed(line, "Host") && !IsLineNamed(line, "Authorization") &&
            !IsLineNamed(line, "User-Agent") && line != "\r\n") {
            kept.append(line);
        }
        position = next;
    }
    return kept;
}

std::unique_ptr<General::NetFramework::CSockAddr> MakeAddress(const char* ip, int port) {
    const bool hasColon = std::strchr(ip, ':') != nullptr;
    const bool hasDot = std::strchr(ip, '.') != nullptr;
    if (hasColon || !hasDot) {
        return std::make_unique<General::NetFramework::CSockAddrIPv6>(ip, port);
    }
    return std::make_unique<General::NetFramework::CSockAddrIPv4>(ip, port);
}

// The numeric address of a host, found as MakeAddress would find it (a dotted name in IPv4, any
// other in IPv6 or else IPv4 mapped); a literal as it stands; "" when the lookup fails or is stopped.
std::string NumericAddress(const std::string& host, const std::atomic<bool>& stop) {
    using General::NetFramework::CGetHostByName;
    in_addr four{};
    if (host.find(':') != std::string::npos || inet_pton(AF_INET, host.c_str(), &four) == 1) {
        return host;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (host.find('.') != std::string::npos) {
        sockaddr_in found{};
        const CGetHostByName::Request request{host.c_str(), General::NetFramework::NET_AF_INET, 0};
        if (!CGetHostByName::Lookup(request, &found, sizeof(found), CGetHostByName::kLimitMs, &stop)) {
            return "";
        }
        return inet_ntop(AF_INET, &found.sin_addr, text, sizeof(text)) != nullptr ? text : "";
    }
    sockaddr_in6 found{};
    if (!CGetHostByName::LookupIPv6OrMapped(host.c_str(), found, CGetHostByName::kLimitMs, &stop)) {
        return "";
    }
    return inet_ntop(AF_INET6, &found.sin6_addr, text, sizeof(text)) != nullptr ? text : "";
}

// A connect thread may still run when the launcher unloads its libraries at its stop: this library
// stays mapped until the process ends, so the thread never returns into unmapped code.
void KeepThisLibraryLoaded() {
    static const bool kept = [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&KeepThisLibraryLoaded), &info) != 0 &&
            info.dli_fname != nullptr) {
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return true;
    }();
    (void)kept;
}

// A detached thread for one connect; it holds the client, whose close waits for no connect.
template <class Work>
bool StartConnectThread(Work work) {
    KeepThisLibraryLoaded();
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace

void CHttpClient::SendBuffer::reset() {
    std::fill(bytes.begin(), bytes.end(), 0);
    filled = 0;
    sent = 0;
    taken = 0;
}

CHttpClient::CHttpClient(int socketType) : socketType_(socketType) {
    stream_.reset(CreateHttpClientStream(socketType));
    if (stream_) {
        stream_->init();
    }
    for (int number = 0; number < kStateCount; ++number) {
        states_[number].reset(CreateStatusObject(number, *this));
    }
}

CHttpClient::~CHttpClient() = default;

bool CHttpClient::beginConnect(const char* ip) {
    Lock lock(mutex_);
    if (ip == nullptr || closed_ || lookupStopped_ || connected_ || !stream_) {
        return false;
    }
    std::lock_guard<std::mutex> connecting(connectingMutex_);
    // One client carries one request: it is connected once, by one connect.
    if (connecting_ > 0) {
        return false;
    }
    address_ = ip;
    host_ = ip;
    ++connecting_;
    return true;
}

void CHttpClient::leaveConnect() {
    bool last = false;
    {
        std::lock_guard<std::mutex> connecting(connectingMutex_);
        --connecting_;
        last = connecting_ == 0 && freeOnLeave_;
    }
    if (last) {
        Close();  // the client was closed meanwhile; from here on the reactor may delete it
    }
}

bool CHttpClient::lookUpAndConnect(const std::string& name, int port, const ConnectedCallback& told) {
    // Outside the lock, so that close() waits neither for the resolver nor for the handshake.
    const std::string numeric = NumericAddress(name, lookupStopped_);
    return !numeric.empty() && connectTo(numeric, port, told);
}

bool CHttpClient::connect(const char* ip, int port) {
    if (!beginConnect(ip)) {
        return false;
    }
    const bool connected = lookUpAndConnect(ip, port, ConnectedCallback());
    leaveConnect();
    return connected;
}

bool CHttpClient::connectLater(const char* ip, int port, const ConnectedCallback* connected) {
    if (!beginConnect(ip)) {
        return false;
    }
    const ConnectedCallback told = connected != nullptr ? *connected : ConnectedCallback();
    const bool started = StartConnectThread([this, name = std::string(ip), port, told] {
        if (!lookUpAndConnect(name, port, told)) {
            Lock lock(mutex_);
            if (!closed_ && !told.empty()) {
                told(false);
            }
        }
        leaveConnect();
    });
    if (!started) {
        leaveConnect();
    }
    return started;
}

bool CHttpClient::connectTo(const std::string& numeric, int port, const ConnectedCallback& told) {
    std::unique_ptr<IHttpSteam> fresh;
    std::unique_ptr<General::NetFramework::CSockAddr> address;
    General::NetFramework::CSslStream* tls = nullptr;
    {
        Lock lock(mutex_);
        if (closed_ || port <= 0 || port > 65535) {
            return false;
        }
        address = MakeAddress(numeric.c_str(), port);
        fresh.reset(CreateHttpClientStream(socketType_));
        if (!address->IsValid() || !fresh) {
            return false;
        }
        fresh->init();
        numericAddress_ = numeric;
        port_ = port;
        tls = dynamic_cast<General::NetFramework::CSslStream*>(fresh->getSock());
        if (socketType_ == Partsdeck::IHttpClient::VerifiedTls) {
            if (tls == nullptr) {
                return false;
            }
            tls->SetVerifyPeer(address_.c_str());  // the name asked for, not the address found
        }
        handshaking_ = tls;
    }
    // A TCP connect returns at once; a TLS one makes its handshake here, within its own limit.
    const int opened = fresh->connect(address.get(), nullptr);
    Lock lock(mutex_);
    handshaking_ = nullptr;
    if (closed_ || reported_) {
        return false;
    }
    if (opened != 0) {
        // A refused certificate is the caller's to tell: its reason goes with the failure.
        if (socketType_ == Partsdeck::IHttpClient::VerifiedTls && !tls->VerifyError().empty()) {
            report(-1, kCodeConnectFailed,
                   ("the server's certificate was refused: " + tls->VerifyError()).c_str());
        }
        return false;
    }
    closeStream();
    retireStream();
    stream_ = std::move(fresh);
    connected_ = true;
    goToState(lastCode_ == kCodeUnauthorized ? kUnAuthorized : kUnpacked);
    if (!watch(kMaskWrite, connectLimitUs_)) {
        closeStream();
        return false;
    }
    // Told under the lock, so that the caller hears of the connect before any result of the reply.
    if (!told.empty()) {
        told(true);
    }
    return true;
}

bool CHttpClient::setRequest(const char* user, const char* password, const char* uri, const char* host) {
    // The host names the device in the authenticated request; a reconnect still goes to the address
    // the caller connected to.
    Lock lock(mutex_);
    user_ = Text(user);
    password_ = Text(password);
    uri_ = Text(uri);
    host_ = Text(host);
    return true;
}

bool CHttpClient::setSendCallback(const PrepareCallback* prepare, const SourceCallback* source) {
    Lock lock(mutex_);
    prepare_ = prepare != nullptr ? *prepare : PrepareCallback();
    source_ = source != nullptr ? *source : SourceCallback();
    return true;
}

bool CHttpClient::setRecvCallback(const SinkCallback* sink, const ResultCallback* result) {
    Lock lock(mutex_);
    sink_ = sink != nullptr ? *sink : SinkCallback();
    result_ = result != nullptr ? *result : ResultCallback();
    return true;
}

bool CHttpClient::close() {
    {
        Lock lock(mutex_);
        if (closed_) {
            return true;
        }
        closed_ = true;
        deadlineUs_ = 0;
        closeStream();
        if (handshaking_ != nullptr) {
            handshaking_->AbortConnect();
        }
    }
    lookupStopped_ = true;
    {
        // No callback runs any more; a connect still on its way frees the client when it leaves.
        std::lock_guard<std::mutex> connecting(connectingMutex_);
        if (connecting_ > 0) {
            freeOnLeave_ = true;
            return true;
        }
    }
    // From here on the reactor may delete this object at any time: nothing of it is touched.
    Close();
    return true;
}

void CHttpClient::stopConnect() {
    lookupStopped_ = true;
    Lock lock(mutex_);
    if (handshaking_ != nullptr) {
        handshaking_->AbortConnect();
    }
}

void CHttpClient::setTimeLimits(int64_t connectUs, int64_t replyUs) {
    Lock lock(mutex_);
    connectLimitUs_ = connectUs;
    replyLimitUs_ = replyUs;
}

void CHttpClient::goToState(int number) {
    if (number < 0 || number >= kStateCount || !states_[number]) {
        return;
    }
    currentNumber_ = number;
    states_[number]->enter();
}

IHttpStatus* CHttpClient::currentState() {
    return states_[currentNumber_].get();
}

int CHttpClient::connectStatus() {
    return stream_ ? stream_->getConnectStatus() : -2;
}

int CHttpClient::runPrepare() {
    return prepare_.empty() ? 0 : prepare_();
}

int CHttpClient::callerSource(int offset, char* buffer, int capacity) {
    return source_.empty() ? 0 : source_(offset, buffer, capacity);
}

int CHttpClient::readRequestBytes(int offset, char* buffer, int capacity) {
    if (offset < 0 || buffer == nullptr || capacity <= 0) {
        return 0;
    }
    if (offset < requestLength_) {
        const int count = std::min(capacity, requestLength_ - offset);
        std::memcpy(buffer, request_.data() + offset, static_cast<size_t>(count));
        return count;
    }
    return callerSource(sourceResume_ + (offset - requestLength_), buffer, capacity);
}

std::string CHttpClient::authorizationLine(const std::string& method, const std::string& uri) {
    const std::string realm = ChallengeField(challenge_, "realm");
    const std::string nonce = ChallengeField(challenge_, "nonce");
    const std::string cnonce = MakeClientNonce();
    if (cnonce.empty()) {
        return "";
    }
    for (const std::string& field : {user_, uri, realm, nonce}) {
        if (!FitsQuotedField(field)) {
            return "";
        }
    }
    const std::string response = DigestResponse(method, user_, password_, uri, realm, nonce, cnonce);
    return "Authorization: Digest username=\"" + user_ + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
           "\", uri=\"" + uri + "\", response=\"" + response + "\", qop=auth, nc=" + kDigestNonceCount +
           ", cnonce=\"" + cnonce + "\"\r\n";
}

int CHttpClient::buildResendRequest() {
    std::fill(request_.begin(), request_.end(), 0);
    requestLength_ = 0;
    sourceResume_ = 0;
    if (challenge_.find("Digest") == std::string::npos) {
        // Nothing to answer (a redirect, or a challenge of another scheme): the caller's request
        // goes out again as it is.
        return 0;
    }
    // The caller's own request head, read again from the start of its source.
    std::string head;
    std::vector<char> piece(kBufferSize);
    size_t headerEnd = std::string::npos;
    while ((headerEnd = head.find("\r\n\r\n")) == std::string::npos && head.size() < kBufferSize) {
        const int capacity = kBufferSize - static_cast<int>(head.size());
        const int got = callerSource(static_cast<int>(head.size()), piece.data(), capacity);
        if (got < 0 || got > capacity) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        head.append(piece.data(), static_cast<size_t>(got));
    }
    if (headerEnd == std::string::npos) {
        return -1;
    }
    const size_t requestLineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, requestLineEnd);
    const size_t methodEnd = requestLine.find(' ');
    const size_t targetEnd =
        methodEnd == std::string::npos ? std::string::npos : requestLine.find(' ', methodEnd + 1);
    if (methodEnd == 0 || targetEnd == std::string::npos || targetEnd == methodEnd + 1) {
        return -1;
    }
    const std::string method = requestLine.substr(0, methodEnd);
    // The uri names the resource without its leading "/"; without one of its own it is the target of
    // the caller's request line.
    std::string uri = uri_.empty() ? requestLine.substr(methodEnd + 1, targetEnd - methodEnd - 1) : uri_;
    uri.erase(0, uri.find_first_not_of('/'));
    const std::string host = host_.empty() ? address_ : host_;
    const std::string authorization = authorizationLine(method, uri);
    if (authorization.empty() || !FitsHeaderLine(host) || !FitsHeaderLine(uri)) {
        return -1;
    }
    // The device's usual request, with the caller's method; the caller's other header lines follow
    // it and its bytes after the head come from its own source.
    const std::string request =
        method + " /" + uri + " HTTP/1.0\r\nHost: " + host + "\r\n" + authorization +
        "User-Agent: " + kUserAgent + "\r\n" +
        OtherHeaderLines(head.substr(requestLineEnd + 2, headerEnd - requestLineEnd)) + "\r\n";
    if (request.size() > kBufferSize) {
        return -1;
    }
    std::memcpy(request_.data(), request.data(), request.size());
    requestLength_ = static_cast<int>(request.size());
    sourceResume_ = static_cast<int>(headerEnd + 4);
    return requestLength_;
}

bool CHttpClient::watch(int mask, int64_t limitUs) {
    if (!stream_ || !stream_->isOpen()) {
        return false;
    }
    const int reactorLimit = static_cast<int>(std::min<int64_t>(limitUs, INT32_MAX));
    if (RegisterSock(stream_->getSock(), mask, reactorLimit) != 0) {
        return false;
    }
    armDeadline(limitUs);
    return true;
}

void CHttpClient::unwatch(int mask) {
    if (stream_ && stream_->isOpen()) {
        UnregisterSock(stream_->getSock(), mask);
    }
}

int CHttpClient::deliver(const char* data, int length) {
    return sink_.empty() ? 0 : sink_(data, length);
}

void CHttpClient::keepChallenge(const char* data, int length) {
    challenge_.assign(data, static_cast<size_t>(length));
}

void CHttpClient::report(int progress, int code, const char* text) {
    if (reported_ || closed_) {
        return;
    }
    reported_ = true;
    deadlineUs_ = 0;
    if (!result_.empty()) {
        result_(progress, code, text != nullptr ? text : "");
    }
}

void CHttpClient::closeStream() {
    if (stream_ && stream_->isOpen()) {
        RemoveSock(stream_->getSock());
        stream_->close();
    }
}

void CHttpClient::retireStream() {
    // The socket is already closed and out of the reactor; the object goes with the client.
    if (stream_) {
        retired_.push_back(std::move(stream_));
    }
}

void CHttpClient::reconnect(bool toTls) {
    lastCode_ = kCodeUnauthorized;
    closeStream();
    if (toTls) {
        // A verified client stays verified on its redirect.
        if (socketType_ != Partsdeck::IHttpClient::VerifiedTls) {
            socketType_ = 1;
        }
        port_ = redirectPort_;
    }
    {
        std::lock_guard<std::mutex> connecting(connectingMutex_);
        ++connecting_;
    }
    // The new connection (a TLS handshake after a redirect) is made on a thread of its own: neither
    // the reactor nor a close waits for it.
    const bool started = StartConnectThread([this, numeric = numericAddress_, port = port_] {
        if (!connectTo(numeric, port, ConnectedCallback())) {
            Lock lock(mutex_);
            closeStream();
            report(-1, kCodeConnectFailed, "");
        }
        leaveConnect();
    });
    if (!started) {
        {
            std::lock_guard<std::mutex> connecting(connectingMutex_);
            --connecting_;
        }
        report(-1, kCodeConnectFailed, "");
    }
}

void CHttpClient::onTimeout() {
    closeStream();
    report(-1, kCodeSocketError, "");
}

bool CHttpClient::ownsEvent(int fd) {
    return !closed_ && stream_ && fd == stream_->getHandle();
}

int CHttpClient::handle_input(int fd) {
    Lock lock(mutex_);
    if (closed_ || reported_) {
        return 0;
    }
    IHttpStatus* state = currentState();
    if (!ownsEvent(fd) || state == nullptr) {
        closeStream();
        return 0;
    }
    refreshDeadline();
    const int code = state->onInput();
    lastCode_ = code;
    if (code == kCodeUnauthorized && !challengeAnswered_) {
        challengeAnswered_ = true;
        reconnect(false);
        return 0;
    }
    if (code == kCodeRedirect && !redirected_) {
        redirected_ = true;
        reconnect(true);
        return 0;
    }
    if (code != kCodeOk) {
        // Also a second challenge (the credentials were refused) and a second redirect.
        closeStream();
        state->reportResult(-1);
        return 0;
    }
    if (state->isFinished()) {
        report(100, kCodeOk, "");
    }
    return 0;
}

int CHttpClient::handle_output(int fd) {
    Lock lock(mutex_);
    if (closed_ || reported_) {
        return -1;
    }
    IHttpStatus* state = currentState();
    if (!ownsEvent(fd) || state == nullptr) {
        closeStream();
        report(-1, kCodeReceiveFailed, "");
        return -1;
    }
    refreshDeadline();
    const int code = state->onOutput();
    if (code != kCodeOk) {
        closeStream();
        state->reportResult(-1);
    }
    return 0;
}

int CHttpClient::handle_exception(int fd) {
    Lock lock(mutex_);
    if (ownsEvent(fd)) {
        closeStream();
        report(-1, kCodeSocketError, "");
    }
    return -1;
}

int CHttpClient::handle_input_timeout(int fd) {
    Lock lock(mutex_);
    if (ownsEvent(fd)) {
        onTimeout();
    }
    return 0;
}

int CHttpClient::handle_output_timeout(int fd) {
    return handle_input_timeout(fd);
}

void CHttpClient::armDeadline(int64_t limitUs) {
    const int64_t now = NowUs();
    limitUs_ = limitUs;
    deadlineUs_ = now + limitUs;
    if (timerArmed_ && timerDueUs_ <= deadlineUs_) {
        return;
    }
    // The reactor's socket limits tick in half seconds; this timer keeps short limits exact. A timer
    // due later than the new deadline is left to lapse.
    const int64_t interval = std::max(limitUs, kShortestTimerUs);
    const int64_t timerId = SetTimer(interval);
    if (timerId == 0) {
        return;
    }
    timerArmed_ = true;
    timerId_ = static_cast<int>(timerId);
    timerDueUs_ = now + interval;
}

void CHttpClient::holdHeadDeadline(int64_t limitUs) {
    armDeadline(limitUs);
    headDeadlineHeld_ = true;
}

void CHttpClient::releaseHeadDeadline() {
    headDeadlineHeld_ = false;
    limitUs_ = replyLimitUs_;
    refreshDeadline();
}

void CHttpClient::refreshDeadline() {
    if (deadlineUs_ != 0 && !headDeadlineHeld_) {
        deadlineUs_ = NowUs() + limitUs_;
    }
}

int64_t CHttpClient::handle_timer(int timerId) {
    Lock lock(mutex_);
    if (timerId != timerId_) {
        return -1;
    }
    if (closed_ || reported_ || deadlineUs_ == 0) {
        timerArmed_ = false;
        return -1;
    }
    const int64_t now = NowUs();
    if (now < deadlineUs_) {
        const int64_t interval = std::max(deadlineUs_ - now, kShortestTimerUs);
        timerDueUs_ = now + interval;
        return interval;
    }
    timerArmed_ = false;
    onTimeout();
    return -1;
}

int CHttpClient::handle_close(General::NetFramework::CNetHandler* handler) {
    delete this;
    return 0;
}

}  // namespace HttpServer
