#pragma once
// The page host's reading of the "plugin.data" version text: a first line without ":" is read from
// its second character. So the line "version":"3.0.0.1" gives 3.0.0.1.
#include "framework/VersionText.h"

namespace Pagehost {

constexpr const char* kVersionFileName = Foundation::kVersionFileName;

inline std::string VersionFromFirstLine(const std::string& line) {
    return Foundation::VersionFromLine(line, Foundation::VersionRule::kSecondCharacterWithoutColon);
}

// Nothing when folder/plugin.data does not exist or cannot be read.
inline std::optional<std::string> ReadVersionFile(const std::string& folder) {
    return Foundation::ReadVersionText(folder, Foundation::VersionRule::kSecondCharacterWithoutColon);
}

}  // namespace Pagehost
