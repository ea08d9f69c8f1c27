/*
 * Both variadic functions hand their arguments as a va_list to one formatter, which allocates a
 * buffer for that call alone, so calls share no text.
 */
#include "rules/engine/DebugText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/DebugOutput.h"

namespace Ruledraw {
namespace {

void WriteFormatted(std::size_t bufferSize, const char* format, va_list arguments) {
    std::vector<char> buffer(bufferSize, '\0');
    // vsnprintf keeps one byte for the terminator, so 1024 bytes hold at most 1023 characters.
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    platform::DebugOutput::write(buffer.data());
}

}  // namespace

void DebugText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(kDebugBufferSize, format, arguments);
    va_end(arguments);
}

void DebugTextSized(std::size_t bufferSize, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(bufferSize, format, arguments);
    va_end(arguments);
}

}  // namespace Ruledraw
