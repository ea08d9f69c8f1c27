#pragma once
// The simulated device stream: a sequence of frames, each a fixed 56-byte little-endian header
// followed by its payload (a JPEG picture for video frames). The device SDK stand-in writes it and
// the play-library stand-in reads it back. The writer seals every frame with two check values
// (FrameCheck.h), so a recording altered after writing can be told from the one written.
#include <cstddef>
#include <cstdint>

namespace Streamformat {

// "WLF1" read as a little-endian 32-bit value.
constexpr uint32_t kFrameMagic = 0x31464C57u;
constexpr uint16_t kFrameHeaderSize = 56;
// Largest payload a parser accepts; anything above is taken as damaged data.
constexpr uint32_t kMaxPayload = 16u * 1024u * 1024u;

enum FrameKind : uint16_t {
    kFrameVideoJpeg = 1,
    kFrameAudioG711A = 2,
    // Analysis data of the camera; the header's streamType holds the packet type below.
    kFrameAnalysis = 3,
    // On-screen display data of the camera; the header's streamType holds its record type: 13 text
    // records (OsdRecords.h), any other a block of fixed-layout display items as the decoder hands
    // them on.
    kFrameOsd = 4,
};

// Record types of on-screen display frames.
constexpr uint16_t kOsdTextRecords = 13;

// Analysis packet types: 5 a JSON text of rules and events, 6 and 7 tracked targets (7 on the
// 0..8191 grid).
constexpr uint16_t kAnalysisText = 5;
constexpr uint16_t kAnalysisTracks = 6;
constexpr uint16_t kAnalysisTrackShapes = 7;

#pragma pack(push, 1)
struct FrameHeader {
    uint32_t magic;
    uint16_t headerSize;
    uint16_t kind;
    uint32_t sequence;
    uint32_t payloadLength;
    uint16_t width;
    uint16_t height;
    uint16_t channel;
    uint16_t streamType;
    uint64_t timestampMs;  // milliseconds since the stream began
    int16_t year;
    int16_t month;
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
    uint16_t frameRate;
    uint16_t flags;        // bit 0: key frame
    uint32_t dataCheck;    // CRC-32 of the payload
    uint32_t headerCheck;  // CRC-32 of the header's bytes before this field
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == kFrameHeaderSize);
static_assert(offsetof(FrameHeader, payloadLength) == 12);
static_assert(offsetof(FrameHeader, timestampMs) == 24);
static_assert(offsetof(FrameHeader, year) == 32);
static_assert(offsetof(FrameHeader, frameRate) == 44);
static_assert(offsetof(FrameHeader, dataCheck) == 48);
static_assert(offsetof(FrameHeader, headerCheck) == 52);

constexpr uint16_t kFlagKeyFrame = 1;
// The high byte of a video frame's flags: the encoding code its demultiplexer reports; 0 is the
// plain JPEG stream (code 2).
constexpr int kEncodingShift = 8;
constexpr int kEncodingJpeg = 2;

inline int VideoEncoding(const FrameHeader& header) {
    const int code = header.flags >> kEncodingShift;
    return code == 0 ? kEncodingJpeg : code;
}

inline void SetVideoEncoding(FrameHeader& header, int code) {
    header.flags = static_cast<uint16_t>((header.flags & 0xFFu) |
                                         ((code == kEncodingJpeg ? 0 : code & 0xFF) << kEncodingShift));
}

}  // namespace Streamformat
