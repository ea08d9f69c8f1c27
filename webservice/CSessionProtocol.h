#pragma once
// What one connection does with the bytes it receives, apart from the socket: the first request
// head is collected across reads (bounded and time-limited), admitted by its Host and Origin, and
// chooses a WebSocket (opening-handshake checks, handler, greeting) or plain HTTP (whole requests
// handed to the picture handler one at a time, in order, the next only once the reply before it
// has gone out). Replies go into the connection's outbound queue; a refused or broken request
// queues its error reply as the last unit, after which the connection only finishes sending.
// The session feeds it from the reactor; tests and the fuzz target feed it directly.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bus/PageCallBudget.h"
#include "webservice/COutboundQueue.h"
#include "webservice/CServiceConfig.h"
#include "webservice/CSessionSlots.h"
#include "webservice/HttpRequestHead.h"
#include "webservice/IPluginBinder.h"
#include "webservice/IRequestHandler.h"

namespace HttpServer {

class CSessionProtocol {
  public:
    enum class Phase { FirstRequest, Http, WebSocket, Closing };

    CSessionProtocol(const CServiceConfig& config, int servicePort, std::string rootFolder,
                     IPluginBinder& binder);
    // Deletes the handler (for a WebSocket this unbinds the bus plugin).
    ~CSessionProtocol();

    COutboundQueue& Outbound() { return outbound_; }

    // Bytes received on the connection, in order; nowMs is the caller's monotonic clock.
    void Received(const char* data, size_t size, int64_t nowMs);
    // Writes what the stream takes now; HTTP requests held back behind a reply go on once it is
    // out. Finished: the last unit went out and the connection may be shut down.
    COutboundQueue::FlushResult Send(IHttpSteam& stream, int64_t nowMs);
    // False while HTTP requests wait behind a reply and the buffer is full, or while a page's calls
    // waiting for the component thread are above their budget: stop reading.
    bool WantsInput() const { return wantsInput_.load() && !callBudget_->above.load(); }
    // The budget a WebSocket page's waiting calls are held to; its resume is the session's to set.
    const std::shared_ptr<PageCallBudget>& CallBudget() const { return callBudget_; }
    // True once a time limit has passed: no whole head in time, an idle HTTP connection, or a
    // closing connection that did not finish. Safe from any thread.
    bool Expired(int64_t nowMs);

    Phase phase() const { return phase_.load(); }
    // Deletes the handler now (the destructor does it otherwise); later bytes are dropped. A
    // WebSocket gives its session slot back.
    void DropHandler();

    // The server's WebSocket session slots: an opening handshake takes one, or is refused with 503
    // when none is free. Without slots (the default) every handshake that passes its checks opens.
    void SetSessionSlots(std::shared_ptr<CSessionSlots> slots);

  private:
    void receiveFirstRequest(int64_t nowMs);
    void startWebSocket(std::string_view head, const std::string& key);
    void serveHttpRequests(int64_t nowMs);
    // Queues an error reply as the connection's last unit.
    void refuse(std::string_view reply);
    void enterClosingIfLast(int64_t nowMs);
    void skipBlankLines();
    // Rewrites the measured head in the buffer with CRLF line ends, when it has bare LF ones.
    void writeHeadWithCrlf(RequestExtent& extent);
    void giveSlotBack();

    CServiceConfig config_;
    int servicePort_;
    std::string rootFolder_;
    IPluginBinder& binder_;
    COutboundQueue outbound_;
    std::unique_ptr<IRequestHandler> handler_;
    std::string input_;
    std::atomic<Phase> phase_{Phase::FirstRequest};
    std::atomic<bool> wantsInput_{true};
    std::shared_ptr<PageCallBudget> callBudget_;
    // Monotonic times in ms; -1 when not running.
    std::atomic<int64_t> headStartedMs_{-1};
    std::atomic<int64_t> lastActivityMs_{-1};
    std::atomic<int64_t> closingSinceMs_{-1};
    std::shared_ptr<CSessionSlots> slots_;
    std::atomic<bool> slotHeld_{false};
    CSessionSlots::Holder slotHolder_ = CSessionSlots::Holder::Loopback;  // set before slotHeld_
};

}  // namespace HttpServer
