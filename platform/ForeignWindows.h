#pragma once

#include <string>

namespace platform {

// Windows of other programs described as JSON: an array of windows, or {"screen": [w, h],
// "windows": [...]}. A window is {"class", "title", "process", "rect": [left, top, right, bottom],
// "visible" (default true), "popup", "disabled", "children": [...]}; a child's rect is in its
// parent's client coordinates.
class ForeignWindows {
  public:
    // The number of windows made, or -1 with `error` set (nothing is made then).
    static int loadJson(const std::string& text, std::string* error = nullptr);
    static int loadFile(const std::string& path, std::string* error = nullptr);
    // Loads the file named by $PP_FOREIGN_WINDOWS, when set; 0 otherwise.
    static int loadFromEnvironment();
};

}  // namespace platform
