#pragma once
// Reading a fuzz input as several texts: the pieces between its zero bytes.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace HostTesting {

// The input cut at its zero bytes into at most `pieces` texts (the last keeps whatever zeros
// remain); with a limit, exactly `pieces` texts, the missing ones empty.
inline std::vector<std::string> SplitAtZeros(const uint8_t* data, size_t size,
                                             size_t pieces = std::numeric_limits<size_t>::max()) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < size && parts.size() + 1 < pieces; ++i) {
        if (data[i] == 0) {
            parts.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
            start = i + 1;
        }
    }
    parts.emplace_back(reinterpret_cast<const char*>(data) + start, size - start);
    if (pieces != std::numeric_limits<size_t>::max()) {
        parts.resize(pieces);
    }
    return parts;
}

}  // namespace HostTesting
