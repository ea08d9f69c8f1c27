#pragma once

#include <string>

namespace platform {

// Where code lives on disk.
class ModulePath {
  public:
    // The full path of the executable or shared library that holds `address`; "" when unknown.
    static std::string ofAddress(const void* address);
    // Its folder, without a trailing "/"; "" when unknown.
    static std::string folderOfAddress(const void* address);
    static std::string programPath();
    static std::string programFolder();
    // Everything before the last "/"; "" when there is none.
    static std::string folderOf(const std::string& path);
};

}  // namespace platform
