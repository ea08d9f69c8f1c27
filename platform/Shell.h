#pragma once

#include <string>
#include <vector>

namespace platform {

struct ShellRequest {
    std::string verb;
    std::string file;
    std::string parameters;
    std::string folder;
};

// Shell requests ("open" a file, folder or program) are recorded, never performed.
class Shell {
  public:
    static bool execute(const std::string& verb, const std::string& file, const std::string& parameters = "",
                        const std::string& folder = "");
    static std::vector<ShellRequest> log();
    // False makes every later request fail, as the shell does for a missing file.
    static void setAccepts(bool accepts);
    static void reset();
};

}  // namespace platform
