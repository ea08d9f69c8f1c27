/*
 * Checks a ring that hands the newest value from one writer to one reader without the two meeting
 * in an entry. Put stores a value outside the entry being read, Take gives the newest one, and the
 * two index getters let the tests see which entry each side uses. Fixed sequences pin the exact
 * entries, a seeded random run checks the same rules over many steps, and a run with two threads
 * looks for mixed or older records.
 */
#include "media/overlays/CLatestValueRing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "media/overlays/ShownRect.h"

namespace {

using Avcore::CLatestValueRing;
using Avcore::ShownRect;

// One number fills all five fields, so a record mixed from two puts shows unequal values.
ShownRect Record(int value) {
    const float v = static_cast<float>(value);
    return ShownRect{wpRect{v, v, v, v}, value};
}

// Puts land in two pairs, 0 and 1 or 4 and 5; the indices between them are never expected.
bool IsWritable(int entry) {
    return entry == 0 || entry == 1 || entry == 4 || entry == 5;
}

TEST(CLatestValueRingTest, NewEntryIsFlaggedWithAZeroRecord) {
    CLatestValueRing<ShownRect>::Entry entry;
    EXPECT_EQ(entry.flag, 1);
    EXPECT_EQ(entry.record.rect.left, 0.0f);
    EXPECT_EQ(entry.record.rect.bottom, 0.0f);
    EXPECT_EQ(entry.record.show, 0);
}

TEST(CLatestValueRingTest, NothingPutMeansNothingToDraw) {
    CLatestValueRing<ShownRect> ring;
    // The 7 is a marker that shows whether a failed Take wrote to its output.
    ShownRect out = Record(7);
    EXPECT_FALSE(ring.Take(out));
    EXPECT_EQ(out.show, 7) << "untouched";
    EXPECT_EQ(ring.Take(), nullptr);
    EXPECT_EQ(ring.NewestIndex(), 255);
}

// A sequence of puts ('P', each putting the next number from 1) and reads ('R'), with the entry
// each put wrote and the value each read saw.
struct Sequence {
    const char* name;
    std::string steps;
    std::vector<int> writtenEntries;
    std::vector<int> readValues;
};

void PrintTo(const Sequence& c, std::ostream* out) {
    *out << c.name;
}

class CLatestValueRingSequenceTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(CLatestValueRingSequenceTest, WritesTheExpectedEntriesAndReadsTheNewest) {
    const Sequence& sequence = GetParam();
    CLatestValueRing<ShownRect> ring;
    std::vector<int> written;
    std::vector<int> read;
    int next = 0;
    for (char step : sequence.steps) {
        if (step == 'P') {
            // Sampled before the put, because this is the entry the writer has to avoid.
            const int reading = ring.ReadingIndex();
            ring.Put(Record(++next));
            written.push_back(ring.NewestIndex());
            EXPECT_NE(written.back(), reading) << "wrote the entry being read";
            continue;
        }
        ShownRect out{};
        // Puts count from 1, so 0 can stand for a read that found nothing.
        read.push_back(ring.Take(out) ? out.show : 0);
    }
    EXPECT_EQ(written, sequence.writtenEntries);
    EXPECT_EQ(read, sequence.readValues);
}

// In "PRPPPPR" the read holds entry 0 and the second put goes to 1. The third cannot return to 0,
// so it jumps to 4; the next two use 5 and 4, and the last read sees value 5.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CLatestValueRingSequenceTest,
    ::testing::Values(Sequence{"ReadBeforeAnyPut", "R", {}, {0}},
                      Sequence{"OnePutReadAgainAndAgain", "PRRR", {0}, {1, 1, 1}},
                      Sequence{"UnreadPutsAlternateInTheFirstPair", "PPPP", {0, 1, 0, 1}, {}},
                      Sequence{"ReadAfterEveryPut", "PRPRPR", {0, 1, 0}, {1, 2, 3}},
                      Sequence{"HeldEntryMakesTheWriterJumpPairs", "PRPPPPR", {0, 1, 4, 5, 4}, {1, 5}},
                      Sequence{"HeldEntryInTheSecondPair", "PRPPRPPP", {0, 1, 4, 5, 0, 1}, {1, 3}},
                      Sequence{"ReaderFollowsEveryPut", "PPRPRPRPR", {0, 1, 0, 1, 0}, {2, 3, 4, 5}},
                      Sequence{"ReaderFollowsInTheSecondPair", "PRPPRPRPR", {0, 1, 4, 5, 4}, {1, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(CLatestValueRingTest, LongRandomRunKeepsTheRules) {
    CLatestValueRing<ShownRect> ring;
    // A fixed seed repeats the same steps on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(26);
    int last = 0;
    for (int step = 0; step < 5000; ++step) {
        if (random() % 3 != 0) {
            const int reading = ring.ReadingIndex();
            ring.Put(Record(++last));
            ASSERT_TRUE(IsWritable(ring.NewestIndex())) << step;
            ASSERT_NE(ring.NewestIndex(), reading) << step;
            continue;
        }
        ShownRect out{};
        // Before the first put Take is skipped and `out` stays zero, which equals `last`.
        ASSERT_TRUE(last == 0 || ring.Take(out)) << step;
        ASSERT_EQ(out.show, last) << step;
    }
}

TEST(CLatestValueRingTest, PayloadIsATypeParameter) {
    CLatestValueRing<std::vector<int>> ring;
    ring.Put({1, 2, 3});
    // The reader never saw the first vector; only the second may come out.
    ring.Put({4});
    const std::vector<int>* latest = ring.Take();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(*latest, std::vector<int>{4});
    ring.Reset();
    EXPECT_EQ(ring.Take(), nullptr);
}

// One writer and one reader at full speed: the reader never sees a half-written record, never goes
// back to an older one, and ends on the last. Run under ThreadSanitizer for the data races.
TEST(CLatestValueRingTest, WriterAndReaderThreadsNeverMeetInAnEntry) {
    constexpr int kPuts = 20000;
    CLatestValueRing<ShownRect> ring;
    std::thread writer([&] {
        for (int value = 1; value <= kPuts; ++value) {
            ring.Put(Record(value));
        }
    });
    int seen = 0;
    int torn = 0;
    int backwards = 0;
    // The last put stays the newest, so the reader reaches it and the loop ends even if it skips
    // many values.
    while (seen < kPuts) {
        const ShownRect* latest = ring.Take();
        // The reader may get here before the writer's first put.
        if (latest == nullptr) {
            continue;
        }
        const int value = latest->show;
        const float v = static_cast<float>(value);
        if (latest->rect.left != v || latest->rect.top != v || latest->rect.right != v ||
            latest->rect.bottom != v) {
            ++torn;
        }
        // An equal value is fine, since the reader may take the same entry again before the next
        // put.
        if (value < seen) {
            ++backwards;
        }
        seen = value;
    }
    // The thread must be joined before it and the ring it refers to go out of scope.
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(seen, kPuts);
}

}  // namespace
