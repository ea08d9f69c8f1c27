#pragma once
// Text helpers of the component: ANSI code-page copies and colour names of the UI text table.
#include <cstdint>
#include <string>

namespace Avcore {

// New[] copies (one zero byte more than the converted text) that the caller deletes; null for null.
char* Utf8ToAnsiDup(const char* utf8);
char* AnsiToUtf8Dup(const char* ansi);

// The UI text key of a colour by its exact value (red in the low byte); "Unknown" for others.
std::string ColorToTranslationKey(uint32_t colour);

// Whether bytes convert from code page 936 without an invalid character.
bool IsValidCodePage936(const char* data, std::size_t length);

}  // namespace Avcore
