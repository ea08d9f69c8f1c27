#pragma once
#include <condition_variable>
#include <mutex>

namespace Reelcast {

// What stands between a port's decode thread, while it calls back, and a caller that clears what
// a callback uses: the clear waits for a call in progress, never for the calls after it. The
// decode thread lets every waiting clear through before it takes the gate for its next frame: a
// thread that is never idle (frames due back to back, a slow dewarp) would otherwise take the gate
// again before the waiting caller woke, for as long as frames keep coming.
class CallbackGate {
  public:
    // The decode thread, around a frame's callbacks; it may already hold the gate (a callback made
    // within a frame).
    void EnterCallbacks();
    void LeaveCallbacks();
    // Any thread that clears a callback or what one draws into; on the decode thread itself (a
    // callback clearing its own hook) it passes at once.
    void EnterChange();
    void LeaveChange();
    // The clears waiting at the gate now, for the port's state as a test reads it.
    int WaitingChanges();

    // Holds one side of the gate for its lifetime.
    template <void (CallbackGate::*Enter)(), void (CallbackGate::*Leave)()>
    class Held {
      public:
        explicit Held(CallbackGate& gate) : gate_(gate) { (gate_.*Enter)(); }
        ~Held() { (gate_.*Leave)(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

      private:
        CallbackGate& gate_;
    };
    using Callbacks = Held<&CallbackGate::EnterCallbacks, &CallbackGate::LeaveCallbacks>;
    using Change = Held<&CallbackGate::EnterChange, &CallbackGate::LeaveChange>;

  private:
    std::recursive_mutex gate_;
    std::mutex waitLock_;
    std::condition_variable changesDone_;
    int waitingChanges_ = 0;
    int callbackDepth_ = 0;  // the decode thread's own: only it reads or writes it
};

}  // namespace Reelcast
