#pragma once
// What a test reads back of a recorded file: its whole frames.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sdkshelf/streamformat/FrameParser.h"

namespace StreamformatTesting {

// The frames of a recorded file, -1 when any byte of it is not part of a whole frame.
inline int WholeFramesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Streamformat::FrameParser parser;
    parser.Feed(bytes.data(), bytes.size());
    int frames = 0;
    Streamformat::Frame frame;
    while (parser.Next(frame)) {
        ++frames;
    }
    return parser.PendingBytes() == 0 && parser.SkippedBytes() == 0 ? frames : -1;
}

}  // namespace StreamformatTesting
