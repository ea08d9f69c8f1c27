#pragma once
// The rules every event-picture handler shares: picture types by extension, the parts of a path,
// the local picture URLs, slices of the delivered picture buffer and device texts made safe for a
// folder name. Paths join with "/"; a path from a page or a device may also hold "\".
#include <cstdint>
#include <string>

namespace Avcore {

// 3 JPEG ("jpg", "JPG", "JPEG", "jpeg"), 1 BMP ("bmp", "BMP"), 4 PNG ("png", "PNG"); 0 for any other.
int PictureTypeOfPath(const std::string& path);

// The text after the last "."; "" when there is none.
std::string FileExtensionOf(const char* path);
// The text after the last separator; "" when there is none.
std::string FileNameOf(const char* path);
// The file name without folder and extension.
std::string FileTitleOf(const char* path);
// folder + "/" + name.
std::string JoinPath(const std::string& folder, const std::string& name);

// "http://127.0.0.1:<port>//<file name of path>", the form of the alarm-type handlers.
std::string HandlerPictureUrl(unsigned int port, const std::string& path);
// "http://127.0.0.1:<port>/<name>", the form of the face pictures given by the page.
std::string RootPictureUrl(unsigned int port, const std::string& name);

// True when [offset, offset + length) lies inside a buffer of `total` bytes and is not empty.
bool SliceInside(int64_t offset, int64_t length, int64_t total);

// A device text as one folder level: "/", "\", ":", control characters and a leading "." become
// "_"; any other text, spaces included, stays as it is.
std::string SafeFolderPart(const std::string& text);

}  // namespace Avcore
