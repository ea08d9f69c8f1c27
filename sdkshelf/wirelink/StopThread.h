#pragma once
// Ends a worker thread: raises its stop flag under its lock, wakes it and joins it. From the thread's
// own callback it is detached instead; its loop ends when the callback returns.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Wirelink {

inline void StopThread(std::mutex& mutex, bool& stopping, std::thread& running, std::condition_variable& wake) {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        thread = std::move(running);
    }
    wake.notify_all();
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
        return;
    }
    thread.join();
}

}  // namespace Wirelink
