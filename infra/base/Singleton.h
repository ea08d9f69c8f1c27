#pragma once
// The library's singleton rule: made on the first call (tested again under a process-wide mutex) and
// destroyed at process exit through atexit, so singletons go in the reverse order of their making.
#include <atomic>
#include <cstdlib>

#include "infra/base/CMutex.h"

namespace General::Infra {

// Logs "atexit failed!" when the exit registration is refused.
void reportAtexitFailure();
CMutex& singletonCreationMutex();

template <class T>
class Singleton {
  public:
    template <class Factory>
    static T* instance(Factory factory) {
        T* existing = s_instance.load(std::memory_order_acquire);
        if (existing != nullptr) {
            return existing;
        }
        CMutex& mutex = singletonCreationMutex();
        mutex.enter();
        existing = s_instance.load(std::memory_order_acquire);
        if (existing == nullptr) {
            existing = factory();
            s_instance.store(existing, std::memory_order_release);
            if (std::atexit(&Singleton::destroy) != 0) {
                reportAtexitFailure();
            }
        }
        mutex.leave();
        return existing;
    }

    static bool destroyed() { return s_destroyed.load(std::memory_order_acquire); }

  private:
    static void destroy() {
        T* existing = s_instance.exchange(nullptr);
        s_destroyed.store(true, std::memory_order_release);
        delete existing;
    }

    static inline std::atomic<T*> s_instance{nullptr};
    static inline std::atomic<bool> s_destroyed{false};
};

}  // namespace General::Infra
