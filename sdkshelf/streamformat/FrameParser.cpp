/*
 * Collects stream bytes in one buffer and cuts whole frames off its front. Feed appends, and Next
 * moves start_ past what it has taken or rejected; the used bytes are erased only at the following
 * Feed, so taking many frames does not shift the buffer each time.
 */
#include "sdkshelf/streamformat/FrameParser.h"

#include <cstring>

namespace Streamformat {

void FrameParser::Feed(const uint8_t* data, size_t length) {
    if (data == nullptr || length == 0) {
        return;
    }
    Compact();
    buffer_.insert(buffer_.end(), data, data + length);
}

bool FrameParser::HeaderValid(const FrameHeader& header) {
    return header.magic == kFrameMagic && header.headerSize == kFrameHeaderSize &&
           header.payloadLength <= kMaxPayload;
}

bool FrameParser::Next(Frame& frame) {
    while (PendingBytes() >= sizeof(FrameHeader)) {
        FrameHeader header;
        std::memcpy(&header, buffer_.data() + start_, sizeof(header));
        if (!HeaderValid(header)) {
            // Moves on by a single byte, since a real header may begin at any offset inside
            // damaged data.
            ++start_;
            ++skipped_;
            continue;
        }
        const size_t total = sizeof(FrameHeader) + header.payloadLength;
        // start_ stays on this header, so the same frame is tried again once more bytes are fed.
        if (PendingBytes() < total) {
            return false;
        }
        const uint8_t* payload = buffer_.data() + start_ + sizeof(FrameHeader);
        frame.header = header;
        frame.payload.assign(payload, payload + header.payloadLength);
        start_ += total;
        return true;
    }
    return false;
}

bool FrameParser::ParseOne(const uint8_t* data, size_t length, Frame& frame, size_t* consumed) {
    if (data == nullptr || length < sizeof(FrameHeader)) {
        return false;
    }
    FrameHeader header;
    std::memcpy(&header, data, sizeof(header));
    // The length is already known to reach the header size, so the subtraction cannot wrap.
    if (!HeaderValid(header) || length - sizeof(FrameHeader) < header.payloadLength) {
        return false;
    }
    frame.header = header;
    frame.payload.assign(data + sizeof(FrameHeader), data + sizeof(FrameHeader) + header.payloadLength);
    if (consumed != nullptr) {
        *consumed = sizeof(FrameHeader) + header.payloadLength;
    }
    return true;
}

void FrameParser::Reset() {
    // Drops the pending bytes but leaves the skipped count running.
    buffer_.clear();
    start_ = 0;
}

void FrameParser::Compact() {
    if (start_ == 0) {
        return;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
}

}  // namespace Streamformat
