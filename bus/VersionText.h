#pragma once
// The version text of "plugin.data": the first line holds a quoted key, a colon and a quoted value
// ("version":"3.0.0.1"); the text is what follows the colon and the character after it, up to the
// last quote.
#include <optional>
#include <string>

constexpr const char* kVersionFileName = "plugin.data";

// The text taken from one first line, as described above.
std::string VersionFromLine(const std::string& firstLine);
// The version text of folder/plugin.data; nothing when the file does not exist.
std::optional<std::string> ReadVersionText(const std::string& folder);
