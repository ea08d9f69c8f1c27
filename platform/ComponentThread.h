#pragma once
// The thread on which a host runs every page's components, and what runs on it now. Every page shares
// that thread, so nothing may wait there on a device or on work whose size a page or a device chooses.
// The launcher marks its own; the device library's stand-in asks, for each network call, whether it
// is made there, and the launcher's watch names the page method or task that holds the thread.
#include <cstdint>
#include <string>

namespace platform {

// Marks the calling thread as the component thread (one per process; a later mark moves it).
void MarkComponentThread();
// True on the marked thread while no road that is allowed to wait there is in force.
bool OnComponentThreadUnallowed();
bool IsMarkedComponentThread();

// A road that still waits on the component thread by design (a synchronous sibling for a caller that
// waits, the stops of a page's close): while the scope lives, calls made on the thread are not
// counted against it. Scopes nest.
class ComponentThreadWaitAllowed {
  public:
    explicit ComponentThreadWaitAllowed(const char* road);
    ~ComponentThreadWaitAllowed();
    ComponentThreadWaitAllowed(const ComponentThreadWaitAllowed&) = delete;
    ComponentThreadWaitAllowed& operator=(const ComponentThreadWaitAllowed&) = delete;

    // The innermost road in force on the calling thread, or null.
    static const char* Current();

  private:
    const char* previous_;
};

// What the component thread runs now: set by the task loop (and by the page methods it dispatches)
// and read by the launcher's watch from another thread.
struct ComponentThreadActivity {
    // A task or message starts (what: its name, may be ""); 0 when nothing runs.
    static void Begin(const char* what);
    static void End();
    // A page method starts or ends within the running task.
    static void NameMethod(const std::string& method);
    // The running task's start on the monotonic clock in ms (0: none), its serial and its name.
    static int64_t StartedMs(uint64_t& serial, std::string& name);
};

// Work of ours that may still be inside an outside library (a device call queued or running on a
// device record's worker, which no stop joins): counted process-wide, so that an end of the process waits a moment
// for it and otherwise leaves without running the exit's destructors under it.
struct WorkersInFlight {
    static void Begin();
    static void End();
    static int Count();
    // Waits up to timeoutMs for the count to reach 0; true when it did.
    static bool WaitIdle(int timeoutMs);
};

}  // namespace platform
