#pragma once
// A test's own folders as the folders a page may use: a settings file of the test lists them under
// "pageFileFolders", and PUSHPORT_SETTINGS names that file while this object lives.
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/LocalPath.h"
#include "framework/Settings.h"

namespace FoundationTesting {

class ScopedPageFileFolders {
  public:
    ScopedPageFileFolders(const std::string& settingsFile, const std::vector<std::string>& folders) {
        Json::Value root(Json::objectValue);
        root[Foundation::kPageFileFoldersSetting] = Json::Value(Json::arrayValue);
        for (const std::string& folder : folders) {
            root[Foundation::kPageFileFoldersSetting].append(folder);
        }
        std::ofstream(settingsFile) << root.toStyledString();
        ::setenv(Foundation::CSettings::kPathVariable, settingsFile.c_str(), 1);
    }
    ~ScopedPageFileFolders() { ::unsetenv(Foundation::CSettings::kPathVariable); }
    ScopedPageFileFolders(const ScopedPageFileFolders&) = delete;
    ScopedPageFileFolders& operator=(const ScopedPageFileFolders&) = delete;
};

}  // namespace FoundationTesting
