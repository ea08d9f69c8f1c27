#pragma once
// The engine's diagnostics: printf-style texts formatted into a buffer of a fixed size (longer
// texts are cut) and written to the debugger output.
#include <cstddef>

namespace Ruledraw {

inline constexpr std::size_t kDebugBufferSize = 1024;

void DebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugTextSized(std::size_t bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Ruledraw
