#pragma once
// The file part of a path as a page or a device names it: what follows the later of the last "\" and
// the last "/" (the whole text when it has neither), so Windows and Linux paths are cut alike.
#include <string>
#include <string_view>

namespace Tilebridge {

std::string FileNameOfPath(std::string_view path);
// What comes before that separator ("" when there is none).
std::string FolderOfPath(std::string_view path);

}  // namespace Tilebridge
