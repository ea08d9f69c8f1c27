#pragma once
// StopSignals: SIGINT, SIGTERM and SIGHUP end the launcher's loop the way the system's quit message
// does. Blocks the three signals for the calling thread (and the threads it starts later) and waits for them
// on a thread of its own, which posts the quit message to the loop's thread.
#include <pthread.h>
#include <signal.h>

#include <thread>

#include "platform/Types.h"

class StopSignals {
  public:
    explicit StopSignals(platform::ThreadId loopThread);
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals();

  private:
    void Wait();

    platform::ThreadId loopThread_;
    sigset_t signals_{};
    sigset_t previous_{};
    std::thread waiter_;
};
