#pragma once
// WebSocket frame headers: reading one from received bytes, and writing the header of an outgoing
// frame. All length arithmetic is done in 64 bits and checked against the limit before any sum, so a
// peer's 64-bit length can neither overflow nor make a buffer grow.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace HttpServer {

enum WebSocketOpcode : uint8_t {
    kOpContinuation = 0,
    kOpText = 1,
    kOpBinary = 2,
    kOpClose = 8,
    kOpPing = 9,
    kOpPong = 10,
};

struct WebSocketFrameHeader {
    enum class Status { NeedMore, Complete, TooLarge };

    Status status = Status::NeedMore;
    bool fin = false;
    uint8_t reserved = 0;  // the three RSV bits
    uint8_t opcode = 0;
    bool masked = false;
    uint8_t mask[4] = {0, 0, 0, 0};
    size_t headerLength = 0;  // bytes before the payload, mask included
    uint64_t payloadLength = 0;
};

// Reads the header at the start of data. NeedMore until the whole header is there; TooLarge when
// the announced payload exceeds maxPayload (the header fields are filled then, for the caller's log).
WebSocketFrameHeader ParseFrameHeader(const uint8_t* data, size_t size, uint64_t maxPayload);

// The longest header a frame of ours carries (the 64-bit length form, unmasked).
constexpr size_t kMaxFrameHeaderBytes = 10;

// Writes an unmasked header with FIN set into out (kMaxFrameHeaderBytes at least): 7-bit length up
// to 125, 16-bit up to 65535, else the 64-bit form (whose upper four bytes are zero for payloads
// below 4 GiB). Returns the header's length.
size_t WriteFrameHeader(uint8_t* out, uint8_t opcode, uint64_t payloadLength);

// Appends the header WriteFrameHeader writes.
void AppendFrameHeader(std::vector<uint8_t>& out, uint8_t opcode, uint64_t payloadLength);

// Close status codes the service sends.
constexpr uint16_t kCloseNormal = 1000;
constexpr uint16_t kCloseProtocolError = 1002;
constexpr uint16_t kCloseInvalidData = 1007;
constexpr uint16_t kClosePolicyViolation = 1008;
constexpr uint16_t kCloseTooBig = 1009;

// A close code a peer may send in a close frame (RFC 6455 section 7.4).
bool IsValidCloseCode(uint16_t code);

// An unmasked close frame carrying the code, or no payload at all for code 0.
std::vector<uint8_t> CloseFrame(uint16_t code);

}  // namespace HttpServer
