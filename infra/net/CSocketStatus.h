#pragma once
#include <atomic>

namespace General {
namespace NetFramework {

// Status of one socket descriptor, shared by its descriptor entry and its socket object's entry.
struct CSocketStatus {
    CSocketStatus(int descriptor, bool isOpen) : fd(descriptor), open(isOpen) {}
    void reset() {
        fd = -1;
        open = false;
    }

    std::atomic<int> fd;
    std::atomic<bool> open;
};

}  // namespace NetFramework
}  // namespace General
