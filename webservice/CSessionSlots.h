#pragma once
// The live WebSocket sessions of one server, counted against its limit. A session's protocol takes a
// slot when its opening handshake passes and gives it back once its handler (and with it the page's
// plugin) is gone; a handshake that finds no slot is answered 503. Pages of an origin other than this
// machine's loopback hold at most one slot less than the limit, so a page of this machine always
// finds one. Connections that are still reading their first request, and picture connections, take
// none and are never refused for the count.
#include <cstddef>
#include <mutex>

namespace HttpServer {

class CSessionSlots {
  public:
    // Who holds a slot: a page of a loopback origin (or a client that names no origin, which is no
    // browser page) or a page of any other origin.
    enum class Holder { Loopback, Other };

    explicit CSessionSlots(size_t limit) : limit_(limit) {}

    // False when every slot the holder may take is taken.
    bool TryTake(Holder holder) {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t othersLimit = limit_ > 0 ? limit_ - 1 : 0;
        if (taken_ >= limit_ || (holder == Holder::Other && others_ >= othersLimit)) {
            return false;
        }
        ++taken_;
        others_ += holder == Holder::Other ? 1 : 0;
        return true;
    }
    void Give(Holder holder) {
        std::lock_guard<std::mutex> lock(mutex_);
        --taken_;
        others_ -= holder == Holder::Other ? 1 : 0;
    }

    bool Full() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return taken_ >= limit_;
    }
    size_t Taken() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return taken_;
    }

  private:
    const size_t limit_;
    mutable std::mutex mutex_;
    size_t taken_ = 0;
    size_t others_ = 0;
};

}  // namespace HttpServer
