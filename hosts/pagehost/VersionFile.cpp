/*
 * Takes the version out of the first line of a file in the given folder, by character positions
 * and not by parsing JSON.
 */
#include "hosts/pagehost/VersionFile.h"

#include <fstream>

namespace Pagehost {

std::string VersionFromFirstLine(const std::string& line) {
    const std::size_t colon = line.find(':');
    const std::size_t start = colon == std::string::npos ? 1 : colon + 2;
    if (start >= line.size()) {
        return std::string();
    }
    std::string text = line.substr(start);
    const std::size_t quote = text.rfind('"');
    if (quote != std::string::npos) {
        text.erase(quote);
    }
    return text;
}

std::optional<std::string> ReadVersionFile(const std::string& folder) {
    std::ifstream file(folder + "/" + kVersionFileName, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string line;
    std::getline(file, line);
    // A file written on Windows ends its lines with CR LF.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return VersionFromFirstLine(line);
}

}  // namespace Pagehost
