#include "webservice/CHttpQvSession.h"

#include <chrono>

#include "webservice/CHttpRequstHandler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/CWebSocketRequestHandler.h"
#include "webservice/HttpRequestHead.h"
#include "webservice/StreamSend.h"

namespace HttpServer {
namespace {

constexpr size_t kReadStep = 2048;
// One handle_input reads at most this much before handling it; the rest stays readable and comes
// with the next call, so a fast sender cannot make one read grow without bound.
constexpr size_t kReadLimitPerCall = 1u << 20;
constexpr char kForbidden[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr char kGreeting[] = "pushport connect ok";

}  // namespace

CHttpQvSession::CHttpQvSession(int managerId, std::string rootFolder, int servicePort)
    : managerId_(managerId), rootFolder_(std::move(rootFolder)), servicePort_(servicePort) {}

CHttpQvSession::~CHttpQvSession() = default;

int CHttpQvSession::start(Foundation::CSharedPtr<IHttpSteam> stream) {
    if (!stream) {
        closeSession();
        return -1;
    }
    stream_ = stream;
    return RegisterSock(stream_->getSock(), 9, 0);
}

bool CHttpQvSession::readAvailable(std::vector<char>& buffer, size_t& used) {
    buffer.assign(kReadStep, 0);
    used = 0;
    while (used < kReadLimitPerCall) {
        const int free = static_cast<int>(buffer.size() - used);
        const int got = stream_->recv(buffer.data() + used, free);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<size_t>(got);
        if (got == free) {
            buffer.resize(buffer.size() + kReadStep, 0);
        }
    }
    if (used == buffer.size()) {
        buffer.push_back(0);
    }
    return true;
}

int CHttpQvSession::handle_input(int fd) {
    if (!stream_ || fd != stream_->getHandle()) {
        return 0;
    }
    std::vector<char> buffer;
    size_t used = 0;
    if (!readAvailable(buffer, used)) {
        closeAndNotify();
        return 0;
    }
    if (used == 0) {
        return 0;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == kStateClosed) {
        return 0;
    }
    const bool first = state_ == kStateNew;
    ++inUse_;
    IRequestHandler* handler = handler_.get();
    lock.unlock();

    if (first) {
        handler = chooseHandler(buffer.data(), used);
    } else {
        int length = static_cast<int>(used);
        handler->handleMsg(buffer.data(), &length);
    }

    lock.lock();
    if (first && handler != nullptr) {
        handler_.reset(handler);
        if (state_ == kStateNew) {
            state_ = kStateChosen;
        }
    }
    --inUse_;
    const bool close = closeRequested_ || (first && handler == nullptr);
    lock.unlock();
    idle_.notify_all();
    if (close) {
        closeAndNotify();
    }
    return 0;
}

IRequestHandler* CHttpQvSession::chooseHandler(const char* request, size_t length) {
    const CServiceConfig& config = ServiceConfig();
    const std::string key = ParseWebSocketKey(request);
    if (key.empty()) {
        auto* http = new CHttpRequstHandler(stream_, config, servicePort_);
        http->setRootPath(rootFolder_.c_str());
        int bytes = static_cast<int>(length);
        http->handleMsg(request, &bytes);
        return http;
    }
    const std::string_view head(request, length);
    const auto host = FindHeaderValue(head, "Host");
    if (!host || !IsLoopbackHostForPort(*host, servicePort_) ||
        !IsAllowedOrigin(FindHeaderValue(head, "Origin"), config.allowedOrigins)) {
        SendAll(*stream_, kForbidden, sizeof(kForbidden) - 1, config.sendTimeoutMs);
        return nullptr;
    }
    auto* socket =
        new CWebSocketRequestHandler(fastdelegate::MakeDelegate(this, &CHttpQvSession::onHandlerClose),
                                     stream_, config, CurrentPluginBinder());
    socket->handshake(key.c_str());
    int greetingLength = static_cast<int>(sizeof(kGreeting) - 1);
    socket->sendMsg(0, kGreeting, &greetingLength);
    socket->setRootPath(rootFolder_.c_str());
    return socket;
}

void CHttpQvSession::onHandlerClose() {
    // Called from inside the handler's handleMsg: the session ends once that call has returned.
    std::lock_guard<std::mutex> lock(mutex_);
    closeRequested_ = true;
}

void CHttpQvSession::closeSession() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == kStateClosed) {
        // Another thread is closing: let it finish unbinding, so that a server stop returns only
        // when every plugin is gone. Bounded, because that thread may wait for the component
        // thread, which may be the one waiting here.
        idle_.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [this] { return handlerGone_; });
        return;
    }
    state_ = kStateClosed;
    idle_.wait(lock, [this] { return inUse_ == 0; });
    std::unique_ptr<IRequestHandler> handler = std::move(handler_);
    lock.unlock();
    if (stream_) {
        RemoveSock(stream_->getSock());
    }
    handler.reset();
    lock.lock();
    handlerGone_ = true;
    lock.unlock();
    idle_.notify_all();
    Close();
}

void CHttpQvSession::closeAndNotify() {
    closeSession();
    Notify(managerId_, kMessageSessionClosed, GetID());
}

int CHttpQvSession::handle_exception(int fd) {
    closeAndNotify();
    return 0;
}

int CHttpQvSession::handle_input_timeout(int fd) {
    closeAndNotify();
    return 0;
}

int CHttpQvSession::handle_output_timeout(int fd) {
    closeAndNotify();
    return 0;
}

int CHttpQvSession::handle_other(int value) {
    closeAndNotify();
    return 0;
}

int CHttpQvSession::handle_close(General::NetFramework::CNetHandler* handler) {
    delete this;
    return 0;
}

}  // namespace HttpServer
