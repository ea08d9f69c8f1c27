#pragma once

// Busy threads of a benchmark's own, for the loaded figures: a desktop where every processor has
// more work than it can run. Each thread spins on arithmetic until stopped; the CPU time they take
// is kept apart, so that a benchmark that counts its process's CPU can leave theirs out.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

class BusyLoad {
  public:
    // The processors this process may run on (a `taskset` narrows them).
    static int Processors() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) {
            return CPU_COUNT(&set);
        }
        const unsigned count = std::thread::hardware_concurrency();
        return count == 0 ? 1 : static_cast<int>(count);
    }
    static int DefaultThreads() { return 2 * Processors(); }

    explicit BusyLoad(int threads) {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { Spin(); });
        }
    }
    ~BusyLoad() { Stop(); }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    void Stop() {
        if (threads_.empty()) {
            return;
        }
        spentBeforeStop_ = CpuSeconds();
        stop_.store(true);
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

    // The CPU seconds the busy threads have taken so far.
    double CpuSeconds() {
        if (threads_.empty()) {
            return spentBeforeStop_;
        }
        double seconds = 0;
        for (std::thread& thread : threads_) {
            clockid_t clock;
            timespec spent{};
            if (pthread_getcpuclockid(thread.native_handle(), &clock) == 0 && clock_gettime(clock, &spent) == 0) {
                seconds += static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
            }
        }
        return seconds;
    }

  private:
    void Spin() {
        std::uint64_t x = 88172645463325252ull;
        while (!stop_.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 4096; ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
            }
            sink_.store(x, std::memory_order_relaxed);
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    double spentBeforeStop_ = 0;
    std::vector<std::thread> threads_;
};
