#pragma once
// A short busy watch before sleeping: when the next change usually follows within microseconds,
// watching a counter saves the wake-up a sleep would cost. On a busy machine the watch only takes
// processor time from the threads that would make the change, so it stops there: a watch that
// loses its processor midway tells that the machine is busy (between its looks it gives way to any
// thread waiting for the processor, so a busy machine shows at once), and for a while every watch of the
// process answers at once, leaving its caller to block in the kernel, whose wake-up then gives it
// a processor as soon as the change comes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// Watches `counter` for up to `limit`; true when it moved away from `seen`. False at once while
// the machine was lately found busy.
bool WatchForChange(const std::atomic<std::uint64_t>& counter, std::uint64_t seen, std::chrono::microseconds limit);

// The same for a look of the caller's (a system call that asks without waiting): looks for up to
// `limit`, giving way to other threads between looks. A watch that loses its processor stops
// and says so, without counting the machine busy: a caller that watches all the time (while a
// page calls back to back) meets a passing thread now and then, and counts the machine busy
// only when that keeps happening (NoteMachineBusy).
enum class WatchResult { Seen, NotSeen, LostProcessor };
WatchResult WatchFor(const std::function<bool()>& look, std::chrono::microseconds limit);
// As if a watch had found the machine busy now.
void NoteMachineBusy();

// Whether watches run now (false for a while after one found the machine busy).
bool WatchingNow();
// For tests: as if a watch had just found the machine busy (true) or quiet (false).
void SetMachineFoundBusy(bool busy);

}  // namespace platform
