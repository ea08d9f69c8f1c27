/*
 * Cuts a path at its last separator of either kind: the folder of "C:\a/b.txt" is "C:\a", without
 * the separator.
 */
#include "adaptor/PathParts.h"

#include "platform/FileNameParts.h"

namespace Tilebridge {

std::string FileNameOfPath(std::string_view path) {
    return std::string(platform::FileNameOf(path));
}

std::string FolderOfPath(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

}  // namespace Tilebridge
