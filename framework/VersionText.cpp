#include "framework/VersionText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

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

namespace {

// The file's bytes up to its first line end (or its end); what cannot be read counts as nothing.
// Read with plain calls: a page asks for the version often, and a stream object costs more than
// the read.
std::string FirstLine(int fd) {
    std::string line;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got <= 0) {
            return line;
        }
        const void* end = std::memchr(buffer, '\n', static_cast<size_t>(got));
        if (end != nullptr) {
            line.append(buffer, static_cast<const char*>(end) - buffer);
            return line;
        }
        line.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

std::optional<std::string> ReadVersionText(const std::string& folder, VersionRule rule) {
    const std::string path = folder + "/" + kVersionFileName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string firstLine = FirstLine(fd);
    ::close(fd);
    // A file written on Windows ends its lines with CR LF.
    if (!firstLine.empty() && firstLine.back() == '\r') {
        firstLine.pop_back();
    }
    return VersionFromLine(firstLine, rule);
}

}  // namespace Foundation
