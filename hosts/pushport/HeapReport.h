#pragma once
// HeapReport: with the environment variable PUSHPORT_HEAP_REPORT set to a number of seconds (1 to
// 3600), the launcher says every so often on standard error how much heap its allocator holds for
// live blocks and how much memory is resident, one line each:
//   "Pushport: heap <live bytes> live, <free bytes> free in the arenas, resident <kB> kB"
// so that a soak run by hand can tell a leak (live bytes grow) from an allocator that keeps freed
// memory (free bytes grow). Unset or out of range: nothing is started.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

class HeapReport {
  public:
    static constexpr const char* kEnvironmentVariable = "PUSHPORT_HEAP_REPORT";
    static constexpr int kLongestPeriodSeconds = 3600;

    struct Figures {
        std::size_t liveBytes = 0;      // blocks in use, from the arenas and mapped on their own
        std::size_t freeBytes = 0;      // free blocks the arenas keep
        std::size_t residentKb = 0;     // VmRSS of /proc/self/status; 0 when it cannot be read
    };

    // Starts the reporting thread when `periodText` (the variable's value; null when unset) names a
    // period in range.
    explicit HeapReport(const char* periodText);
    HeapReport(const HeapReport&) = delete;
    HeapReport& operator=(const HeapReport&) = delete;
    ~HeapReport();

    bool running() const { return reporter_.joinable(); }

    // The period `text` names in whole seconds, or 0 when it names none in range.
    static int PeriodFrom(const char* text);
    static Figures Measure();
    static std::string LineOf(const Figures& figures);

  private:
    void Report(std::chrono::seconds period);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread reporter_;
};
