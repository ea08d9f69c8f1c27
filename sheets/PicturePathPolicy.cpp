/*
 * Decides whether a picture path lies in one of a fixed list of folders. The constructor and
 * IsPermitted both pass paths through Canonical, so the comparison in IsInside can work on plain
 * text. A path that cannot be resolved becomes "" and is refused.
 */
#include "sheets/PicturePathPolicy.h"

#include <filesystem>

#include "framework/Settings.h"
#include "platform/ModulePath.h"

namespace Sheetio {

namespace {

// A matching prefix is not enough: with base "/data/pic", the path "/data/pictures/a.png" has 't'
// where a '/' must follow. The base "/" already ends in the separator, so it is accepted by its
// last character.
bool IsInside(const std::string& path, const std::string& base) {
    if (base.empty() || path.compare(0, base.size(), base) != 0) {
        return false;
    }
    return path.size() == base.size() || base.back() == '/' || path[base.size()] == '/';
}

}  // namespace

PicturePathPolicy PicturePathPolicy::FromSettings() {
    // Only the address of this static counts: it lies in this library, which lets the folder be
    // found from it.
    static const int kHere = 0;
    const std::string folder = platform::ModulePath::folderOfAddress(&kHere);
    const Foundation::CSettings settings = Foundation::CSettings::LoadFor(folder);
    std::vector<std::string> folders{Foundation::CSettings::UserDataFolder()};
    for (const std::string& extra : settings.GetStringList("pictureFolders", {})) {
        folders.push_back(extra);
    }
    return PicturePathPolicy(std::move(folders));
}

PicturePathPolicy::PicturePathPolicy(std::vector<std::string> folders) {
    for (const std::string& folder : folders) {
        const std::string canonical = Canonical(folder);
        // An entry that is empty or still relative after resolving is dropped, since it could not
        // match an absolute path.
        if (!canonical.empty() && canonical.front() == '/') {
            folders_.push_back(canonical);
        }
    }
}

std::string PicturePathPolicy::Canonical(const std::string& path) {
    if (path.empty()) {
        return "";
    }
    std::string normal = path;
    for (char& c : normal) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::error_code error;
    // weakly_canonical also accepts a path whose last parts do not exist yet; the error_code form
    // reports failure without throwing.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(normal, error);
    if (error) {
        return "";
    }
    std::string text = canonical.string();
    // Stops at one character so that the root stays "/".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool PicturePathPolicy::IsPermitted(const std::string& path) const {
    const std::string wanted = Canonical(path);
    if (wanted.empty() || wanted.front() != '/') {
        return false;
    }
    for (const std::string& folder : folders_) {
        if (IsInside(wanted, folder)) {
            return true;
        }
    }
    return false;
}

}  // namespace Sheetio
