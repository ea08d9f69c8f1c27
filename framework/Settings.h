#pragma once
// CSettings: the values the system builds in but lets the user change, read from one JSON file:
// `settings.json` in the install folder, or the file named by PUSHPORT_SETTINGS. A missing file
// means the defaults; a file that cannot be read or parsed also gives the defaults and keeps the
// reason in error(). Every library reads its settings through this class.
#include <json/json.h>

#include <string>
#include <vector>

namespace Foundation {

class CSettings {
  public:
    static constexpr const char* kFileName = "settings.json";
    static constexpr const char* kPathVariable = "PUSHPORT_SETTINGS";

    CSettings() = default;

    // The file PUSHPORT_SETTINGS names when set and non-empty, else <installFolder>/settings.json.
    static std::string PathFor(const std::string& installFolder);
    // Reads the settings that belong to an install folder.
    static CSettings LoadFor(const std::string& installFolder);
    // Reads one file; a missing file is not an error.
    static CSettings LoadFile(const std::string& path);
    // Parses a text (used for files and tests).
    static CSettings FromText(const std::string& text);

    // The folder for files the system writes: $XDG_DATA_HOME/pushport, else ~/.local/share/pushport,
    // else the system temporary folder's pushport folder. Relative variables are passed over.
    static std::string UserDataFolder();

    // The value under key, null when absent.
    const Json::Value& Get(const char* key) const;
    // The whole document (an object; empty when nothing was loaded).
    const Json::Value& Root() const { return root_; }
    // A string setting; the fallback when absent or not a string.
    std::string GetString(const char* key, const std::string& fallback) const;
    int GetInt(const char* key, int fallback) const;
    bool GetBool(const char* key, bool fallback) const;
    // The strings of a list setting (other items passed over); the fallback when absent or not a list.
    std::vector<std::string> GetStringList(const char* key, const std::vector<std::string>& fallback) const;

    bool loaded() const { return loaded_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    Json::Value root_{Json::objectValue};
    bool loaded_ = false;
    std::string path_;
    std::string error_;
};

}  // namespace Foundation
