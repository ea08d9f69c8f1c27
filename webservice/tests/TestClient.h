/*
 * Connects to a port on loopback, sends the HTTP upgrade request and then exchanges WebSocket
 * frames, with all received bytes passing through one buffer. Fill alone reads the socket and
 * appends to that buffer; the readers take finished pieces off its front, so a frame that arrives
 * together with the handshake answer is kept for the next read. Outgoing text is scrambled,
 * framed, masked and sent, and incoming frames are cut out and then decoded. Handshake comes
 * before any message call. Each read turns its time limit into one deadline, so data arriving in
 * small pieces does not extend it.
 */
#pragma once
// A blocking loopback TCP client with time limits, speaking the WebSocket framing by hand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "webservice/CPayloadScrambler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/WebSocketFrame.h"

namespace HttpServer {

class TestClient {
  public:
    // A refused connection does not throw; it shows only in connected().
    explicit TestClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~TestClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return connected_; }

    // One send may accept only part of the bytes, so the loop continues from `done`. It blocks
    // while the peer is not reading, which is why a caller with a large burst runs it on a thread
    // of its own. MSG_NOSIGNAL makes a write to a closed connection return an error instead of
    // raising SIGPIPE, which would end the test process; the loop then just stops.
    void Send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            done += static_cast<size_t>(sent);
        }
    }
    void Send(const std::vector<uint8_t>& bytes) { Send(std::string(bytes.begin(), bytes.end())); }

    // Reads until the buffer holds `delimiter`; returns the text up to and including it.
    std::optional<std::string> ReadUntil(const std::string& delimiter, int timeoutMs = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The search covers the whole buffer each time, so a delimiter split between two reads
            // is still found.
            const size_t at = buffer_.find(delimiter);
            if (at != std::string::npos) {
                std::string head = buffer_.substr(0, at + delimiter.size());
                buffer_.erase(0, at + delimiter.size());
                return head;
            }
            if (!Fill(deadline)) {
                return std::nullopt;
            }
        }
    }

    // `extra` holds whole header lines, each ending in CR LF, because the blank line that ends the
    // request follows it directly. The answer's head is returned whatever its status code.
    std::optional<std::string> Handshake(const std::string& host, const std::string& extra = "") {
        Send("GET / HTTP/1.1\r\nHost: " + host +
             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
             extra + "\r\n");
        return ReadUntil("\r\n\r\n");
    }

    // `first` is the raw first byte, final flag and opcode together: 0x81 for an unfragmented text
    // frame.
    struct Frame {
        uint8_t first;
        size_t headerLength;
        std::string payload;
    };
    std::optional<Frame> ReadFrame(int timeoutMs = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto header =
                ParseFrameHeader(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size(), 1u << 30);
            // Complete speaks of the header alone, so the payload's arrival is checked separately.
            // With any other status the loop reads on until the deadline.
            if (header.status == WebSocketFrameHeader::Status::Complete &&
                buffer_.size() >= header.headerLength + header.payloadLength) {
                Frame frame{static_cast<uint8_t>(buffer_[0]), header.headerLength,
                            buffer_.substr(header.headerLength, header.payloadLength)};
                buffer_.erase(0, header.headerLength + header.payloadLength);
                return frame;
            }
            if (!Fill(deadline)) {
                return std::nullopt;
            }
        }
    }
    // The opcode is not examined, so the next frame is decoded whatever its kind; ReadFrame shows
    // the kind.
    std::optional<std::string> ReadMessage(int timeoutMs = 3000) {
        auto frame = ReadFrame(timeoutMs);
        if (!frame) {
            return std::nullopt;
        }
        return scrambler_.Decode(reinterpret_cast<const uint8_t*>(frame->payload.data()),
                                 frame->payload.size());
    }

    // A masked client frame carrying the scrambled base64 of a text.
    void SendMessage(const std::string& text) { Send(MessageFrame(text)); }
    // The bytes SendMessage sends, for a caller that sends many at once.
    std::string MessageFrame(const std::string& text) {
        std::vector<uint8_t> payload =
            scrambler_.Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        const std::vector<uint8_t> frame = MaskedFrame(kOpText, payload);
        return std::string(frame.begin(), frame.end());
    }
    void SendFrame(uint8_t opcode, const std::vector<uint8_t>& payload) { Send(MaskedFrame(opcode, payload)); }
    static std::vector<uint8_t> MaskedFrame(uint8_t opcode, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> frame;
        AppendFrameHeader(frame, opcode, payload.size());
        // AppendFrameHeader writes an unmasked header. The top bit of the second byte announces
        // the mask, so a 5-byte payload changes it from 0x05 to 0x85, and the four mask bytes must
        // follow the length directly.
        frame[1] |= 0x80;
        const uint8_t mask[4] = {0xA1, 0xB2, 0xC3, 0xD4};
        frame.insert(frame.end(), mask, mask + 4);
        for (size_t i = 0; i < payload.size(); ++i) {
            frame.push_back(payload[i] ^ mask[i % 4]);
        }
        return frame;
    }

    // True when the server closes the connection within the time; `received` gets what came before.
    bool WaitClosed(int timeoutMs, std::string* received = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!closed_) {
            // Fill returns false both when time runs out and when the connection ends; closed_
            // tells the two apart. Bytes already taken by earlier reads are not in `received`.
            if (!Fill(deadline) && !closed_) {
                return false;
            }
        }
        if (received != nullptr) {
            *received = buffer_;
        }
        return true;
    }

  private:
    // Appends at most one chunk. A remainder below one millisecond is cut to zero and counts as
    // expired. Once closed_ is set it stays set, but the readers look in the buffer before calling
    // here, so data received before the close can still be read.
    bool Fill(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0 || closed_) {
            return false;
        }
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        char chunk[65536];
        const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(got));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string buffer_;
    // XOR with a repeating key only reverses with the same key, so the server has to run with the
    // default one.
    CPayloadScrambler scrambler_{CServiceConfig::kDefaultScrambleKey};
};

}  // namespace HttpServer
