#pragma once

#include <cstdio>

namespace Soundkit {

// The line an adaptor writes before each failure text.
inline void ErrorHeader(const char* name) {
    std::fprintf(stderr, "[%s] [%s]:\n", name, "error");
}

// Progress marks go to standard output as they are written.
inline void Mark(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace Soundkit
