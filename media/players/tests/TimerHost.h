/*
 * Fills one ComponentContext from the registries and binds its RunAndReleaseTask to one of two
 * runners, a worker thread or the caller's own. Both call Run and then Release, so a task handed
 * over must not be touched again. With the worker, the call returns before the task has run, and a
 * test has to wait for the effect itself. The test builds its object on the public context and
 * emits the three public signals by hand.
 */
#pragma once
// A host for one component object in a test: the framework's registries, the host signals of the
// timer service and a component thread that runs the tasks handed to RunAndReleaseTask, or runs
// them at once on the calling thread as a host without a component thread does.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ITask.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"

namespace PlayersTesting {

class ComponentThread {
  public:
    ComponentThread() : thread_([this] { Loop(); }) {}
    // Tasks already posted still run: Loop returns only when the queue is empty.
    ~ComponentThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quitting_ = true;
        }
        posted_.notify_all();
        thread_.join();
    }

    bool Post(Foundation::ITask* task) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(task);
        }
        posted_.notify_all();
        return true;
    }
    std::thread::id Id() const { return thread_.get_id(); }

  private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            posted_.wait(lock, [this] { return quitting_ || !tasks_.empty(); });
            if (tasks_.empty()) {
                return;
            }
            Foundation::ITask* task = tasks_.front();
            tasks_.pop_front();
            // Unlocked while the task runs, so that the task can post another one; the mutex is
            // not recursive.
            lock.unlock();
            task->Run();
            task->Release();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Foundation::ITask*> tasks_;
    bool quitting_ = false;
    // Declared last because the thread starts in its constructor and Loop uses the members above
    // at once.
    std::thread thread_;
};

struct ImmediateRunner {
    bool Run(Foundation::ITask* task) {
        task->Run();
        task->Release();
        return true;
    }
};

class TimerHost {
  public:
    explicit TimerHost(bool runTasksAtOnce = false) {
        registries_.FillContext(context);
        if (runTasksAtOnce) {
            context.RunAndReleaseTask.bind(&immediate_, &ImmediateRunner::Run);
        } else {
            thread_ = std::make_unique<ComponentThread>();
            context.RunAndReleaseTask.bind(thread_.get(), &ComponentThread::Post);
        }
        registries_.Signals().RegisterSignal("InterfaceInstantiationSignal", &interfaceInstantiation);
        registries_.Signals().RegisterSignal("TimerStartupSignal", &timerStartup);
        registries_.Signals().RegisterSignal("TimerStopSignal", &timerStop);
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty(const char* objectName) {
        auto set = Foundation::MakeZeroFilledShared<Set>();
        Foundation::Any holder(set);
        registries_.Interfaces().RegisterInterface(objectName, Foundation::TypeNameKey<Set>(), &holder);
        return set;
    }

    // With tasks run at once there is no worker, and the default id matches no running thread.
    std::thread::id ComponentThreadId() const { return thread_ ? thread_->Id() : std::thread::id(); }

    ComponentContext context{};
    Foundation::CSignal0<> interfaceInstantiation;
    Foundation::CSignal0<> timerStartup;
    Foundation::CSignal0<> timerStop;

  private:
    Foundation::CHostRegistries registries_;
    ImmediateRunner immediate_;
    // Declared last and so destroyed first: tasks still queued run while the signals and
    // registries exist.
    std::unique_ptr<ComponentThread> thread_;
};

}  // namespace PlayersTesting
