#pragma once
// The database installer's list of drivers. The spreadsheet driver is installed from the start; tests
// remove it and put it back. Any thread may use the list.
#include <cstddef>
#include <string>
#include <vector>

namespace platform::sheets {

inline constexpr const char* kSpreadsheetDriverName = "Stand-in Excel Driver (*.xls)";

class OdbcInstaller {
  public:
    // The names, each ended by a NUL, the list ended by one more; false (buffer untouched) when the
    // list does not fit in `size` bytes.
    static bool GetInstalledDrivers(char* buffer, std::size_t size);
    static std::vector<std::string> Drivers();
    static void InstallDriver(const std::string& name);
    // False when no such driver was installed.
    static bool RemoveDriver(const std::string& name);
    // Back to the list the system starts with.
    static void ResetForTests();
};

}  // namespace platform::sheets
