#pragma once
// The receiving side of the WebSocket handler: keeps the bytes of an incomplete frame, unmasks
// complete frames, gathers the data frames of one message and reports what the handler must act on.
// It owns no socket and no plugin, so it can be fed any byte sequence (tests, fuzzing).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace HttpServer {

class CWebSocketReader {
  public:
    class ISink {
      public:
        virtual ~ISink() = default;
        // A complete message; isBinary is false when its first frame was a text frame.
        virtual void OnMessage(bool isBinary, const uint8_t* payload, size_t length) = 0;
        virtual void OnPing() = 0;
    };

    enum class Result {
        Continue,  // every complete frame was handled; an incomplete one may be kept
        Close,     // a close frame arrived: the session ends, nothing is sent back
        TooLarge,  // a frame or a message exceeds its limit: the session ends
    };

    CWebSocketReader(size_t maxFrameBytes, size_t maxMessageBytes);

    // Appends received bytes and handles every complete frame in order. After Close or TooLarge the
    // buffers are empty and the reader must not be fed again.
    Result Feed(const uint8_t* data, size_t size, ISink& sink);

    // A message is delivered only while a receiver is bound; without one, complete messages are
    // dropped so that nothing accumulates on a connection whose bus is missing.
    void SetDeliver(bool deliver) { deliver_ = deliver; }

    size_t BufferedBytes() const { return frameBuffer_.size(); }
    size_t AccumulatedBytes() const { return message_.size(); }

  private:
    Result HandleFrame(bool fin, uint8_t opcode, std::vector<uint8_t>& payload, ISink& sink);
    void Reset();

    size_t maxFrameBytes_;
    size_t maxMessageBytes_;
    bool deliver_ = true;
    std::vector<uint8_t> frameBuffer_;
    std::vector<uint8_t> message_;
    uint8_t messageOpcode_ = 0;
    std::vector<uint8_t> payload_;
};

}  // namespace HttpServer
