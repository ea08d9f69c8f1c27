#pragma once
// The private record of a CThread, shared with the registry of running threads.
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "infra/base/CMutex.h"
#include "infra/base/CThread.h"

namespace General::Infra {

class ThreadManagerInternal;

struct CThread::ThreadInternal {
    pthread_t handle{};
    bool hasHandle = false;
    int running = 0;
    int policy = 0;
    int priority = CThread::kNormalPriority;
    int systemPriority = 0;
    int stackSize = 0;
    int threadId = -1;
    char name[CThread::kMaxNameLength + 1] = {};
    ThreadInternal* prev = nullptr;
    ThreadInternal* next = nullptr;
    uint64_t deadline = 0;
    bool looping = false;
    bool destroyed = false;
    ThreadManagerInternal* registry = nullptr;
    CThread* owner = nullptr;
    mutable CMutex mutex;

    // The system thread's own state: true from its start until it has left the body for good.
    std::mutex exitMutex;
    std::condition_variable exitChanged;
    bool stillActive = false;
};

}  // namespace General::Infra
