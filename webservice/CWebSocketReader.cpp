#include "webservice/CWebSocketReader.h"

#include "webservice/WebSocketFrame.h"

namespace HttpServer {

CWebSocketReader::CWebSocketReader(size_t maxFrameBytes, size_t maxMessageBytes)
    : maxFrameBytes_(maxFrameBytes), maxMessageBytes_(maxMessageBytes) {}

void CWebSocketReader::Reset() {
    frameBuffer_.clear();
    frameBuffer_.shrink_to_fit();
    message_.clear();
    message_.shrink_to_fit();
}

CWebSocketReader::Result CWebSocketReader::Feed(const uint8_t* data, size_t size, ISink& sink) {
    if (data != nullptr && size > 0) {
        frameBuffer_.insert(frameBuffer_.end(), data, data + size);
    }
    size_t offset = 0;
    while (offset < frameBuffer_.size()) {
        const size_t available = frameBuffer_.size() - offset;
        const WebSocketFrameHeader header =
            ParseFrameHeader(frameBuffer_.data() + offset, available, maxFrameBytes_);
        if (header.status == WebSocketFrameHeader::Status::NeedMore) {
            break;
        }
        if (header.opcode == kOpClose) {
            Reset();
            return Result::Close;
        }
        if (header.status == WebSocketFrameHeader::Status::TooLarge) {
            Reset();
            return Result::TooLarge;
        }
        // payloadLength <= maxFrameBytes_, so this sum cannot overflow.
        const size_t payloadLength = static_cast<size_t>(header.payloadLength);
        if (available - header.headerLength < payloadLength) {
            break;
        }
        const uint8_t* source = frameBuffer_.data() + offset + header.headerLength;
        payload_.assign(source, source + payloadLength);
        if (header.masked) {
            for (size_t j = 0; j < payloadLength; ++j) {
                payload_[j] ^= header.mask[j % 4];
            }
        }
        offset += header.headerLength + payloadLength;
        if (HandleFrame(header.fin, header.opcode, payload_, sink) == Result::TooLarge) {
            Reset();
            return Result::TooLarge;
        }
    }
    if (offset == frameBuffer_.size()) {
        frameBuffer_.clear();
    } else if (offset > 0) {
        frameBuffer_.erase(frameBuffer_.begin(), frameBuffer_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return Result::Continue;
}

CWebSocketReader::Result CWebSocketReader::HandleFrame(bool fin, uint8_t opcode,
                                                       std::vector<uint8_t>& payload, ISink& sink) {
    if (opcode == kOpPing) {
        sink.OnPing();
        return Result::Continue;
    }
    if (opcode != kOpContinuation && opcode != kOpText && opcode != kOpBinary) {
        return Result::Continue;
    }
    if (payload.empty()) {
        return Result::Continue;
    }
    if (payload.size() > maxMessageBytes_ - std::min(message_.size(), maxMessageBytes_)) {
        return Result::TooLarge;
    }
    if (message_.empty()) {
        messageOpcode_ = opcode;
    }
    message_.insert(message_.end(), payload.begin(), payload.end());
    if (!fin) {
        return Result::Continue;
    }
    if (deliver_) {
        sink.OnMessage(messageOpcode_ != kOpText, message_.data(), message_.size());
    }
    message_.clear();
    return Result::Continue;
}

}  // namespace HttpServer
