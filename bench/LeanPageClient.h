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
        const size_t payloadLength = HttpServer::Base64EncodedCapacity(text.size());
        outgoing_.resize(kMaxHeaderBytes + payloadLength);
        uint8_t* frame = outgoing_.data();
        // The service's own header, with the mask bit a client's frames carry.
        size_t header = HttpServer::WriteFrameHeader(frame, HttpServer::kOpText, payloadLength);
        frame[1] |= 0x80;
        const uint32_t maskWord = NextMask();
        uint8_t mask[4];
        std::memcpy(mask, &maskWord, sizeof(mask));
        std::memcpy(frame + header, mask, sizeof(mask));
        header += sizeof(mask);
        uint8_t* payload = frame + header;
        HttpServer::Base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 reinterpret_cast<char*>(payload));
        scrambler_.Scramble(payload, payloadLength);
        for (size_t i = 0; i < payloadLength; ++i) {
            payload[i] ^= mask[i & 3];
        }
        return SendAll(frame, header + payloadLength);
    }

    // The next data frame's message, valid until the next read; false on a close, an error or the
    // time limit.
    bool ReadMessage(std::string_view& message) {
        for (;;) {
            const uint8_t* data = received_.data() + begin_;
            const size_t have = end_ - begin_;
            const auto header = HttpServer::ParseFrameHeader(data, have, kReceiveBytes / 2);
            if (header.status == HttpServer::WebSocketFrameHeader::Status::TooLarge) {
                return false;
            }
            if (header.status == HttpServer::WebSocketFrameHeader::Status::Complete &&
                have >= header.headerLength + header.payloadLength) {
                uint8_t* payload = received_.data() + begin_ + header.headerLength;
                const size_t length = static_cast<size_t>(header.payloadLength);
                begin_ += header.headerLength + length;
                if (header.opcode != HttpServer::kOpText && header.opcode != HttpServer::kOpBinary) {
                    continue;
                }
                scrambler_.Scramble(payload, length);
                decoded_.resize(HttpServer::Base64DecodedCapacity(length));
                const size_t used =
                    HttpServer::Base64DecodeTo({reinterpret_cast<const char*>(payload), length}, decoded_.data());
                message = {decoded_.data(), used};
                return true;
            }
            if (!Receive()) {
                return false;
            }
        }
    }

  private:
    static constexpr size_t kReceiveBytes = 1 << 18;
    static constexpr size_t kMaxHeaderBytes = HttpServer::kMaxFrameHeaderBytes + 4;  // and the mask

    bool SendAll(const uint8_t* data, size_t size) { return Bench::SendAll(fd_, data, size); }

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
    std::vector<uint8_t> outgoing_;
    std::vector<uint8_t> received_;
    size_t begin_ = 0;
    size_t end_ = 0;
    std::string decoded_;
    HttpServer::CPayloadScrambler scrambler_{HttpServer::CServiceConfig::kDefaultScrambleKey};
};
