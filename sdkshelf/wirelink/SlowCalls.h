#pragma once
// SlowCalls: the devices whose network calls wait before they answer, and the calls waiting now. A
// waiting call holds no lock of the simulator, so other devices' calls and notifications go on
// meanwhile; a logout, the device's drop or the SDK's cleanup lets the calls it ends go at once, and
// they fail.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Wirelink {

class SlowCalls {
  public:
    // From now on the calls to ip (port 0: any of its ports) wait ms before they answer; 0 ends it.
    // It takes the place of what was set before for those addresses, calls waiting now included.
    void Set(const std::string& ip, int32_t port, int32_t ms);
    // Forgets every slow address: calls waiting for one answer at once.
    void Clear();
    int32_t DelayOf(const std::string& ip, int32_t port) const;

    // Holds the calling thread until the address's slow time (or, with fixedMs > 0, that time) has
    // passed since the call began. `open` is asked once the call is among the waiting ones, so that
    // an end coming just before that is not missed: false ends the wait at once. True when the call
    // may answer; false when it was let go and fails.
    bool Hold(const std::string& ip, int32_t port, int32_t loginHandle, int32_t fixedMs,
              const std::function<bool()>& open);
    // The holds of a fixed time answer at once.
    void EndFixedHolds();
    // The waiting calls of that login, of that device (port 0: any) or all of them are let go, to fail.
    void ReleaseLogin(int32_t loginHandle);
    void ReleaseAddress(const std::string& ip, int32_t port);
    void ReleaseAll();

  private:
    struct Entry {
        std::string ip;
        int32_t port;
        int32_t ms;
    };
    struct Waiter {
        std::string ip;
        int32_t port;
        int32_t loginHandle;
        bool fixed;
        bool released = false;
        bool ended = false;
    };
    int32_t DelayLocked(const std::string& ip, int32_t port) const;
    void ReleaseWhere(const std::function<bool(const Waiter&)>& which);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;  // later entries win
    std::set<Waiter*> waiters_;
};

}  // namespace Wirelink
