/*
 * Converts between WebSocket frame headers and bytes, with no state kept between calls. Parsing
 * works on whatever bytes have arrived and reports NeedMore until the header is whole, so the
 * caller can try again from the same start with more data. Writing fills a caller's buffer, and
 * the vector and close-frame functions build on that one writer, so they share a single length
 * encoding.
 */
#include "webservice/WebSocketFrame.h"

namespace HttpServer {

WebSocketFrameHeader ParseFrameHeader(const uint8_t* data, size_t size, uint64_t maxPayload) {
    WebSocketFrameHeader header;
    if (size < 2) {
        return header;
    }
    header.fin = (data[0] & 0x80) != 0;
    header.reserved = (data[0] >> 4) & 0x07;
    header.opcode = data[0] & 0x0F;
    header.masked = (data[1] & 0x80) != 0;
    const uint8_t shortLength = data[1] & 0x7F;
    size_t lengthBytes = 0;
    if (shortLength == 126) {
        lengthBytes = 2;
    } else if (shortLength == 127) {
        lengthBytes = 8;
    }
    const size_t headerLength = 2 + lengthBytes + (header.masked ? 4 : 0);
    // The second byte fixes the header size: a masked frame with length code 126 needs 2 + 2 + 4 =
    // 8 bytes. Until they are there, the result keeps status NeedMore and a header length of 0.
    if (size < headerLength) {
        return header;
    }
    uint64_t payloadLength = shortLength;
    if (lengthBytes > 0) {
        payloadLength = 0;
        // The length is big-endian: bytes 01 2C give 300.
        for (size_t i = 0; i < lengthBytes; ++i) {
            payloadLength = (payloadLength << 8) | data[2 + i];
        }
    }
    if (header.masked) {
        for (size_t i = 0; i < 4; ++i) {
            header.mask[i] = data[2 + lengthBytes + i];
        }
    }
    header.headerLength = headerLength;
    header.payloadLength = payloadLength;
    header.status = payloadLength > maxPayload ? WebSocketFrameHeader::Status::TooLarge
                                               : WebSocketFrameHeader::Status::Complete;
    return header;
}

size_t WriteFrameHeader(uint8_t* out, uint8_t opcode, uint64_t payloadLength) {
    size_t length = 0;
    out[length++] = static_cast<uint8_t>(0x80 | (opcode & 0x0F));
    if (payloadLength <= 125) {
        out[length++] = static_cast<uint8_t>(payloadLength);
        return length;
    }
    if (payloadLength <= 0xFFFF) {
        out[length++] = 126;
        out[length++] = static_cast<uint8_t>(payloadLength >> 8);
        out[length++] = static_cast<uint8_t>(payloadLength);
        return length;
    }
    out[length++] = 127;
    for (int shift = 56; shift >= 0; shift -= 8) {
        out[length++] = static_cast<uint8_t>(payloadLength >> shift);
    }
    return length;
}

void AppendFrameHeader(std::vector<uint8_t>& out, uint8_t opcode, uint64_t payloadLength) {
    uint8_t header[kMaxFrameHeaderBytes];
    const size_t length = WriteFrameHeader(header, opcode, payloadLength);
    out.insert(out.end(), header, header + length);
}

// 1004 to 1006 are refused: 1005 and 1006 are reserved for local reporting and must not appear in
// a frame.
bool IsValidCloseCode(uint16_t code) {
    if (code >= 3000 && code <= 4999) {
        return true;
    }
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014);
}

std::vector<uint8_t> CloseFrame(uint16_t code) {
    std::vector<uint8_t> frame;
    // Code 1000 gives the bytes 88 02 03 E8; code 0 gives 88 00.
    AppendFrameHeader(frame, kOpClose, code == 0 ? 0 : 2);
    if (code != 0) {
        frame.push_back(static_cast<uint8_t>(code >> 8));
        frame.push_back(static_cast<uint8_t>(code));
    }
    return frame;
}

}  // namespace HttpServer
