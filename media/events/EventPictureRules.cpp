/*
 * Answers what a picture handler must know about a path, a URL or a buffer slice, keeping no state
 * between calls. The extension decides the picture type, and the handler URL takes just the text
 * after the last separator, so no folder of the disk shows in it. Null paths are answered with an
 * empty text here, before the platform helpers see them.
 */
#include "media/events/EventPictureRules.h"
#include "platform/FileNameParts.h"

#include <cstdio>

namespace Avcore {

namespace {

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

}  // namespace

int PictureTypeOfPath(const std::string& path) {
    const std::string extension = FileExtensionOf(path.c_str());
    if (extension == "jpg" || extension == "JPG" || extension == "JPEG" || extension == "jpeg") {
        return 3;
    }
    if (extension == "bmp" || extension == "BMP") {
        return 1;
    }
    if (extension == "png" || extension == "PNG") {
        return 4;
    }
    return 0;
}

std::string FileExtensionOf(const char* path) {
    if (path == nullptr) {
        return "";
    }
    return std::string(platform::BareExtensionOf(path));
}

std::string FileNameOf(const char* path) {
    if (path == nullptr) {
        return "";
    }
    const std::string text = path;
    const size_t separator = LastSeparator(text);
    return separator == std::string::npos ? "" : text.substr(separator + 1);
}

std::string FileTitleOf(const char* path) {
    if (path == nullptr) {
        return "";
    }
    return std::string(platform::StemOf(path));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

std::string HandlerPictureUrl(unsigned int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + "//" + FileNameOf(path.c_str());
}

std::string RootPictureUrl(unsigned int port, const std::string& name) {
    return "http://127.0.0.1:" + std::to_string(port) + "/" + name;
}

bool SliceInside(int64_t offset, int64_t length, int64_t total) {
    // Comparing length with total - offset avoids the sum offset + length, which could overflow.
    // With total 100, offset 90 takes a length of 10 and refuses 11.
    return offset >= 0 && length > 0 && total >= 0 && offset <= total && length <= total - offset;
}

std::string SafeFolderPart(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        // As an unsigned byte, the bytes of UTF-8 letters (0x80 and up) stay above the control
        // range; a signed char would be negative and fall below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    // Neither "." nor ".." nor a hidden name: the folder stays one visible level.
    if (!safe.empty() && safe[0] == '.') {
        // ".." becomes "_.", while an empty text stays empty.
        safe[0] = '_';
    }
    return safe;
}

}  // namespace Avcore
