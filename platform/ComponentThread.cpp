/*
 * Keeps process-wide records of the marked thread, the running task and the number of workers in
 * flight. The allowed road is thread-local instead, so a scope lifts the check only for the thread
 * that opened it. The task's fields change together under one mutex, while the mark and the worker
 * count are atomics that need no lock.
 */
#include "platform/ComponentThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/StaticTls.h"

namespace platform {
namespace {

std::atomic<std::thread::id> markedThread{};
PP_THREAD_LOCAL const char* allowedRoad = nullptr;

struct Activity {
    std::mutex mutex;
    int64_t startedMs = 0;
    uint64_t serial = 0;
    std::string name;
    long kernelThread = 0;
};

Activity& TheActivity() {
    static Activity* activity = new Activity;  // kept for the process: the watch may read it at exit
    return *activity;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void MarkComponentThread() {
    markedThread.store(std::this_thread::get_id());
}

bool IsMarkedComponentThread() {
    return markedThread.load() == std::this_thread::get_id();
}

bool OnComponentThreadUnallowed() {
    return IsMarkedComponentThread() && allowedRoad == nullptr;
}

ComponentThreadWaitAllowed::ComponentThreadWaitAllowed(const char* road) : previous_(allowedRoad) {
    // An empty string replaces a null road, because null in allowedRoad means that no scope is in
    // force.
    allowedRoad = road != nullptr ? road : "";
}

ComponentThreadWaitAllowed::~ComponentThreadWaitAllowed() {
    // Puts the outer scope's road back, so nested scopes must end in reverse order, on the thread
    // that opened them.
    allowedRoad = previous_;
}

const char* ComponentThreadWaitAllowed::Current() {
    return allowedRoad;
}

void ComponentThreadActivity::Begin(const char* what) {
    Activity& activity = TheActivity();
    std::lock_guard<std::mutex> lock(activity.mutex);
    activity.startedMs = NowMs();
    // The serial tells two tasks apart even when they share a name and start in the same
    // millisecond.
    ++activity.serial;
    activity.name = what != nullptr ? what : "";
    // The kernel's thread id is needed here, since it names the directory under /proc/self/task
    // that WaitedForProcessorMs reads.
    activity.kernelThread = ::syscall(SYS_gettid);
}

void ComponentThreadActivity::End() {
    Activity& activity = TheActivity();
    std::lock_guard<std::mutex> lock(activity.mutex);
    // Only the start is cleared: serial, name and thread id still describe the last task, so a
    // reader must check for a start of 0 first.
    activity.startedMs = 0;
}

void ComponentThreadActivity::NameMethod(const std::string& method) {
    Activity& activity = TheActivity();
    std::lock_guard<std::mutex> lock(activity.mutex);
    // Between tasks the name is left alone, and an empty method keeps the name already set.
    if (activity.startedMs != 0 && !method.empty()) {
        activity.name = "page method \"" + method + "\"";
    }
}

int64_t ComponentThreadActivity::StartedMs(uint64_t& serial, std::string& name) {
    Activity& activity = TheActivity();
    std::lock_guard<std::mutex> lock(activity.mutex);
    serial = activity.serial;
    name = activity.name;
    return activity.startedMs;
}

int64_t ComponentThreadActivity::WaitedForProcessorMs() {
    long thread = 0;
    {
        // The lock covers just the copy of the id, so the file access below does not hold up Begin
        // or End.
        Activity& activity = TheActivity();
        std::lock_guard<std::mutex> lock(activity.mutex);
        thread = activity.kernelThread;
    }
    if (thread <= 0) {
        return -1;
    }
    // "<ns on a processor> <ns waiting in the run queue> <turns>"
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/schedstat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return -1;
    }
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    const int read = std::fscanf(file, "%llu %llu", &ran, &waited);
    std::fclose(file);
    // The second figure is in nanoseconds and is cut to whole milliseconds: 2500000 gives 2. A
    // result of -1 means the time is unknown, while 0 means less than 1 ms of waiting.
    return read == 2 ? static_cast<int64_t>(waited / 1000000ULL) : -1;
}

namespace {
std::atomic<int> workersInFlight{0};
}  // namespace

void WorkersInFlight::Begin() {
    ++workersInFlight;
}

void WorkersInFlight::End() {
    --workersInFlight;
}

int WorkersInFlight::Count() {
    return workersInFlight.load();
}

bool WorkersInFlight::WaitIdle(int timeoutMs) {
    const int64_t end = NowMs() + timeoutMs;
    while (workersInFlight.load() > 0) {
        // The count is tested before the deadline, so a timeout of 0 still returns true when
        // nothing is in flight. With the 2 ms sleep between tests, the wait can run slightly past
        // timeoutMs.
        if (NowMs() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace platform
