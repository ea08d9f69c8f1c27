#pragma once

#include <cstdint>
#include <memory>

#include "codecs/quillsound/QuillsoundState.h"
#include "interfaces/types/AudioRecords.h"

// One Vorbis stream being decoded: input is staged in pieces of 64 bytes straight into the Ogg sync
// layer's buffer; each whole piece is decoded as far as the output's room allows, and PCM that does
// not fit stays in the synthesis state for the next call.
struct QuillsoundDecoder {
  public:
    static constexpr int32_t kPiece = 64;
    static constexpr int32_t kFrameRoomFloor = 2048;

    // Null when memory is missing.
    static QuillsoundDecoder* Create();
    ~QuillsoundDecoder();
    QuillsoundDecoder(const QuillsoundDecoder&) = delete;
    QuillsoundDecoder& operator=(const QuillsoundDecoder&) = delete;

    // Back to the start of a stream: unknown framing, no headers, no room.
    void Restart();
    // The output size for `inputBytes` of input; remembered as the room of DecodeFrame.
    int32_t Size(int32_t inputBytes);
    int32_t Decode(const uint8_t* data, int32_t length, AudioBuf& out);
    int32_t DecodeFrame(const uint8_t* data, int32_t length, AudioBuf& frame);

    static int32_t SizeFor(int32_t inputBytes) { return inputBytes * 60 + 10240; }

  private:
    enum Framing : int32_t { kUnknown = 0, kOgg = 1, kRaw = 2 };

    // Where PCM of the current call goes.
    struct Sink {
        uint8_t* data;
        int32_t written;
        int32_t room;
    };

    QuillsoundDecoder() = default;
    bool Start();
    void Clear();

    // Copies input into the staged piece; true when a whole piece was completed (and decoded).
    bool Stage(const uint8_t*& data, int32_t& length, Sink& sink, AudioBuf& out, int32_t& result);
    int32_t HandOn(int32_t bytes, Sink& sink, AudioBuf& out);
    int32_t Finish(Sink& sink, AudioBuf& out);
    int32_t DecodePiece(Sink& sink, AudioBuf& out);
    int32_t FirstHeader(AudioBuf& out);
    int32_t LaterHeaders(AudioBuf& out);
    int32_t DecodeAudio(Sink& sink, AudioBuf& out);
    bool AcceptHeader(AudioBuf& out);
    bool NextOggPacket();
    bool TakeRawPacket();
    // Writes ready PCM into the sink; false when some had to stay for lack of room.
    bool DrainReady(Sink& sink, AudioBuf& out);

    std::unique_ptr<Quill::QuillsoundState> state_;
    char* staging_ = nullptr;
    int32_t staged_ = 0;
    int32_t framing_ = kUnknown;
    int32_t outRoom_ = 0;
    bool holding_ = false;  // PCM or packets wait for room
};
