/*
 * Drives one connection through its phases. Received appends bytes to the input buffer until the
 * first request can be judged, then either serves HTTP requests from that buffer or passes bytes
 * straight to a WebSocket handler. Replies collect in the outbound queue, and Send writes them and
 * resumes HTTP requests that were waiting behind one. Once a last unit is queued, the phase moves
 * to Closing and further input is dropped. Phase, times and flags are atomics, so that Expired and
 * WantsInput can read them from other threads.
 */
#include "webservice/CSessionProtocol.h"

#include <utility>

#include "webservice/CHttpRequstHandler.h"
#include "webservice/CWebSocketRequestHandler.h"
#include "webservice/HttpRequestHead.h"

namespace HttpServer {
namespace {

constexpr char kGreeting[] = "pushport connect ok";

std::string_view ReplyFor(RequestExtent::Status status) {
    switch (status) {
        case RequestExtent::Status::HeadTooLarge:
            return kHeadTooLargeReply;
        case RequestExtent::Status::BodyTooLarge:
            return kBodyTooLargeReply;
        default:
            return kBadRequestReply;
    }
}

}  // namespace

CSessionProtocol::CSessionProtocol(const CServiceConfig& config, int servicePort, std::string rootFolder,
                                   IPluginBinder& binder)
    : config_(config),
      servicePort_(servicePort),
      rootFolder_(std::move(rootFolder)),
      binder_(binder),
      outbound_(config.sessionQueueLimitBytes),
      callBudget_(std::make_shared<PageCallBudget>()) {
    // The bytes that may wait to go out and the bytes of waiting calls share one configured limit,
    // but are counted separately.
    callBudget_->budgetBytes = config.sessionQueueLimitBytes;
}

CSessionProtocol::~CSessionProtocol() {
    DropHandler();
}

void CSessionProtocol::DropHandler() {
    handler_.reset();
    // After the handler: a WebSocket's plugin is unbound before its slot can go to another page.
    giveSlotBack();
}

void CSessionProtocol::Received(const char* data, size_t size, int64_t nowMs) {
    if (data == nullptr || size == 0) {
        return;
    }
    lastActivityMs_.store(nowMs);
    switch (phase_.load()) {
        case Phase::FirstRequest:
            if (headStartedMs_.load() < 0) {
                headStartedMs_.store(nowMs);
            }
            input_.append(data, size);
            receiveFirstRequest(nowMs);
            break;
        case Phase::Http:
            input_.append(data, size);
            serveHttpRequests(nowMs);
            break;
        case Phase::WebSocket:
            if (handler_) {
                int length = static_cast<int>(size);
                handler_->handleMsg(data, &length);
            }
            break;
        case Phase::Closing:
            break;  // after the last unit, what the peer sends is dropped
    }
    // Checked after every phase, because a handler as well as refuse may have queued the last unit
    // during this call.
    enterClosingIfLast(nowMs);
}

void CSessionProtocol::skipBlankLines() {
    // A client may send line ends between requests; they belong to no request.
    input_.erase(0, LeadingBlankLines(input_));
}

// Both lengths in the extent must follow the rewrite, because callers cut the buffer by them. For
// example, "GET / HTTP/1.1", "Host: a" and the blank line take 24 bytes with bare LF and 27 with
// CRLF, so headLength becomes 27 and the totalLength of a complete request grows by 3. A body
// behind the head is moved, not changed.
void CSessionProtocol::writeHeadWithCrlf(RequestExtent& extent) {
    if (!extent.bareLineFeeds || extent.headLength == 0) {
        return;
    }
    const std::string head = WithCrlfLineEnds(std::string_view(input_).substr(0, extent.headLength));
    input_.replace(0, extent.headLength, head);
    if (extent.status == RequestExtent::Status::Complete) {
        extent.totalLength += head.size() - extent.headLength;
    }
    extent.headLength = head.size();
    extent.bareLineFeeds = false;
}

void CSessionProtocol::SetSessionSlots(std::shared_ptr<CSessionSlots> slots) {
    slots_ = std::move(slots);
}

void CSessionProtocol::giveSlotBack() {
    // The exchange lets only one caller see the held flag, so DropHandler followed by the
    // destructor gives the slot back once.
    if (slotHeld_.exchange(false) && slots_) {
        slots_->Give(slotHolder_);
    }
}

void CSessionProtocol::refuse(std::string_view reply) {
    outbound_.PushLast(std::string(reply));
    input_.clear();
    // Reading goes on after a refusal even if it was paused behind a reply; what arrives then is
    // dropped in the Closing phase.
    wantsInput_.store(true);
}

void CSessionProtocol::enterClosingIfLast(int64_t nowMs) {
    if (!outbound_.HasLast() || phase_.load() == Phase::Closing) {
        return;
    }
    phase_.store(Phase::Closing);
    int64_t unset = -1;
    // Set only when still -1, so a start time already recorded by Expired is kept and the closing
    // time is not extended.
    closingSinceMs_.compare_exchange_strong(unset, nowMs);
}

// Decides what the connection becomes once the first request is no longer incomplete. Host and
// Origin are checked before the kind of request is looked at, so a request that is not admitted
// never creates a handler or takes a slot.
void CSessionProtocol::receiveFirstRequest(int64_t nowMs) {
    skipBlankLines();
    RequestExtent extent = MeasureRequest(input_, config_.maxRequestHeadBytes, config_.maxRequestBodyBytes);
    if (extent.status == RequestExtent::Status::Incomplete) {
        return;
    }
    if (extent.status == RequestExtent::Status::HeadTooLarge) {
        refuse(kHeadTooLargeReply);
        return;
    }
    if (extent.headLength == 0) {
        refuse(ReplyFor(extent.status));  // no head to read (a lone CR in it)
        return;
    }
    writeHeadWithCrlf(extent);
    const std::string head = input_.substr(0, extent.headLength);
    if (!AdmitRequest(head, servicePort_, config_.allowedOrigins)) {
        refuse(kForbiddenReply);
        return;
    }
    const std::string key = ParseWebSocketKey(head.c_str());
    // Either a key or a request to upgrade leads to the WebSocket checks, so a half-formed
    // handshake is refused there and not served as HTTP. A plain request stays in the buffer, and
    // serveHttpRequests measures and admits it again like the ones after it.
    if (key.empty() && !AsksForWebSocket(head)) {
        auto http = std::make_unique<CHttpRequstHandler>(outbound_, config_, servicePort_);
        http->setRootPath(rootFolder_.c_str());
        handler_ = std::move(http);
        phase_.store(Phase::Http);
        serveHttpRequests(nowMs);
        return;
    }
    if (extent.status != RequestExtent::Status::Complete) {
        refuse(ReplyFor(extent.status));
        return;
    }
    // Copied out before the buffer is emptied. The buffer's memory is released as well, because
    // WebSocket bytes go directly to the handler.
    const std::string rest = input_.substr(extent.totalLength);
    input_.clear();
    input_.shrink_to_fit();
    startWebSocket(head, key);
    // A refused handshake has not reached the WebSocket phase and may have no handler, so the
    // bytes behind it are dropped.
    if (!rest.empty() && phase_.load() == Phase::WebSocket) {
        // Frames a page sends right behind its handshake belong to the new connection.
        int length = static_cast<int>(rest.size());
        handler_->handleMsg(rest.data(), &length);
    }
}

void CSessionProtocol::startWebSocket(std::string_view head, const std::string& key) {
    // The handshake is checked before a slot is taken, so a malformed one cannot use up a session.
    const HandshakeCheck check = CheckWebSocketHandshake(head, key);
    if (check != HandshakeCheck::Ok) {
        refuse(check == HandshakeCheck::VersionUnsupported ? kUpgradeRequiredReply : kBadRequestReply);
        return;
    }
    if (slots_) {
        const auto origin = FindHeaderValue(head, "Origin");
        slotHolder_ = !origin || IsLoopbackOrigin(*origin) ? CSessionSlots::Holder::Loopback
                                                           : CSessionSlots::Holder::Other;
        if (!slots_->TryTake(slotHolder_)) {
            refuse(kServiceUnavailableReply);
            return;
        }
        // Set only after the holder kind is stored, because giveSlotBack reads the kind once it
        // sees this flag.
        slotHeld_.store(true);
    }
    auto socket = std::make_unique<CWebSocketRequestHandler>(outbound_, config_, binder_, callBudget_);
    // The handshake comes before the greeting, since a client accepts frames only after the answer
    // to its opening handshake.
    socket->handshake(key.c_str());
    // The terminating zero is left out, which makes the greeting 19 bytes.
    int greetingLength = static_cast<int>(sizeof(kGreeting) - 1);
    socket->sendMsg(0, kGreeting, &greetingLength);
    socket->setRootPath(rootFolder_.c_str());
    handler_ = std::move(socket);
    // Stops the head time limit; an open WebSocket has no time limit in Expired until a last unit
    // is queued.
    headStartedMs_.store(-1);
    phase_.store(Phase::WebSocket);
}

// Serves whole requests from the front of the buffer until it is empty, holds only part of a
// request, or a reply is waiting to go out. That last stop keeps pipelined replies in order, and
// Send calls back in here when the queue has drained.
void CSessionProtocol::serveHttpRequests(int64_t nowMs) {
    for (;;) {
        skipBlankLines();
        if (input_.empty()) {
            headStartedMs_.store(-1);
            break;
        }
        if (outbound_.QueuedBytes() > 0) {
            // The reply before goes out first; the buffer keeps at most one more request.
            wantsInput_.store(input_.size() < config_.maxRequestHeadBytes + config_.maxRequestBodyBytes);
            return;
        }
        RequestExtent extent =
            MeasureRequest(input_, config_.maxRequestHeadBytes, config_.maxRequestBodyBytes);
        if (extent.status == RequestExtent::Status::Incomplete) {
            int64_t unset = -1;
            // Keeps the time of the request's first bytes, so a client sending a little at a time
            // cannot push the limit forward.
            headStartedMs_.compare_exchange_strong(unset, nowMs);
            break;
        }
        if (extent.status != RequestExtent::Status::Complete) {
            refuse(ReplyFor(extent.status));
            return;
        }
        writeHeadWithCrlf(extent);
        if (!AdmitRequest(std::string_view(input_).substr(0, extent.headLength), servicePort_,
                          config_.allowedOrigins)) {
            refuse(kForbiddenReply);
            return;
        }
        if (handler_) {
            int length = static_cast<int>(extent.totalLength);
            handler_->handleMsg(input_.data(), &length);
        }
        // The request is removed only after the handler returns, because the handler reads it
        // directly from this buffer.
        input_.erase(0, extent.totalLength);
        headStartedMs_.store(-1);
    }
    wantsInput_.store(true);
}

COutboundQueue::FlushResult CSessionProtocol::Send(IHttpSteam& stream, int64_t nowMs) {
    for (;;) {
        const COutboundQueue::FlushResult result = outbound_.Flush(stream);
        if (result != COutboundQueue::FlushResult::Drained) {
            return result;
        }
        lastActivityMs_.store(nowMs);
        if (phase_.load() != Phase::Http || input_.empty()) {
            return result;
        }
        // The drained reply may have held back requests that are already buffered. No further read
        // might come to start them, so they are served here, and the loop flushes what they queue.
        // When they queue nothing, the call ends.
        serveHttpRequests(nowMs);
        enterClosingIfLast(nowMs);
        if (outbound_.QueuedBytes() == 0 && !outbound_.HasLast()) {
            return result;
        }
    }
}

// A queued last unit puts the connection under the closing limit in any phase; otherwise the phase
// decides. With the default of 10000 ms, a head started at 2000 expires at 12000.
bool CSessionProtocol::Expired(int64_t nowMs) {
    if (outbound_.HasLast()) {
        int64_t since = closingSinceMs_.load();
        if (since < 0) {
            // Queued from another thread (a page past its queue limit): the time starts now.
            closingSinceMs_.compare_exchange_strong(since, nowMs);
            return false;
        }
        return nowMs - since >= config_.closeTimeoutMs;
    }
    const int64_t headStarted = headStartedMs_.load();
    switch (phase_.load()) {
        case Phase::FirstRequest:
            return headStarted >= 0 && nowMs - headStarted >= config_.requestHeadTimeoutMs;
        case Phase::Http: {
            // A request in progress is held to the head limit alone; the idle limit counts only
            // between requests.
            if (headStarted >= 0) {
                return nowMs - headStarted >= config_.requestHeadTimeoutMs;
            }
            const int64_t last = lastActivityMs_.load();
            return last >= 0 && nowMs - last >= config_.httpIdleTimeoutMs;
        }
        default:
            return false;
    }
}

}  // namespace HttpServer
