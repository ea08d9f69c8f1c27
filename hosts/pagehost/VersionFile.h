#pragma once
// The installation's version text: the first line of "plugin.data", from the second character after
// its first ":" (from the line's second character when it has none), cut before its last double
// quote. So the line "version":"3.0.0.1" gives 3.0.0.1.
#include <optional>
#include <string>

namespace Pagehost {

constexpr const char* kVersionFileName = "plugin.data";

std::string VersionFromFirstLine(const std::string& line);
// Nothing when folder/plugin.data does not exist or cannot be read.
std::optional<std::string> ReadVersionFile(const std::string& folder);

}  // namespace Pagehost
