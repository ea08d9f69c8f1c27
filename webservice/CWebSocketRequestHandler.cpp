/*
 * Joins one page's WebSocket to a bus plugin in both directions. Bytes from the page enter
 * handleMsg, and the frame reader calls back into OnMessage or OnPing within that same call; a
 * message goes on to the plugin decoded, a ping turns into a pong. What the plugin sends arrives
 * through the callback handed over at binding and becomes one encoded frame. Pongs and plugin
 * frames share queueFrame, and so the same answer to a full queue.
 */
#include "webservice/CWebSocketRequestHandler.h"

#include <algorithm>
#include <utility>

#include "webservice/CServiceConfig.h"
#include "webservice/WebSocketAccept.h"
#include "webservice/WebSocketFrame.h"

namespace HttpServer {
namespace {

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

CWebSocketRequestHandler::CWebSocketRequestHandler(COutboundQueue& outbound, const CServiceConfig& config,
                                                   IPluginBinder& binder,
                                                   std::shared_ptr<PageCallBudget> callBudget)
    : outbound_(outbound),
      binder_(binder),
      scrambler_(config.scrambleKey),
      reader_(config.maxFrameBytes, config.maxMessageBytes) {
    // The callback keeps a plain pointer to this object, so the binding must end before the object
    // does. The members a send uses are initialised before this body runs, so a send during bind
    // already finds them.
    PluginCallbacks callbacks;
    callbacks.send = fastdelegate::MakeDelegate(this, &CWebSocketRequestHandler::pluginSend);
    plugin_ = binder_.bind(callbacks);
    reader_.SetDeliver(plugin_ != nullptr);
    if (plugin_ != nullptr && callBudget) {
        plugin_->SetCallBudget(std::move(callBudget));
    }
}

CWebSocketRequestHandler::~CWebSocketRequestHandler() {
    // Runs before any member is destroyed, so a send that arrives until unbind returns still has
    // its scrambler.
    binder_.unbind(plugin_);
    plugin_ = nullptr;
}

bool CWebSocketRequestHandler::handshake(const char* key) {
    if (key == nullptr) {
        return false;
    }
    std::string reply = "HTTP/1.1 101 Switching Protocols\r\nConnection: upgrade\r\nSec-WebSocket-Accept: " +
                        ComputeWebSocketAccept(key) + "\r\nUpgrade: websocket\r\n\r\n";
    return outbound_.Push(std::move(reply), true) == COutboundQueue::PushResult::Queued;
}

void CWebSocketRequestHandler::sendMsg(int flag, const char* data, int* length) {
    if (data == nullptr || length == nullptr || *length < 0) {
        return;
    }
    // The frame is written in one buffer: header, then the payload in its place.
    const size_t payloadLength = CPayloadScrambler::EncodedSize(static_cast<size_t>(*length));
    // The header states the encoded length and grows with it, so that length is needed first: 200
    // encoded bytes take a 4-byte header, and the payload starts at offset 4.
    uint8_t header[kMaxFrameHeaderBytes];
    const size_t headerLength = WriteFrameHeader(header, flag == 0 ? kOpText : kOpBinary, payloadLength);
    std::string frame(headerLength + payloadLength, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(frame.data());
    std::copy(header, header + headerLength, bytes);
    scrambler_.EncodeTo(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(*length), bytes + headerLength);
    queueFrame(std::move(frame));
}

void CWebSocketRequestHandler::queueFrame(std::string frame) {
    if (outbound_.Push(std::move(frame)) == COutboundQueue::PushResult::Overflow) {
        outbound_.PushLast(AsText(CloseFrame(kClosePolicyViolation)));
    }
}

int CWebSocketRequestHandler::handleMsg(const char* data, int* length) {
    if (data == nullptr || length == nullptr || *length <= 0) {
        return 0;
    }
    const auto result =
        reader_.Feed(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(*length), *this);
    if (result != CWebSocketReader::Result::Continue) {
        outbound_.PushLast(AsText(CloseFrame(reader_.CloseCode())));
    }
    return 0;
}

void CWebSocketRequestHandler::OnMessage(bool isBinary, const uint8_t* payload, size_t length) {
    if (plugin_ == nullptr) {
        return;
    }
    std::string decoded = scrambler_.Decode(payload, length);
    // The plugin's answer in the length (its waiting calls above their budget) needs nothing here:
    // the session reads the shared budget when it decides whether to read on.
    int decodedLength = static_cast<int>(decoded.size());
    // Text and length live only for this call, so a plugin that needs them later must copy them.
    plugin_->PostMessage(isBinary ? 1 : 0, decoded.c_str(), &decodedLength);
}

void CWebSocketRequestHandler::OnPing(const uint8_t* payload, size_t length) {
    std::vector<uint8_t> pong;
    AppendFrameHeader(pong, kOpPong, length);
    // Goes back byte for byte: unlike message payloads, a ping's is not scrambled.
    pong.insert(pong.end(), payload, payload + length);
    queueFrame(AsText(pong));
}

}  // namespace HttpServer
