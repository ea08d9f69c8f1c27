/*
 * Turns a stream of received bytes into WebSocket messages, however the bytes are split between
 * calls. Feed buffers them, checks each frame's header, unmasks the payload and passes it on by
 * opcode. Data fragments collect in message_ until the final frame, when the sink gets the whole
 * message, while pings reach the sink at once. A close frame or a broken rule goes through End,
 * after which the reader ignores further input.
 */
#include "webservice/CWebSocketReader.h"

#include <algorithm>

#include "webservice/WebSocketFrame.h"

namespace HttpServer {

struct CWebSocketReader::FrameInfo {
    bool fin;
    uint8_t opcode;
    uint64_t length;
};

namespace {

bool IsControl(uint8_t opcode) {
    // The top bit of the four-bit opcode separates control frames from data frames: close is 8
    // (binary 1000), text is 1 (0001).
    return (opcode & 0x08) != 0;
}

bool IsKnownOpcode(uint8_t opcode) {
    return opcode == kOpContinuation || opcode == kOpText || opcode == kOpBinary || opcode == kOpClose ||
           opcode == kOpPing || opcode == kOpPong;
}

}  // namespace

CWebSocketReader::CWebSocketReader(size_t maxFrameBytes, size_t maxMessageBytes)
    : maxFrameBytes_(maxFrameBytes), maxMessageBytes_(maxMessageBytes) {}

// Every way of ending passes through here, so the close code is recorded and the buffers are
// released together. Callers must return the result at once, because the frame buffer they were
// reading is now empty.
CWebSocketReader::Result CWebSocketReader::End(Result result, uint16_t code) {
    ended_ = true;
    closeCode_ = code;
    frameBuffer_.clear();
    frameBuffer_.shrink_to_fit();
    message_.clear();
    message_.shrink_to_fit();
    return result;
}

CWebSocketReader::Result CWebSocketReader::Feed(const uint8_t* data, size_t size, ISink& sink) {
    if (ended_) {
        return Result::Continue;
    }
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
        // The header is judged before its payload has arrived, so a bad frame ends the connection
        // without its payload being collected.
        if (header.reserved != 0 || !IsKnownOpcode(header.opcode) || !header.masked) {
            return End(Result::Failed, kCloseProtocolError);
        }
        const FrameInfo frame{header.fin, header.opcode, header.payloadLength};
        // Comes before the size check, so an oversized control frame is reported as a protocol
        // error and not as too big.
        if (const Result checked = CheckHeader(frame); checked != Result::Continue) {
            return checked;
        }
        if (header.status == WebSocketFrameHeader::Status::TooLarge) {
            return End(Result::Failed, kCloseTooBig);
        }
        // payloadLength <= maxFrameBytes_, so this sum cannot overflow.
        const size_t payloadLength = static_cast<size_t>(header.payloadLength);
        // The whole frame stays buffered and its header is parsed again on the next call. With a
        // 6-byte header and a 10-byte payload, nothing is consumed until 16 bytes are there.
        if (available - header.headerLength < payloadLength) {
            break;
        }
        const uint8_t* source = frameBuffer_.data() + offset + header.headerLength;
        payload_.assign(source, source + payloadLength);
        for (size_t j = 0; j < payloadLength; ++j) {
            // The four mask bytes repeat from the start of each frame, so payload byte 5 uses mask
            // byte 1.
            payload_[j] ^= header.mask[j % 4];
        }
        offset += header.headerLength + payloadLength;
        if (const Result handled = HandleFrame(frame, sink); handled != Result::Continue) {
            return handled;
        }
    }
    // Consumed frames are removed in one step after the loop, which leaves at most the start of an
    // unfinished frame at the front.
    if (offset == frameBuffer_.size()) {
        frameBuffer_.clear();
    } else if (offset > 0) {
        frameBuffer_.erase(frameBuffer_.begin(), frameBuffer_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return Result::Continue;
}

CWebSocketReader::Result CWebSocketReader::CheckHeader(const FrameInfo& frame) {
    if (IsControl(frame.opcode)) {
        // Control frames may not be fragmented and carry at most 125 bytes. They may arrive
        // between the fragments of a message, so they leave inMessage_ alone.
        if (!frame.fin || frame.length > 125) {
            return End(Result::Failed, kCloseProtocolError);
        }
        return Result::Continue;
    }
    // A continuation belongs to a message in progress; a text or binary frame starts a new one.
    if ((frame.opcode == kOpContinuation) != inMessage_) {
        return End(Result::Failed, kCloseProtocolError);
    }
    return Result::Continue;
}

CWebSocketReader::Result CWebSocketReader::HandleFrame(const FrameInfo& frame, ISink& sink) {
    switch (frame.opcode) {
        case kOpClose:
            return HandleClose(payload_);
        case kOpPing:
            sink.OnPing(payload_.data(), payload_.size());
            return Result::Continue;
        case kOpPong:
            return Result::Continue;
        default:
            return HandleData(frame, sink);
    }
}

CWebSocketReader::Result CWebSocketReader::HandleClose(const std::vector<uint8_t>& payload) {
    if (payload.empty()) {
        // A close without a payload is valid; code 0 records that the peer gave none.
        return End(Result::Closed, 0);
    }
    if (payload.size() == 1) {
        return End(Result::Failed, kCloseProtocolError);
    }
    // The code is sent high byte first: 0x03 and 0xE8 give 768 + 232 = 1000.
    const uint16_t code = static_cast<uint16_t>((payload[0] << 8) | payload[1]);
    if (!IsValidCloseCode(code)) {
        return End(Result::Failed, kCloseProtocolError);
    }
    Utf8Validator reason;
    if (!reason.Feed(payload.data() + 2, payload.size() - 2) || !reason.Complete()) {
        return End(Result::Failed, kCloseInvalidData);
    }
    return End(Result::Closed, code);
}

CWebSocketReader::Result CWebSocketReader::HandleData(const FrameInfo& frame, ISink& sink) {
    if (!inMessage_) {
        inMessage_ = true;
        // Continuation frames carry their own opcode, so the first frame's opcode is kept to tell
        // text from binary for the whole message.
        messageOpcode_ = frame.opcode;
        utf8_.Reset();
    }
    // Compares with the room that is left, so no sum can overflow; the min keeps the subtraction
    // from wrapping below zero. With a limit of 8 MiB and 6 MiB collected, a fragment may bring 2
    // MiB.
    if (payload_.size() > maxMessageBytes_ - std::min(message_.size(), maxMessageBytes_)) {
        return End(Result::Failed, kCloseTooBig);
    }
    const bool text = messageOpcode_ == kOpText;
    // The validator keeps its state between fragments, so a character may be split across two
    // frames, while invalid text fails before the message is complete.
    if (text && !utf8_.Feed(payload_.data(), payload_.size())) {
        return End(Result::Failed, kCloseInvalidData);
    }
    message_.insert(message_.end(), payload_.begin(), payload_.end());
    if (!frame.fin) {
        return Result::Continue;
    }
    // Text that ends in the middle of a character is invalid, which can only be known at the final
    // frame.
    if (text && !utf8_.Complete()) {
        return End(Result::Failed, kCloseInvalidData);
    }
    inMessage_ = false;
    // An empty message is completed but not delivered, and nothing is delivered while deliver_ is
    // false; frames are still checked as before.
    if (deliver_ && !message_.empty()) {
        sink.OnMessage(!text, message_.data(), message_.size());
    }
    message_.clear();
    return Result::Continue;
}

}  // namespace HttpServer
