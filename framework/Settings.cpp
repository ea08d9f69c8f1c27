/*
 * Turns one JSON text into a settings object whose getters hand back the caller's fallback when a
 * key is absent or holds another type. Loading goes from the choice of path through the file read
 * to FromText, the one place that marks the object as loaded. A failed open or parse still gives a
 * usable object with an empty root, so callers can read settings without checking for errors
 * first.
 */
#include "framework/Settings.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace Foundation {

namespace {

// Bounds the parser's recursion, so a deeply nested text ends in an error instead of using up the
// stack.
constexpr int kSettingsDepthLimit = 64;

bool ParseSettingsText(const std::string& text, Json::Value& root, std::string& error) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = kSettingsDepthLimit;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::String errors;
    // The reader returns false on a syntax error but throws when the nesting passes the limit;
    // both ways end in the same kind of message.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            error = "settings do not parse: " + errors;
            return false;
        }
    } catch (const Json::Exception& failure) {
        error = std::string("settings do not parse: ") + failure.what();
        return false;
    }
    // A text such as [1] parses well but has no keys to look up, so it is refused here. By now
    // root has been written, so callers must pass one they can throw away on failure.
    if (!root.isObject()) {
        error = "settings are not a JSON object";
        return false;
    }
    return true;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A folder variable counts only when it names an absolute path.
std::string AbsoluteFolder(const char* name) {
    std::string value = Environment(name);
    return !value.empty() && value[0] == '/' ? value : std::string();
}

}  // namespace

// The variable's value is taken as it stands, relative or not. With no install folder the bare
// file name is used, which the working directory resolves; joining would give "/settings.json" at
// the file system root.
std::string CSettings::PathFor(const std::string& installFolder) {
    std::string named = Environment(kPathVariable);
    if (!named.empty()) {
        return named;
    }
    if (installFolder.empty()) {
        return kFileName;
    }
    return installFolder + "/" + kFileName;
}

CSettings CSettings::LoadFor(const std::string& installFolder) {
    return LoadFile(PathFor(installFolder));
}

// The path is recorded whether or not the file opened, so path() tells which file was tried. An
// empty file is not a missing one: it opens, fails to parse and leaves a reason in error().
CSettings CSettings::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        CSettings defaults;
        defaults.path_ = path;
        return defaults;
    }
    std::ostringstream text;
    text << file.rdbuf();
    CSettings settings = FromText(text.str());
    settings.path_ = path;
    return settings;
}

CSettings CSettings::FromText(const std::string& text) {
    CSettings settings;
    Json::Value root;
    if (!ParseSettingsText(text, root, settings.error_)) {
        return settings;
    }
    // Copied only after a full success, so a half-parsed document never reaches the getters.
    settings.root_ = root;
    settings.loaded_ = true;
    return settings;
}

// Only the name is worked out; no folder is created. With XDG_DATA_HOME set to "data" and HOME to
// "/home/u" the relative value is skipped and the result is "/home/u/.local/share/pushport".
std::string CSettings::UserDataFolder() {
    std::string dataHome = AbsoluteFolder("XDG_DATA_HOME");
    if (!dataHome.empty()) {
        return dataHome + "/pushport";
    }
    std::string home = AbsoluteFolder("HOME");
    if (!home.empty()) {
        return home + "/.local/share/pushport";
    }
    std::string temporary = AbsoluteFolder("TMPDIR");
    return (temporary.empty() ? std::string("/tmp") : temporary) + "/pushport";
}

// The result is a reference either into root_, valid while this object lives unchanged, or to a
// static null that outlives every caller.
const Json::Value& CSettings::Get(const char* key) const {
    static const Json::Value kAbsent;
    if (key == nullptr || !root_.isObject()) {
        return kAbsent;
    }
    const Json::Value* found = root_.find(key, key + std::char_traits<char>::length(key));
    return found == nullptr ? kAbsent : *found;
}

std::string CSettings::GetString(const char* key, const std::string& fallback) const {
    const Json::Value& value = Get(key);
    return value.isString() ? value.asString() : fallback;
}

int CSettings::GetInt(const char* key, int fallback) const {
    const Json::Value& value = Get(key);
    return value.isInt() ? value.asInt() : fallback;
}

bool CSettings::GetBool(const char* key, bool fallback) const {
    const Json::Value& value = Get(key);
    return value.isBool() ? value.asBool() : fallback;
}

// An empty list in the file is a real answer and does not bring in the fallback. ["a", 3, "b"]
// gives "a" and "b".
std::vector<std::string> CSettings::GetStringList(const char* key,
                                                  const std::vector<std::string>& fallback) const {
    const Json::Value& value = Get(key);
    if (!value.isArray()) {
        return fallback;
    }
    std::vector<std::string> texts;
    for (const Json::Value& item : value) {
        if (item.isString()) {
            texts.push_back(item.asString());
        }
    }
    return texts;
}

}  // namespace Foundation
