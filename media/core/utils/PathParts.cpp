/*
 * Finds path parts by scanning for the last separator and returns pointers into the caller's
 * buffer, so they are valid only as long as it is.
 */
#include "media/core/utils/PathParts.h"

#include <cstring>

#include "platform/FileNameParts.h"

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

char* lastSeparator(char* path) {
    char* last = nullptr;
    for (char* p = path; *p != '\0'; ++p) {
        if (isSeparator(*p)) {
            last = p;
        }
    }
    return last;
}

}  // namespace

char* GetFileNamePart(char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    char* separator = lastSeparator(path);
    return separator != nullptr ? separator + 1 : path;
}

char* GetFileExtensionPart(char* path) {
    char* name = GetFileNamePart(path);
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t extension = platform::ExtensionOf(name).size();
    // Counts back from the terminator: "x.tar.gz" has 8 characters and ".gz" 3, so the result
    // points at offset 5.
    return extension != 0 ? name + std::strlen(name) - extension : name;
}

char* SplitPathInPlace(char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(path);
    if (length > 0 && isSeparator(path[length - 1])) {
        // "/x/y/" becomes "/x/y", so the cut below gives "y" instead of an empty name.
        path[length - 1] = '\0';
    }
    char* separator = lastSeparator(path);
    if (separator == nullptr) {
        return path;
    }
    *separator = '\0';
    return separator + 1;
}
