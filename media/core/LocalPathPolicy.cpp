/*
 * Decides whether a local path may be used by comparing its canonical form with canonical base
 * folders. The bases come from the settings, or a default folder, plus the paths chosen in file
 * dialogs, and are gathered anew for each check. An empty canonical path means refusal throughout.
 */
#include "media/core/LocalPathPolicy.h"

#include <filesystem>
#include <system_error>

#include "framework/HostFileService.h"
#include "framework/Settings.h"
#include "platform/FileDialogs.h"
#include "platform/ModulePath.h"

namespace Avcore {
namespace {

bool IsInside(const std::string& path, const std::string& base) {
    if (base.empty() || path.compare(0, base.size(), base) != 0) {
        return false;
    }
    // The match must end at a folder boundary: base /data/pages admits /data/pages/a but not
    // /data/pages2. A base ending in a slash, such as the root, already has its boundary.
    return path.size() == base.size() || base.back() == '/' || path[base.size()] == '/';
}

std::string DefaultPageFileFolder() {
    const std::string folder = Foundation::CSettings::UserDataFolder() + "/" + kDefaultPageFileFolder;
    std::error_code error;
    // True only when a folder was newly made, so the permissions of an existing one are left as
    // they are.
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    return folder;
}

// Read at every check, as the settings file may be edited while the launcher runs.
std::vector<std::string> PermittedBases() {
    std::vector<std::string> bases;
    for (const std::string& folder : PageFileFolders()) {
        const std::string canonical = CanonicalLocalPath(folder);
        if (!canonical.empty() && canonical.front() == '/') {
            bases.push_back(canonical);
        }
    }
    for (const std::string& chosen : platform::FileDialogs::chosenPaths()) {
        // This may add an empty string, which IsInside never matches.
        bases.push_back(CanonicalLocalPath(chosen));
    }
    return bases;
}

// weakly_canonical resolves the links of the part of a path that exists; a link left in its result
// points nowhere yet, and a file made through it would land wherever it points.
bool HoldsLink(const std::filesystem::path& path) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : path) {
        prefix /= part;
        std::error_code error;
        // symlink_status looks at the link itself instead of following it, so a dangling link is
        // still seen. Parts that do not exist yet count as no link.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(prefix, error))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string CanonicalLocalPath(const std::string& path) {
    if (path.empty()) {
        return "";
    }
    std::error_code error;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(Foundation::HostFileService::NormalizePath(path.c_str()), error);
    if (error || HoldsLink(canonical)) {
        return "";
    }
    std::string text = canonical.string();
    // Trailing slashes go so that equal folders compare equal; the root keeps its single one.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> PageFileFolders() {
    // The address of this very function locates the module whose folder holds the settings.
    const std::string install =
        platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&PageFileFolders));
    const Foundation::CSettings settings = Foundation::CSettings::LoadFor(install.empty() ? "." : install);
    // Only a setting that is not an array brings in the default folder, which is created here if
    // missing, even during a mere check. An empty array leaves no settings folders at all.
    if (!settings.Get(kPageFileFoldersSetting).isArray()) {
        return {DefaultPageFileFolder()};
    }
    std::vector<std::string> folders;
    for (const std::string& folder : settings.GetStringList(kPageFileFoldersSetting, {})) {
        if (!folder.empty() && folder.front() == '/') {
            folders.push_back(folder);
        }
    }
    return folders;
}

bool IsPermittedLocalPath(const std::string& path) {
    const std::string wanted = CanonicalLocalPath(path);
    if (wanted.empty() || wanted.front() != '/') {
        return false;
    }
    for (const std::string& base : PermittedBases()) {
        if (IsInside(wanted, base)) {
            return true;
        }
    }
    return false;
}

}  // namespace Avcore
