#pragma once
// The process-wide module of the page host: it counts live objects and locks, and a monitor thread
// ends the message loop of the main thread once the count has stayed at zero for the idle time-out.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Event.h"
#include "platform/Types.h"

namespace Pagehost {

class CExeModule {
  public:
    static constexpr std::chrono::milliseconds kIdleTimeout{5000};

    explicit CExeModule(std::chrono::milliseconds idleTimeout = kIdleTimeout);
    CExeModule(const CExeModule&) = delete;
    CExeModule& operator=(const CExeModule&) = delete;
    // Stops a monitor that is still waiting.
    ~CExeModule();

    // The thread that gets WM_QUIT.
    void SetMainThread(platform::ThreadId thread) { mainThread_.store(thread); }
    platform::ThreadId MainThread() const { return mainThread_.load(); }

    long Lock();
    // The lock of a new object or of a client's server lock: false, and no lock, once the monitor
    // has decided to end the server. The decision and this lock exclude each other, so an object
    // either keeps the server or is never made.
    bool TryLock();
    // At zero: the activity flag is set and the monitor is woken.
    long Unlock();
    long LockCount() const { return lockCount_.load(); }

    // Starts the monitor thread; false when it runs already or cannot be started.
    bool StartMonitor();
    // True once the monitor has posted WM_QUIT.
    bool QuitPosted() const { return quitPosted_.load(); }

  private:
    void MonitorShutdown();
    void StopMonitor();
    // Posts WM_QUIT when nothing happened during the idle time and nothing holds the server.
    bool QuitWhenIdle();

    const std::chrono::milliseconds idleTimeout_;
    std::atomic<long> lockCount_{0};
    std::atomic<bool> activity_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> quitPosted_{false};
    std::atomic<platform::ThreadId> mainThread_{0};
    // Held by the monitor's decision and by every lock.
    std::mutex decision_;
    platform::Event shutdownEvent_{false, false};
    std::thread monitor_;
};

}  // namespace Pagehost
