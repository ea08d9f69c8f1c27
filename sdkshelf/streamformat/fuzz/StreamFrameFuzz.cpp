// Fuzz target: any bytes as a recorded or streamed file of the stream format. The first byte picks
// the size of the pieces the stream arrives in; the rest is fed to the frame parser piece by piece.
// Every frame that comes out is checked against its seals, and its payload read as the players read
// it: the texts of a display frame, the picture of a video frame. The parser accounts for every
// byte it was given.
#include <cstddef>
#include <cstdint>

#include "sdkshelf/streamformat/FrameCheck.h"
#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/OsdRecords.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

// Pictures above this many pixels are left undecoded: the fuzzer looks for faults, not for memory.
constexpr uint64_t kLargestPicture = 1024u * 1024u;

void ReadPayload(const Streamformat::Frame& frame) {
    Streamformat::CheckFrame(frame.header, frame.payload);
    if (frame.header.kind == Streamformat::kFrameOsd && frame.header.streamType == Streamformat::kOsdTextRecords) {
        std::vector<Streamformat::OsdText> texts;
        Streamformat::ReadOsdTexts(frame.payload.data(), frame.payload.size(), texts);
    }
    if (frame.header.kind == Streamformat::kFrameVideoJpeg &&
        static_cast<uint64_t>(frame.header.width) * frame.header.height <= kLargestPicture) {
        Streamformat::Picture picture;
        Streamformat::JpegCodec::Decode(frame.payload.data(), frame.payload.size(), picture);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t piece = 1 + data[0] * 37u;
    ++data;
    --size;

    Streamformat::FrameParser parser;
    uint64_t taken = 0;
    Streamformat::Frame frame;
    for (size_t at = 0; at < size; at += piece) {
        const size_t length = size - at < piece ? size - at : piece;
        parser.Feed(data + at, length);
        while (parser.Next(frame)) {
            if (frame.payload.size() != frame.header.payloadLength) {
                __builtin_trap();
            }
            taken += sizeof(Streamformat::FrameHeader) + frame.payload.size();
            ReadPayload(frame);
        }
    }
    if (taken + parser.SkippedBytes() + parser.PendingBytes() != size) {
        __builtin_trap();
    }

    size_t consumed = 0;
    if (Streamformat::FrameParser::ParseOne(data, size, frame, &consumed) &&
        (consumed > size || consumed != sizeof(Streamformat::FrameHeader) + frame.payload.size())) {
        __builtin_trap();
    }
    return 0;
}
