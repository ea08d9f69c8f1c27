/*
 * Decides whether a path named by a page may be used. The text is first brought to canonical form,
 * then compared with the forbidden paths and after that with the permitted ones, which pass
 * through the same canonical step so that plain text comparison is enough. Settings are loaded
 * anew for each decision, and nothing is cached here. CheckLocalPath wraps the decision in a
 * LocalPath and logs a refusal, while IsPermittedLocalPath gives the bare answer.
 */
#include "framework/LocalPath.h"

#include <filesystem>
#include <system_error>

#include "framework/HostFileService.h"
#include "framework/LogWriter.h"
#include "framework/Settings.h"
#include "framework/SystemFiles.h"
#include "platform/FileDialogs.h"
#include "platform/ModulePath.h"

namespace Foundation {
namespace {

// Compares whole path parts, not just leading text: base "/data/a" holds "/data/a" and "/data/a/x"
// but not "/data/ab". Both arguments must be canonical; a base of "/" is the one that ends in a
// slash, hence the test of its last character. An empty base holds nothing.
bool IsInside(const std::string& path, const std::string& base) {
    if (base.empty() || path.compare(0, base.size(), base) != 0) {
        return false;
    }
    return path.size() == base.size() || base.back() == '/' || path[base.size()] == '/';
}

std::string InstallFolder() {
    const std::string folder =
        platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&IsPermittedLocalPath));
    return folder.empty() ? "." : folder;
}

// Read at every check, as the settings file may be edited while the launcher runs.
CSettings CurrentSettings() {
    return CSettings::LoadFor(InstallFolder());
}

std::string DefaultPageFileFolder() {
    const std::string folder = CSettings::UserDataFolder() + "/" + kDefaultPageFileFolder;
    std::error_code error;
    // create_directories answers true only when it made the folder, so the owner-only mode is set
    // once and a folder that already exists keeps the mode it has.
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    return folder;
}

// The default folder stands in only when the setting is not an array. An array that is empty, or
// whose entries are all relative, gives an empty list, which leaves only the paths from the file
// dialog permitted.
std::vector<std::string> FoldersOf(const CSettings& settings) {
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

std::vector<std::string> Canonical(const std::vector<std::string>& paths) {
    std::vector<std::string> canonical;
    for (const std::string& path : paths) {
        const std::string text = CanonicalLocalPath(path);
        if (!text.empty() && text.front() == '/') {
            canonical.push_back(text);
        }
    }
    return canonical;
}

std::vector<std::string> PermittedBases(const CSettings& settings) {
    std::vector<std::string> bases = Canonical(FoldersOf(settings));
    // A chosen path acts as a base like the folders: a chosen file permits itself, a chosen folder
    // also what lies below it.
    for (const std::string& chosen : Canonical(platform::FileDialogs::chosenPaths())) {
        bases.push_back(chosen);
    }
    return bases;
}

std::vector<std::string> ForbiddenFor(const CSettings& settings) {
    const std::string install = InstallFolder();
    std::vector<std::string> paths{install, CSettings::PathFor(install)};
    for (const std::string& log : SystemLogPaths(settings)) {
        paths.push_back(log);
    }
    return Canonical(paths);
}

bool Permits(const std::string& canonical) {
    if (canonical.empty() || canonical.front() != '/') {
        return false;
    }
    const CSettings settings = CurrentSettings();
    // The forbidden paths must be tested first, so that they win over a wider page folder: with
    // "/opt" permitted and "/opt/app" forbidden, "/opt/app/x" is refused and "/opt/data" passes.
    for (const std::string& forbidden : ForbiddenFor(settings)) {
        if (IsInside(canonical, forbidden)) {
            return false;
        }
    }
    for (const std::string& base : PermittedBases(settings)) {
        if (IsInside(canonical, base)) {
            return true;
        }
    }
    return false;
}

void LogRefusal(std::string_view what, std::string_view text, const char* use) {
    std::string method(PageMethodScope::Current());
    if (method.empty()) {
        method = "(none)";
    }
    WriteNotice("Foundation",
                   "the page method " + method + " was refused the " + std::string(what) + " \"" +
                       std::string(text) + "\" (" + use + "): not inside a page folder (see " +
                       kPageFileFoldersSetting + ") nor a path the file dialog returned, or one of the system's own files",
                   __FILE__, __LINE__, "Foundation::CheckLocalPath");
}

// weakly_canonical resolves the links of the part of a path that exists; a link left in its result
// points nowhere yet, and a file made through it would land wherever it points.
bool HoldsLink(const std::filesystem::path& path) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : path) {
        prefix /= part;
        std::error_code error;
        // symlink_status looks at the entry itself and not at its target, so a link to a missing
        // target is still seen. A part that does not exist is no link, and the walk goes on.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(prefix, error))) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* PathUseText(PathUse use) {
    switch (use) {
        case PathUse::Read:
            return "read";
        case PathUse::Write:
            return "write";
        case PathUse::Remove:
            return "remove";
        case PathUse::List:
            return "list";
        case PathUse::Keep:
            return "keep";
        case PathUse::Open:
            return "open";
    }
    return "?";
}

std::string CanonicalLocalPath(std::string_view path) {
    // An embedded NUL is refused because the c_str() passed on below would end there, and the path
    // checked would differ from the text given.
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return "";
    }
    std::error_code error;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(HostFileService::NormalizePath(std::string(path).c_str()), error);
    if (error || HoldsLink(canonical)) {
        return "";
    }
    std::string text = canonical.string();
    // IsInside relies on there being no trailing slash: "/data/a/" becomes "/data/a", while the
    // size test keeps "/" whole.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Has three outcomes: empty text gives Empty() without a log line, a refusal leaves both flags
// false and the path blank, and a permitted path is stored in canonical form, so the caller works
// with exactly what was checked.
LocalPath CheckLocalPath(std::string_view text, PathUse use) {
    LocalPath checked;
    checked.empty_ = text.empty();
    if (checked.empty_) {
        return checked;
    }
    const std::string canonical = CanonicalLocalPath(text);
    if (!Permits(canonical)) {
        LogRefusal("local path", text, PathUseText(use));
        return checked;
    }
    checked.path_ = canonical;
    checked.permitted_ = true;
    return checked;
}

LocalPath CheckLocalPathMember(const Json::Value& object, const char* key, PathUse use) {
    // Looking up a key in an array or a text would fail jsoncpp's type check, so anything but an
    // object counts as an empty path.
    if (!object.isObject()) {
        return CheckLocalPath(std::string_view(), use);
    }
    const Json::Value& member = object[key];
    return CheckLocalPath(member.isString() ? member.asString() : std::string(), use);
}

bool IsPermittedLocalPath(std::string_view path) {
    return Permits(CanonicalLocalPath(path));
}

bool IsPlainNamePart(std::string_view text) {
    // The explicit length 3 keeps the NUL in the searched set; without it the literal would end
    // before it. ".." is refused anywhere, so "a..b" fails while "a.b" passes.
    return text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

bool CheckNamePart(std::string_view text) {
    if (IsPlainNamePart(text)) {
        return true;
    }
    LogRefusal("name part", text, "a file name");
    return false;
}

std::vector<std::string> PageFileFolders() {
    return FoldersOf(CurrentSettings());
}

std::vector<std::string> ForbiddenLocalPaths() {
    return ForbiddenFor(CurrentSettings());
}

}  // namespace Foundation
