#pragma once
// The bus's reading of the "plugin.data" version text: a first line without ":" gives no text.
#include "framework/VersionText.h"

constexpr const char* kVersionFileName = Foundation::kVersionFileName;

inline std::string VersionFromLine(const std::string& firstLine) {
    return Foundation::VersionFromLine(firstLine, Foundation::VersionRule::kEmptyWithoutColon);
}

// Nothing when folder/plugin.data does not exist.
inline std::optional<std::string> ReadVersionText(const std::string& folder) {
    return Foundation::ReadVersionText(folder, Foundation::VersionRule::kEmptyWithoutColon);
}
