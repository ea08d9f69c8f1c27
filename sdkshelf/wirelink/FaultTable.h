#pragma once
// Failures queued for the next calls of named SDK functions.
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace Wirelink {

class FaultTable {
  public:
    void Add(const std::string& function, int errorCode);
    // Takes the oldest fault queued for the function; false when none is, or when it is 0 (a call
    // let through, so that a later one fails).
    bool Take(const std::string& function, int& errorCode);
    void Clear();

  private:
    std::mutex mutex_;
    std::map<std::string, std::deque<int>> faults_;
};

}  // namespace Wirelink
