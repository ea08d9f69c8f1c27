#pragma once
// The installation's version text: the first line of "plugin.data" holds a quoted key, a colon and a
// quoted value ("version":"3.0.0.1"); the text starts at the second character after the first ":"
// and ends before the line's last double quote. The hosts differ only on a line without ":".
#include <optional>
#include <string>

namespace Foundation {

constexpr const char* kVersionFileName = "plugin.data";

enum class VersionRule {
    // A line without ":" gives no text (the bus).
    kEmptyWithoutColon,
    // A line without ":" is read from its second character (the page host).
    kSecondCharacterWithoutColon,
};

// The text taken from one first line.
std::string VersionFromLine(const std::string& firstLine, VersionRule rule);
// The version text of folder/plugin.data; nothing when the file does not exist or cannot be read.
std::optional<std::string> ReadVersionText(const std::string& folder, VersionRule rule);

}  // namespace Foundation
