#pragma once
// One WebSocket connection to the bus: answers the opening handshake, binds a bus plugin, turns
// every complete message from the page into IPlugin::PostMessage and every text the plugin sends
// into one frame. Payloads in both directions are scrambled base64 (CPayloadScrambler).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "webservice/CPayloadScrambler.h"
#include "webservice/CWebSocketReader.h"
#include "webservice/IHttpSteam.h"
#include "webservice/IPluginBinder.h"
#include "webservice/IRequestHandler.h"

namespace HttpServer {

struct CServiceConfig;

class CWebSocketRequestHandler final : public IRequestHandler, private CWebSocketReader::ISink {
  public:
    using CloseDelegate = fastdelegate::FastDelegate0<>;

    // Binds the plugin at once, so CreatePlugin has run before the handshake reply goes out.
    CWebSocketRequestHandler(CloseDelegate onClose, Foundation::CSharedPtr<IHttpSteam> stream,
                             const CServiceConfig& config, IPluginBinder& binder = HublineBinder());
    // Unbinds the plugin (DestroyPlugin returns once the bus is done with this handler).
    ~CWebSocketRequestHandler() override;

    bool handshake(const char* key) override;
    // Safe from any thread: one frame at a time goes to the stream.
    void sendMsg(int flag, const char* data, int* length) override;
    // Pool thread only. A close frame or an oversized frame calls the close delegate, after which
    // the handler is not touched again by this call.
    int handleMsg(const char* data, int* length) override;
    bool setRootPath(const char* folder) override { return false; }

    bool hasPlugin() const { return plugin_ != nullptr; }

  private:
    void OnMessage(bool isBinary, const uint8_t* payload, size_t length) override;
    void OnPing() override;
    void sendFrame(const std::vector<uint8_t>& frame);
    void pluginSend(int isBinary, const char* text, int* length) { sendMsg(isBinary, text, length); }

    Foundation::CSharedPtr<IHttpSteam> stream_;
    CloseDelegate onClose_;
    IPluginBinder& binder_;
    IPlugin* plugin_ = nullptr;
    CPayloadScrambler scrambler_;
    CWebSocketReader reader_;
    int sendTimeoutMs_;
    std::mutex sendMutex_;
};

}  // namespace HttpServer
