#pragma once
// A page session as lean as a loopback echo client: each call's frame is built into one reused
// buffer (scrambled base64, masked as a browser masks it, with a fresh mask per frame), goes out in
// one send, and the reply is read with blocking receives into another reused buffer. The socket's
// receive time limit stands in for a wait with a deadline, so a call costs one send and one
// receive when the reply comes whole.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/LoopbackSocket.h"
#include "webservice/CPayloadScrambler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/PayloadBase64.h"
#include "webservice/WebSocketFrame.h"

class LeanPageClient {
  public:
    LeanPageClient(int port, int timeoutMs) : received_(kReceiveBytes) {
        fd_ = Bench::ConnectLoopback(port);
        connected_ = fd_ >= 0;
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~LeanPageClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LeanPageClient(const LeanPageClient&) = delete;
    LeanPageClient& operator=(const LeanPageClient&) = delete;

    // The upgrade and the service's first message; false unless that message is `greeting`.
    bool Open(const std::string& host, std::string_view greeting) {
        if (!connected_) {
            return false;
        }
        const std::string upgrade = "GET / HTTP/1.1\r\nHost: " + host +
                                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (!SendAll(reinterpret_cast<const uint8_t*>(upgrade.data()), upgrade.size()) || !SkipResponseHead()) {
            return false;
        }
        std::string_view message;
        return ReadMessage(message) && message == greeting;
    }

    // Sends `text` as one masked frame; false when the socket refuses it.
    bool SendMessage(std::string_view text) {
        outgoing_.clear();
        AppendMessage(text, outgoing_);
        return SendAll(outgoing_.data(), outgoing_.size());
    }

    // Appends `text` as one masked frame to `out`, for a burst sent in one write (SendBytes).
    void AppendMessage(std::string_view text, std::vector<uint8_t>& out) {
        const size_t payloadLength = HttpServer::Base64EncodedCapacity(text.size());
        uint8_t* payload = AppendHeader(HttpServer::kOpText, payloadLength, out);
        HttpServer::Base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 reinterpret_cast<char*>(payload));
        scrambler_.Scramble(payload, payloadLength);
        MaskPayload(payload, payloadLength);
    }

    // Sends a ping carrying `payload` (a control frame: at most 125 bytes, neither encoded nor
    // scrambled).
    bool SendPing(std::string_view payload) {
        outgoing_.clear();
        uint8_t* body = AppendHeader(HttpServer::kOpPing, payload.size(), outgoing_);
        std::memcpy(body, payload.data(), payload.size());
        MaskPayload(body, payload.size());
        return SendAll(outgoing_.data(), outgoing_.size());
    }

    // Bytes built with AppendMessage, in one write; may be called beside another thread's reading.
    bool SendBytes(const std::vector<uint8_t>& bytes) { return SendAll(bytes.data(), bytes.size()); }

    // The next data frame's message, valid until the next read; false on a close, an error or the
    // time limit.
    bool ReadMessage(std::string_view& message) {
        uint8_t* payload = nullptr;
        size_t length = 0;
        if (!NextFrame(HttpServer::kOpText, payload, length)) {
            return false;
        }
        scrambler_.Scramble(payload, length);
        decoded_.resize(HttpServer::Base64DecodedCapacity(length));
        const size_t used =
            HttpServer::Base64DecodeTo({reinterpret_cast<const char*>(payload), length}, decoded_.data());
        message = {decoded_.data(), used};
        return true;
    }

    // The next pong's payload, valid until the next read; data frames before it are dropped.
    bool ReadPong(std::string_view& payload) {
        uint8_t* body = nullptr;
        size_t length = 0;
        if (!NextFrame(HttpServer::kOpPong, body, length)) {
            return false;
        }
        payload = {reinterpret_cast<const char*>(body), length};
        return true;
    }

  private:
    static constexpr size_t kReceiveBytes = 1 << 18;
    static constexpr size_t kMaxHeaderBytes = HttpServer::kMaxFrameHeaderBytes + 4;  // and the mask

    bool SendAll(const uint8_t* data, size_t size) { return Bench::SendAll(fd_, data, size); }

    // Appends a masked frame's header (the service's own, with the mask bit a client's frames
    // carry) and room for its payload; returns where the payload goes.
    uint8_t* AppendHeader(uint8_t opcode, size_t payloadLength, std::vector<uint8_t>& out) {
        const size_t at = out.size();
        out.resize(at + kMaxHeaderBytes + payloadLength);
        uint8_t* frame = out.data() + at;
        size_t header = HttpServer::WriteFrameHeader(frame, opcode, payloadLength);
        frame[1] |= 0x80;
        const uint32_t maskWord = NextMask();
        std::memcpy(frame + header, &maskWord, sizeof(maskWord));
        std::memcpy(mask_, &maskWord, sizeof(mask_));
        header += sizeof(maskWord);
        out.resize(at + header + payloadLength);
        return out.data() + at + header;
    }

    // Masks a payload with the mask of the header appended last.
    void MaskPayload(uint8_t* payload, size_t length) const {
        for (size_t i = 0; i < length; ++i) {
            payload[i] ^= mask_[i & 3];
        }
    }

    // The payload of the next frame of `opcode`; frames of other kinds before it are dropped.
    bool NextFrame(uint8_t opcode, uint8_t*& payload, size_t& length) {
        for (;;) {
            const uint8_t* data = received_.data() + begin_;
            const size_t have = end_ - begin_;
            const auto header = HttpServer::ParseFrameHeader(data, have, kReceiveBytes / 2);
            if (header.status == HttpServer::WebSocketFrameHeader::Status::TooLarge) {
                return false;
            }
            if (header.status == HttpServer::WebSocketFrameHeader::Status::Complete &&
                have >= header.headerLength + header.payloadLength) {
                payload = received_.data() + begin_ + header.headerLength;
                length = static_cast<size_t>(header.payloadLength);
                begin_ += header.headerLength + length;
                const bool isData =
                    header.opcode == HttpServer::kOpText || header.opcode == HttpServer::kOpBinary;
                if (header.opcode == opcode || (isData && opcode == HttpServer::kOpText)) {
                    return true;
                }
                continue;
            }
            if (!Receive()) {
                return false;
            }
        }
    }

    // One blocking receive behind what is kept; the kept bytes move to the front first when the
    // space behind them runs short.
    bool Receive() {
        if (begin_ == end_) {
            begin_ = end_ = 0;
        } else if (received_.size() - end_ < kReceiveBytes / 2) {
            std::memmove(received_.data(), received_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        const ssize_t got = ::recv(fd_, received_.data() + end_, received_.size() - end_, 0);
        if (got <= 0) {
            return false;
        }
        end_ += static_cast<size_t>(got);
        return true;
    }

    // Reads past the upgrade's response head; false unless it switches protocols.
    bool SkipResponseHead() {
        for (;;) {
            const std::string_view kept(reinterpret_cast<const char*>(received_.data()) + begin_, end_ - begin_);
            const size_t at = kept.find("\r\n\r\n");
            if (at != std::string_view::npos) {
                const bool switched = kept.substr(0, 13) == "HTTP/1.1 101 ";
                begin_ += at + 4;
                return switched;
            }
            if (!Receive()) {
                return false;
            }
        }
    }

    // A new mask for every frame, as a browser draws one (xorshift: the mask only has to vary).
    uint32_t NextMask() {
        maskState_ ^= maskState_ << 13;
        maskState_ ^= maskState_ >> 17;
        maskState_ ^= maskState_ << 5;
        return maskState_;
    }

    int fd_ = -1;
    bool connected_ = false;
    uint32_t maskState_ = 0x9E3779B9u;
    uint8_t mask_[4] = {};
    std::vector<uint8_t> outgoing_;
    std::vector<uint8_t> received_;
    size_t begin_ = 0;
    size_t end_ = 0;
    std::string decoded_;
    HttpServer::CPayloadScrambler scrambler_{HttpServer::CServiceConfig::kDefaultScrambleKey};
};
