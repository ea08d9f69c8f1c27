#pragma once
// The receiving side of the WebSocket handler: keeps the bytes of an incomplete frame, checks and
// unmasks complete frames, gathers the data frames of one message and reports what the handler
// must act on. It owns no socket and no plugin, so it can be fed any byte sequence (tests, fuzzing).
// What a page may send follows RFC 6455 sections 5 to 7: a frame that breaks the protocol, a text
// message that is not UTF-8 or a frame or message over its limit ends the connection with the
// matching close code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "webservice/Utf8Validator.h"

namespace HttpServer {

class CWebSocketReader {
  public:
    class ISink {
      public:
        virtual ~ISink() = default;
        // A complete, non-empty message; isBinary is false when its first frame was a text frame.
        virtual void OnMessage(bool isBinary, const uint8_t* payload, size_t length) = 0;
        // A ping; its payload (at most 125 bytes) goes back in the pong.
        virtual void OnPing(const uint8_t* payload, size_t length) = 0;
    };

    enum class Result {
        Continue,  // every complete frame was handled; an incomplete one may be kept
        Closed,    // the page sent a close frame: answer with CloseCode() and end
        Failed,    // the page broke the protocol or a limit: close with CloseCode() and end
    };

    CWebSocketReader(size_t maxFrameBytes, size_t maxMessageBytes);

    // Appends received bytes and handles every complete frame in order. After Closed or Failed the
    // buffers are empty and further bytes are ignored.
    Result Feed(const uint8_t* data, size_t size, ISink& sink);

    // The code of the close frame to send: the page's own code echoed (0: the page's close frame
    // had no code, so ours has none), or 1002, 1007 or 1009 after a failure.
    uint16_t CloseCode() const { return closeCode_; }

    // A message is delivered only while a receiver is bound; without one, complete messages are
    // dropped so that nothing accumulates on a connection whose bus is missing.
    void SetDeliver(bool deliver) { deliver_ = deliver; }

    size_t BufferedBytes() const { return frameBuffer_.size(); }
    size_t AccumulatedBytes() const { return message_.size(); }

  private:
    struct FrameInfo;
    Result CheckHeader(const FrameInfo& frame);
    Result HandleFrame(const FrameInfo& frame, ISink& sink);
    Result HandleClose(const std::vector<uint8_t>& payload);
    Result HandleData(const FrameInfo& frame, ISink& sink);
    Result End(Result result, uint16_t code);

    size_t maxFrameBytes_;
    size_t maxMessageBytes_;
    bool deliver_ = true;
    bool ended_ = false;
    uint16_t closeCode_ = 0;
    std::vector<uint8_t> frameBuffer_;
    std::vector<uint8_t> message_;
    bool inMessage_ = false;
    uint8_t messageOpcode_ = 0;
    Utf8Validator utf8_;
    std::vector<uint8_t> payload_;
};

}  // namespace HttpServer
