/*
 * A thread started only for a valid period measures the heap, prints one line and sleeps until the
 * next turn or the end. Measure joins the allocator's own counters with the resident size the
 * kernel reports. The destructor sets ending_ under the mutex and wakes the thread, so it ends
 * without sitting out the period.
 */
#include "hosts/pushport/HeapReport.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

std::size_t ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    // Takes the first word of each line and drops the rest; "VmRSS:   789 kB" yields 789.
    while (status >> key) {
        if (key == "VmRSS:") {
            std::size_t kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

}  // namespace

HeapReport::HeapReport(const char* periodText) {
    const int period = PeriodFrom(periodText);
    if (period > 0) {
        reporter_ = std::thread([this, period] { Report(std::chrono::seconds(period)); });
    }
}

HeapReport::~HeapReport() {
    // Without a period there is no thread, and joining one that was never started would throw.
    if (!reporter_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    reporter_.join();
}

int HeapReport::PeriodFrom(const char* text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char* end = nullptr;
    const long period = std::strtol(text, &end, 10);
    // Text without digits leaves end at its first character, so "off" is refused here, as is "5s";
    // an overflowing number comes back as the largest long and fails the range.
    if (*end != '\0' || period < 1 || period > kLongestPeriodSeconds) {
        return 0;
    }
    return static_cast<int>(period);
}

HeapReport::Figures HeapReport::Measure() {
    const struct mallinfo2 info = mallinfo2();
    Figures figures;
    // glibc counts blocks mapped on their own in hblkhd and not in uordblks, so large blocks would
    // be missing without the sum.
    figures.liveBytes = info.uordblks + info.hblkhd;
    figures.freeBytes = info.fordblks;
    figures.residentKb = ResidentKb();
    return figures;
}

std::string HeapReport::LineOf(const Figures& figures) {
    return "heap " + std::to_string(figures.liveBytes) + " live, " + std::to_string(figures.freeBytes) +
           " free in the arenas, resident " + std::to_string(figures.residentKb) + " kB";
}

void HeapReport::Report(std::chrono::seconds period) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const std::string line = LineOf(Measure());
        std::fprintf(stderr, "Pushport: %s\n", line.c_str());
        std::fflush(stderr);
        // The first line is printed at once, before any wait; the mutex is free only during this
        // wait.
        if (wake_.wait_for(lock, period, [this] { return ending_; })) {
            return;
        }
    }
}
