#include "webservice/CWebSocketRequestHandler.h"

#include <utility>

#include "webservice/CServiceConfig.h"
#include "webservice/StreamSend.h"
#include "webservice/WebSocketAccept.h"
#include "webservice/WebSocketFrame.h"

namespace HttpServer {

CWebSocketRequestHandler::CWebSocketRequestHandler(CloseDelegate onClose,
                                                   Foundation::CSharedPtr<IHttpSteam> stream,
                                                   const CServiceConfig& config, IPluginBinder& binder)
    : stream_(std::move(stream)),
      onClose_(onClose),
      binder_(binder),
      scrambler_(config.scrambleKey),
      reader_(config.maxFrameBytes, config.maxMessageBytes),
      sendTimeoutMs_(config.sendTimeoutMs) {
    PluginCallbacks callbacks;
    callbacks.send = fastdelegate::MakeDelegate(this, &CWebSocketRequestHandler::pluginSend);
    plugin_ = binder_.bind(callbacks);
    reader_.SetDeliver(plugin_ != nullptr);
}

CWebSocketRequestHandler::~CWebSocketRequestHandler() {
    binder_.unbind(plugin_);
    plugin_ = nullptr;
}

bool CWebSocketRequestHandler::handshake(const char* key) {
    if (!stream_ || key == nullptr) {
        return false;
    }
    const std::string reply =
        "HTTP/1.1 101 Switching Protocols\r\nConnection: upgrade\r\nSec-WebSocket-Accept: " +
        ComputeWebSocketAccept(key) + "\r\nUpgrade: websocket\r\n\r\n";
    std::lock_guard<std::mutex> lock(sendMutex_);
    return SendAll(*stream_, reply.data(), reply.size(), sendTimeoutMs_);
}

void CWebSocketRequestHandler::sendMsg(int flag, const char* data, int* length) {
    if (!stream_ || data == nullptr || length == nullptr || *length < 0) {
        return;
    }
    const std::vector<uint8_t> payload =
        scrambler_.Encode(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(*length));
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + 10);
    AppendFrameHeader(frame, flag == 0 ? kOpText : kOpBinary, payload.size());
    frame.insert(frame.end(), payload.begin(), payload.end());
    sendFrame(frame);
}

void CWebSocketRequestHandler::sendFrame(const std::vector<uint8_t>& frame) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    SendAll(*stream_, reinterpret_cast<const char*>(frame.data()), frame.size(), sendTimeoutMs_);
}

int CWebSocketRequestHandler::handleMsg(const char* data, int* length) {
    if (data == nullptr || length == nullptr || *length <= 0) {
        return 0;
    }
    const auto result =
        reader_.Feed(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(*length), *this);
    if (result == CWebSocketReader::Result::Continue) {
        return 0;
    }
    // The delegate may end this handler: nothing below may touch a member.
    CloseDelegate onClose = onClose_;
    if (!onClose.empty()) {
        onClose();
    }
    return 0;
}

void CWebSocketRequestHandler::OnMessage(bool isBinary, const uint8_t* payload, size_t length) {
    if (plugin_ == nullptr) {
        return;
    }
    std::string decoded = scrambler_.Decode(payload, length);
    int decodedLength = static_cast<int>(decoded.size());
    plugin_->PostMessage(isBinary ? 1 : 0, decoded.c_str(), &decodedLength);
}

void CWebSocketRequestHandler::OnPing() {
    if (!stream_) {
        return;
    }
    sendFrame({0x8A, 0x00});
}

}  // namespace HttpServer
