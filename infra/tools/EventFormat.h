#pragma once
// Text forms of event masks and ready bits for the debug lines: "%u|" with the value, then the name
// of each set bit followed by "|".
namespace General {
namespace NetFramework {

constexpr int kFormatBufferSize = 128;

// "None|" for 0. Returns buffer.
char* FormatEventMask(unsigned mask, char* buffer, int size);
// "QV_NOPOLL|" for 0. Returns buffer.
char* FormatRevents(unsigned revents, char* buffer, int size);

}  // namespace NetFramework
}  // namespace General
