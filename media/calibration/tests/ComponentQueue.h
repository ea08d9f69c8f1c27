#pragma once
// A stand-in for the component thread in tests: tasks that worker threads hand over wait in the
// queue until the test thread runs them while it waits for what they bring about.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "framework/ITask.h"

namespace CalibrationTesting {

// The component thread: tasks the worker hands over wait here until the test runs them.
struct ComponentQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Foundation::ITask*> tasks;

    bool Post(Foundation::ITask* task) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back(task);
        }
        posted.notify_all();
        return true;
    }
    // Runs handed-over tasks until the condition holds; false when it does not within 10 s.
    template <class Condition>
    bool RunUntil(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            Foundation::ITask* task = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (!posted.wait_until(lock, deadline, [this] { return !tasks.empty(); })) {
                    return false;
                }
                task = tasks.front();
                tasks.pop_front();
            }
            task->Run();
            task->Release();
        }
        return true;
    }
    ~ComponentQueue() {
        for (Foundation::ITask* task : tasks) task->Release();
    }
};

}  // namespace CalibrationTesting
