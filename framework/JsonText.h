#pragma once
// The one place where JSON texts are parsed and written. Parsing never throws and refuses nesting
// deeper than kJsonStackLimit; writers give the styled form (three-space indentation, margin 74,
// keys in ascending order, final line break) or the fast one-line form.
#include <json/json.h>

#include <string>
#include <string_view>

namespace Foundation {

constexpr int kJsonStackLimit = 256;

// Parses a whole text into root; false (root left null) for a null pointer, malformed or too deeply
// nested text.
bool ParseJson(const char* text, Json::Value& root);
bool ParseJson(std::string_view text, Json::Value& root);

// The styled writer's text; empty only if the value cannot be written.
std::string WriteStyledJson(const Json::Value& value);
// One line followed by "\n".
std::string WriteFastJson(const Json::Value& value);

}  // namespace Foundation
