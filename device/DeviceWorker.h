#pragma once
// The sequence of one device record: calls that wait on the device run here one after another, on a
// thread of the worker's own, so that the component thread never waits for a device. The thread is
// started by the first call and ends once nothing has come for a while or the worker is closed. It is
// never joined: a call still inside the device library when its page or the launcher stops is left to
// the process's exit, holding what it uses (every job owns its state).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Devlink {

class DeviceWorker : public std::enable_shared_from_this<DeviceWorker> {
  public:
    using Job = std::function<void()>;

    static std::shared_ptr<DeviceWorker> Make();

    // Queues the job behind the others; false (the job dropped here) once the worker is closed or
    // no thread could be started.
    bool Post(Job job);
    // No job starts any more: the queued ones are dropped on the calling thread, the one running ends
    // on the worker's thread, and the thread ends after it.
    void Close();
    // True while a job runs (for the stops, which do not wait for it).
    bool Busy() const;

    // Every worker's jobs running now in the process: the library's cleanup does not run under one.
    static int JobsRunning();
    // Every worker's jobs posted and not yet done or dropped (a test waits for them to settle).
    static int JobsPending();

  private:
    DeviceWorker() = default;
    void RunJobs();
    bool StartThread();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool threadRunning_ = false;
    bool busy_ = false;
    bool closed_ = false;
};

}  // namespace Devlink
