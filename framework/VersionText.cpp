#include "framework/VersionText.h"

#include <fstream>

namespace Foundation {

std::string VersionFromLine(const std::string& firstLine, VersionRule rule) {
    const std::size_t colon = firstLine.find(':');
    if (colon == std::string::npos && rule == VersionRule::kEmptyWithoutColon) {
        return std::string();
    }
    const std::size_t start = colon == std::string::npos ? 1 : colon + 2;
    if (start >= firstLine.size()) {
        return std::string();
    }
    std::string text = firstLine.substr(start);
    const std::size_t quote = text.rfind('"');
    if (quote != std::string::npos) {
        text.erase(quote);
    }
    return text;
}

std::optional<std::string> ReadVersionText(const std::string& folder, VersionRule rule) {
    std::ifstream file(folder + "/" + kVersionFileName, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string firstLine;
    std::getline(file, firstLine);
    // A file written on Windows ends its lines with CR LF.
    if (!firstLine.empty() && firstLine.back() == '\r') {
        firstLine.pop_back();
    }
    return VersionFromLine(firstLine, rule);
}

}  // namespace Foundation
