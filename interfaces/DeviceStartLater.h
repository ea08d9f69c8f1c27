#pragma once
// Where a start or a query that waits on a device answers when it is asked to answer later: done runs
// on the component thread, only while the caller's flag is up. A caller gone by then gets nothing, and
// what the device started for it is stopped.
#include <atomic>
#include <memory>

#include "framework/FastDelegate.h"

namespace Partsdeck {

struct LaterAnswer {
    using Done = fastdelegate::FastDelegate2<int, const char*>;  // (result, text or null)

    std::shared_ptr<std::atomic<bool>> alive;
    Done done;

    bool Wanted() const { return alive && alive->load() && !done.empty(); }
};

}  // namespace Partsdeck
