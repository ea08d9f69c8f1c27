#pragma once
// The later start of a device client fake: each start is held until the test finishes it, as the
// device's worker would: a stream that came goes to a caller still waiting, and is stopped for one
// that went.
#include <cstddef>
#include <mutex>
#include <vector>

#include "interfaces/DeviceStartLater.h"

namespace PlayersTesting {

template <class What>
struct LaterStartFake {
    struct Held {
        What what;
        Partsdeck::LaterAnswer answer;
    };
    std::vector<Held> held;

    void Hold(What what, const Partsdeck::LaterAnswer& answer) { held.push_back({std::move(what), answer}); }
    size_t size() const { return held.size(); }
    void clear() { held.clear(); }
    const What& operator[](size_t index) const { return held.at(index).what; }

    // open(what) makes the stream and answers its handle; stop(handle) ends it.
    template <class Open, class Stop>
    void Finish(size_t index, bool started, Open open, Stop stop) {
        const Held start = held.at(index);
        const int handle = started ? open(start.what) : 0;
        if (!start.answer.Wanted()) {
            if (handle != 0) {
                stop(handle);
            }
            return;
        }
        start.answer.done(handle, nullptr);
    }
    // The same where a stream that came is `what`, kept in streams (under mutex) by the next handle.
    template <class Streams, class Stop>
    void FinishInto(size_t index, bool started, std::mutex& mutex, Streams& streams, int& nextHandle,
                    Stop stop) {
        auto open = [&](const What& what) {
            std::lock_guard<std::mutex> lock(mutex);
            streams[++nextHandle] = what;
            return nextHandle;
        };
        Finish(index, started, open, stop);
    }
};

}  // namespace PlayersTesting
