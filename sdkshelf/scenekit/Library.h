#pragma once
// The stand-in's own state: the call log and the commands told to fail.
#include <mutex>
#include <set>
#include <string>

namespace Scenekit {

class Library {
  public:
    static Library& Instance();

    void LogCall(const std::string& line);
    std::string CallLogText() const;
    void SetFailing(const std::string& command, bool fail);
    bool IsFailing(const char* command) const;
    void Reset();

  private:
    mutable std::mutex mutex_;
    std::string callLog_;
    std::set<std::string> failing_;
};

}  // namespace Scenekit
