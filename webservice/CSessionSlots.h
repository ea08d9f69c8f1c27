#pragma once
// The live WebSocket sessions of one server, counted against its limit. The manager refuses new
// connections while every slot is taken; a session's protocol takes a slot when its opening
// handshake passes and gives it back once its handler (and with it the page's plugin) is gone.
// Connections that are still reading their first request, and picture connections, take none.
#include <atomic>
#include <cstddef>

namespace HttpServer {

class CSessionSlots {
  public:
    explicit CSessionSlots(size_t limit) : limit_(limit) {}

    // False when every slot is taken.
    bool TryTake() {
        size_t taken = taken_.load();
        while (taken < limit_) {
            if (taken_.compare_exchange_weak(taken, taken + 1)) {
                return true;
            }
        }
        return false;
    }
    void Give() { taken_.fetch_sub(1); }

    bool Full() const { return taken_.load() >= limit_; }
    size_t Taken() const { return taken_.load(); }

  private:
    const size_t limit_;
    std::atomic<size_t> taken_{0};
};

}  // namespace HttpServer
