#pragma once
// Which local files and folders a page may have the component read, remove, write its own bytes
// into or send to a device: those inside a folder the settings list ("pageFileFolders"), and those
// the host's file dialog returned to the user. The storage folders a page sets do not count: any
// page the web service admits can set them. Paths are compared in their canonical form, so ".."
// and links cannot lead out of them.
#include <string>
#include <vector>

namespace Avcore {

// The settings key of the folders a page may use.
inline constexpr const char* kPageFileFoldersSetting = "pageFileFolders";
// The folder used when the settings list none: made inside the user's data folder for the purpose.
inline constexpr const char* kDefaultPageFileFolder = "page-files";

// The path from a page ("\" or "/") in its canonical form; "" when it is empty or holds a link that
// points nowhere yet.
std::string CanonicalLocalPath(const std::string& path);

// The folders of the "pageFileFolders" setting (absolute ones only); without the setting the default
// folder inside the user's data folder, made when missing.
std::vector<std::string> PageFileFolders();

// True when the path is, or lies inside, one of PageFileFolders() or a path a file dialog returned.
bool IsPermittedLocalPath(const std::string& path);

}  // namespace Avcore
