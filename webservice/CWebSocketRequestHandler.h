#pragma once
// One WebSocket connection to the bus: answers the opening handshake, binds a bus plugin, turns
// every complete message from the page into IPlugin::PostMessage and every text the plugin sends
// into one frame. Payloads in both directions are scrambled base64 (CPayloadScrambler). Nothing is
// written here: every frame goes into the connection's outbound queue, which the reactor writes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "webservice/COutboundQueue.h"
#include "webservice/CPayloadScrambler.h"
#include "webservice/CWebSocketReader.h"
#include "webservice/IPluginBinder.h"
#include "webservice/IRequestHandler.h"

namespace HttpServer {

struct CServiceConfig;

class CWebSocketRequestHandler final : public IRequestHandler, private CWebSocketReader::ISink {
  public:
    // Binds the plugin at once, so CreatePlugin has run before the handshake reply goes out, and
    // gives it the budget of the page's waiting calls when there is one.
    CWebSocketRequestHandler(COutboundQueue& outbound, const CServiceConfig& config,
                             IPluginBinder& binder = HublineBinder(),
                             std::shared_ptr<PageCallBudget> callBudget = nullptr);
    // Unbinds the plugin (DestroyPlugin returns once the bus is done with this handler).
    ~CWebSocketRequestHandler() override;

    bool handshake(const char* key) override;
    // Safe from any thread and never waits for the page: the frame is queued whole. A page that
    // lets its queue pass the limit is closed with 1008.
    void sendMsg(int flag, const char* data, int* length) override;
    // Pool thread only. A close frame, a protocol error or a limit queues the closing frame, after
    // which the connection only finishes sending.
    int handleMsg(const char* data, int* length) override;
    bool setRootPath(const char* folder) override { return false; }

    bool hasPlugin() const { return plugin_ != nullptr; }

  private:
    void OnMessage(bool isBinary, const uint8_t* payload, size_t length) override;
    void OnPing(const uint8_t* payload, size_t length) override;
    // Queues a whole frame; a queue past its limit gets the 1008 close as its last frame instead.
    void queueFrame(std::string frame);
    void pluginSend(int isBinary, const char* text, int* length) { sendMsg(isBinary, text, length); }

    COutboundQueue& outbound_;
    IPluginBinder& binder_;
    IPlugin* plugin_ = nullptr;
    CPayloadScrambler scrambler_;
    CWebSocketReader reader_;
};

}  // namespace HttpServer
