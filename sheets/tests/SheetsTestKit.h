#pragma once
// What the spreadsheet tests share: a fresh folder per test, file bytes, and the independent
// workbook reader (a Python script) whose output they compare.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/Settings.h"
#include "platform/RunFolder.h"

namespace SheetsTesting {

// A folder of the test's own inside the system's data folder (where pictures may be read), removed
// afterwards.
class TempFolder {
  public:
    std::string File(const std::string& name) const { return folder_.File(name); }
    const std::string& Path() const { return path_; }

  private:
    const platform::RunFolder folder_{"sheets-test",
                                      Foundation::CSettings::UserDataFolder() + "/sheets-tests"};
    const std::string path_ = folder_.Path().string();
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// The reader's view of a workbook; false with the reason when it cannot run (the test skips then).
inline bool ReadWithPython(const std::string& workbook, Json::Value& out, std::string& why) {
    const std::string script = std::string(SHEETS_TEST_SOURCE_DIR) + "/read_workbook.py";
    if (!std::filesystem::exists("/usr/bin/python3")) {
        why = "/usr/bin/python3 is not installed";
        return false;
    }
    const std::string command = "/usr/bin/python3 '" + script + "' '" + workbook + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        why = "cannot start the reader";
        return false;
    }
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        text.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        why = "the Python workbook reader (python3-openpyxl or python3-xlrd) is not installed";
        return false;
    }
    Json::Reader reader;
    if (status != 0 || !reader.parse(text, out)) {
        why = "the reader failed: " + text;
        out = Json::Value();
        return true;  // a failure of the reader on our file is a test failure, not a skip
    }
    return true;
}

}  // namespace SheetsTesting
