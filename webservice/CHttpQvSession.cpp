#include "webservice/CHttpQvSession.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "infra/base/CTime.h"
#include "infra/net/CSock.h"
#include "infra/net/EventBits.h"
#include "webservice/CServiceConfig.h"
#include "webservice/CWriteBehind.h"
#include "platform/StaticTls.h"

namespace HttpServer {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
// One event reads at most this much; the rest stays readable and comes with the next event, so a
// fast sender cannot hold a pool thread.
constexpr size_t kReadLimitPerEvent = 1u << 20;

int64_t NowMs() {
    return static_cast<int64_t>(General::Infra::CTime::getCurrentMilliSecond());
}

// The timer checks the limits four times within the shortest of them, at most once a second.
int64_t TimerIntervalUs(const CServiceConfig& config) {
    const int shortest =
        std::min({config.requestHeadTimeoutMs, config.httpIdleTimeoutMs, config.closeTimeoutMs});
    const int64_t intervalMs = std::clamp<int64_t>(shortest / 4, 5, 1000);
    return intervalMs * 1000;
}

// A plain TCP stream in non-blocking mode: its send may be called from any thread beside the
// reactor's reads and never waits for the peer.
bool WritesWithoutBlocking(IHttpSteam& stream) {
    General::NetFramework::CSock* sock = stream.getSock();
    return sock != nullptr && sock->GetType() == General::NetFramework::CSock::SOCK_TYPE_STREAM &&
           !sock->GetBlockOpt();
}

}  // namespace

CHttpQvSession::CHttpQvSession(int managerId, std::string rootFolder, int servicePort,
                               std::shared_ptr<CSessionSlots> slots)
    : managerId_(managerId),
      slots_(std::move(slots)),
      rootFolder_(std::move(rootFolder)),
      servicePort_(servicePort) {}

CHttpQvSession::~CHttpQvSession() = default;

int CHttpQvSession::start(Foundation::CSharedPtr<IHttpSteam> stream, std::string firstBytes) {
    if (!stream) {
        closeSession();
        return -1;
    }
    stream_ = stream;
    const CServiceConfig& config = ServiceConfig();
    protocol_ = std::make_unique<CSessionProtocol>(config, servicePort_, rootFolder_, CurrentPluginBinder());
    protocol_->SetSessionSlots(slots_);
    protocol_->Outbound().SetWriteWakeup([this](bool wanted) { armWrite(wanted); });
    resumeTarget_->session = this;
    protocol_->CallBudget()->resume = [target = resumeTarget_] {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (target->session != nullptr) {
            target->session->resumeInput();
        }
    };
    plainSocket_ = WritesWithoutBlocking(*stream_);
    if (plainSocket_) {
        // A reply queued while nothing waits goes out from the thread that made it, without a
        // hand-over to the reactor. A TLS stream keeps every write on the reactor.
        protocol_->Outbound().SetDirectStream(stream_.get());
        protocol_->Outbound().SetWriteBehind(&CWriteBehind::Shared());
    }
    // The manager hands the stream over once its first request head has come: it is answered
    // here, with what else waits, before the socket is watched, so a request costs no more event.
    if (!serveWaitingBytes(firstBytes)) {
        closeAndNotify();
        return 0;
    }
    // Registered as an event in progress: a server stop closing this session meanwhile removes
    // the socket only after the registration, or finds the session closed before it.
    if (!enter()) {
        return -1;
    }
    {
        // The write wake-ups asked for meanwhile were held back: no reactor event may run beside
        // the reading above. The socket is watched from here on, for what the connection wants.
        std::lock_guard<std::mutex> lock(startMutex_);
        starting_ = false;
        readPaused_ = !protocol_->WantsInput();
        const int mask = (readPaused_ ? 0 : static_cast<int>(General::NetFramework::Read)) |
                         (heldWriteWish_ ? static_cast<int>(General::NetFramework::Write) : 0);
        // Asked before the registration: from then on a reactor event may read beside this.
        const bool page = isPageConnection();
        if (mask != 0 && RegisterSock(stream_->getSock(), mask, 0) != 0) {
            leave(false);
            return -1;
        }
        // A socket registered only later asks for the main thread's reading then (followInputWish).
        if (mask != 0 && page) {
            preferIdleReading();
        }
    }
    leave(false);
    SetTimer(TimerIntervalUs(config));
    return 0;
}

bool CHttpQvSession::serveWaitingBytes(const std::string& firstBytes) {
    if (!enter()) {
        return false;
    }
    if (!firstBytes.empty()) {
        protocol_->Received(firstBytes.data(), firstBytes.size(), NowMs());
    }
    const bool open = readAvailable() && writeQueued();
    leave(false);
    return open;
}

bool CHttpQvSession::isPageConnection() const {
    return plainSocket_ && protocol_->phase() == CSessionProtocol::Phase::WebSocket;
}

void CHttpQvSession::noticePageConnection() {
    if (pageConnection_.load(std::memory_order_relaxed) || !isPageConnection()) {
        return;
    }
    preferIdleReading();
}

void CHttpQvSession::preferIdleReading() {
    // A page's calls are answered on the main thread: it may read them itself while it is idle.
    // Asked once, after the socket's registration: a new registration starts unmarked.
    if (!pageConnection_.exchange(true)) {
        PreferIdleReader(stream_->getSock());
    }
}

void CHttpQvSession::armWrite(bool wanted) {
    // Under the queue's lock, from any thread; the queue never calls this once it is closed, which
    // happens before the socket leaves the reactor.
    std::lock_guard<std::mutex> lock(startMutex_);
    if (starting_) {
        heldWriteWish_ = wanted;
        return;
    }
    if (wanted) {
        RegisterSock(stream_->getSock(), General::NetFramework::Write, 0);
    } else {
        UnregisterSock(stream_->getSock(), General::NetFramework::Write);
    }
}

bool CHttpQvSession::enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == kStateClosed || !protocol_) {
        return false;
    }
    ++inUse_;
    return true;
}

void CHttpQvSession::leave(bool mustClose) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --inUse_;
    }
    idle_.notify_all();
    if (mustClose) {
        closeAndNotify();
    }
}

bool CHttpQvSession::readAvailable() {
    PP_THREAD_LOCAL std::string chunk(kReadChunk, '\0');
    size_t total = 0;
    while (total < kReadLimitPerEvent) {
        const int got = stream_->recv(chunk.data(), static_cast<int>(chunk.size()));
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<size_t>(got);
        protocol_->Received(chunk.data(), static_cast<size_t>(got), NowMs());
        if (!protocol_->WantsInput()) {
            break;  // the rest waits in the socket until the connection wants it
        }
        if (plainSocket_ && static_cast<size_t>(got) < chunk.size()) {
            // A plain socket that gave less than asked is empty now; what comes later makes it
            // ready again, and the reactor reports it when it re-arms the socket. (A TLS stream
            // may hold decrypted bytes the socket no longer shows, so it reads until it has none.)
            break;
        }
    }
    return true;
}

bool CHttpQvSession::writeQueued() {
    if (lingering_) {
        return true;
    }
    const auto result = protocol_->Send(*stream_, NowMs());
    if (result == COutboundQueue::FlushResult::Finished) {
        // The last unit is out: end the sending side and read on (dropping it) until the peer
        // closes or the close time limit passes. Closing at once while the peer still sends would
        // reset the connection, and the peer could lose the reply before reading it.
        ::shutdown(stream_->getHandle(), SHUT_WR);
        lingering_ = true;
        // The exchange is over for the handler: a WebSocket's plugin is unbound now, not when the
        // peer gets round to closing.
        protocol_->DropHandler();
    }
    return result != COutboundQueue::FlushResult::Failed;
}

void CHttpQvSession::followInputWish() {
    // The wish is read again under the lock that guards the registration, so a resume that comes
    // between a pause's reading of the wish and its unregistering is not lost.
    std::lock_guard<std::mutex> lock(startMutex_);
    if (starting_) {
        return;  // start reads the wish itself once it registers the socket
    }
    const bool wanted = protocol_->WantsInput();
    if (wanted == !readPaused_) {
        return;
    }
    readPaused_ = !wanted;
    if (wanted) {
        if (RegisterSock(stream_->getSock(), General::NetFramework::Read, 0) == 0) {
            noticePageConnection();
        }
    } else {
        UnregisterSock(stream_->getSock(), General::NetFramework::Read);
        // A new registration starts unmarked: the next one asks for the main thread's reading again.
        pageConnection_.store(false);
    }
}

void CHttpQvSession::resumeInput() {
    if (!enter()) {
        return;
    }
    followInputWish();
    leave(false);
}

int CHttpQvSession::handle_input(int fd) {
    if (!stream_ || fd != stream_->getHandle() || !enter()) {
        return 0;
    }
    const bool open = readAvailable() && writeQueued();
    if (open) {
        noticePageConnection();
        followInputWish();
    }
    leave(!open);
    return 0;
}

int CHttpQvSession::handle_output(int fd) {
    if (!stream_ || fd != stream_->getHandle() || !enter()) {
        return 0;
    }
    const bool open = writeQueued();
    if (open) {
        followInputWish();
    }
    leave(!open);
    return 0;
}

int64_t CHttpQvSession::handle_timer(int timerId) {
    if (!enter()) {
        return -1;
    }
    const bool expired = protocol_->Expired(NowMs());
    leave(expired);
    return expired ? -1 : 0;
}

void CHttpQvSession::closeSession() {
    {
        // A resume under way finishes first; none reaches this session afterwards.
        std::lock_guard<std::mutex> resumeLock(resumeTarget_->mutex);
        resumeTarget_->session = nullptr;
    }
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
    lock.unlock();
    if (protocol_) {
        protocol_->Outbound().Close();
    }
    if (stream_) {
        RemoveSock(stream_->getSock());
    }
    if (protocol_) {
        protocol_->DropHandler();
    }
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
