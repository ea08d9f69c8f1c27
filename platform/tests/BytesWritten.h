#pragma once
// The bytes this process has handed to write calls so far, on any file (its "wchar" count): a test
// that a write does not copy a file compares it before and after.
#include <cstdint>
#include <fstream>
#include <string>

namespace PlatformTesting {

inline std::uintmax_t BytesWrittenByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return 0;
}

}  // namespace PlatformTesting
