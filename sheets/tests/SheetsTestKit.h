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

namespace SheetsTesting {

// A folder inside the system's data folder (where pictures may be read), removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        path_ = Foundation::CSettings::UserDataFolder() + "/sheets-tests/" + name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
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
