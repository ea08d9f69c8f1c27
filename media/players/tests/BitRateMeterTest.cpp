// The live bit rate from the device library's running byte count, one reading a second.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "media/players/BitRateMeter.h"

namespace {

struct Reading {
    int64_t total;
    int64_t seconds;
    uint64_t bytesPerSecond;
};

// Feeds the readings in order to a meter made new for each call, so no case inherits another's
// total; the seconds become the milliseconds that Add takes.
void ExpectRates(const char* what, const std::vector<Reading>& readings) {
    Avcore::BitRateMeter meter;
    for (const Reading& r : readings) {
        EXPECT_EQ(meter.Add(r.total, r.seconds * 1000), r.bytesPerSecond) << what << " at " << r.seconds << " s";
    }
}

TEST(BitRateMeterTest, TheRateIsTheGrowthOfTheRunningTotal) {
    ExpectRates("a steady stream of 1000 bytes a second",
                {{5000, 0, 0}, {6000, 1, 1000}, {7000, 2, 1000}, {8000, 3, 1000}, {9000, 4, 1000}});
    ExpectRates("one reading a second is no span", {{5000, 7, 0}, {9000, 7, 0}});
    ExpectRates("a rate that changes", {{0, 0, 0}, {1000, 1, 1000}, {4000, 2, 2000}});
}

TEST(BitRateMeterTest, TheRateSpansTheLastTenReadings) {
    Avcore::BitRateMeter meter;
    int64_t total = 0;
    for (int second = 0; second < 10; ++second) {
        meter.Add(total, second * 1000);
        total += 100;
    }
    // Ten readings of 100 bytes a second, then a second of 1000 bytes: the oldest drops out.
    total += 900;
    // Of the eleven totals the first, 0 at 0 s, has left the window, so the growth runs from 100
    // at 1 s to 1900 at 10 s: 1800 bytes over 9000 ms give 200. Had it stayed, 1900 bytes over 10
    // s would give 190.
    EXPECT_EQ(meter.Add(total, 10000), (8 * 100 + 1000) * 1000 / 9000u);
}

TEST(BitRateMeterTest, AStreamThatStartsOverCountsFromZero) {
    // Growth is summed across the restart: 1000, then 500 counted from zero, make 1500 over 2 s,
    // or 750; another 1000 make 2500 over 3 s, cut to 833.
    ExpectRates("a reconnect: the total falls back to a small value",
                {{1000000, 0, 0}, {1001000, 1, 1000}, {500, 2, 750}, {1500, 3, 833}});
    ExpectRates("a negative reading counts as none", {{1000, 0, 0}, {-5, 1, 0}, {995, 2, 497}});
    const int64_t top = std::numeric_limits<int>::max();
    ExpectRates("a total near the top of the int range",
                {{top - 2000, 0, 0}, {top - 1000, 1, 1000}, {top, 2, 1000}, {1000, 3, 1000}});
}

}  // namespace
