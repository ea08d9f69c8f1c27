#pragma once
// Text at the object-model edge is UTF-16; everywhere else it is UTF-8. Malformed input becomes
// U+FFFD, never a failure. The system's "ANSI code page" is UTF-8 on this platform.
#include <string>
#include <string_view>

namespace platform::com {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Text in the system code page to UTF-8 (through UTF-16, so malformed bytes are replaced).
std::string AnsiToUtf8(std::string_view text);
// UTF-16 to the system code page.
std::string Utf16ToAnsi(std::u16string_view text);

}  // namespace platform::com
