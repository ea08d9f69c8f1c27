#pragma once

#include <string>
#include <vector>

namespace platform {

// Sound requests are recorded, not played; tests read the log and may make the system refuse.
class Sound {
  public:
    // Asynchronous play of a sound file; an empty name stops the sound that is playing.
    static bool play(const std::string& file);
    // The file of every request in order ("" for a stop).
    static std::vector<std::string> log();
    static std::string playing();
    static void setAccepts(bool accepts);
    static void reset();
};

}  // namespace platform
