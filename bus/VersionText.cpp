/*
 * Cuts the version out of the version file's first line: from two characters after the first colon
 * up to the last quote.
 */
#include "bus/VersionText.h"

#include <fstream>

std::string VersionFromLine(const std::string& firstLine) {
    std::size_t colon = firstLine.find(':');
    if (colon == std::string::npos) {
        return std::string();
    }
    // Skips the colon and the opening quote: in "version":"3.0" the colon is at 9 and the version
    // starts at 11.
    std::size_t start = colon + 2;
    if (start >= firstLine.size()) {
        return std::string();
    }
    std::size_t lastQuote = firstLine.rfind('"');
    // A last quote before start belongs to the key, so the version has no closing quote and runs
    // to the line's end.
    if (lastQuote == std::string::npos || lastQuote < start) {
        return firstLine.substr(start);
    }
    return firstLine.substr(start, lastQuote - start);
}

std::optional<std::string> ReadVersionText(const std::string& folder) {
    std::ifstream file(folder + "/" + kVersionFileName, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string firstLine;
    std::getline(file, firstLine);
    // A line written on Windows ends in CR LF; the text-mode read there drops the CR.
    if (!firstLine.empty() && firstLine.back() == '\r') {
        firstLine.pop_back();
    }
    return VersionFromLine(firstLine);
}
