/*
 * Checks the hand-over of traffic values from a writer, which calls Store(), to a reader, whose
 * Run() passes the newest record to a display routine. Records go through numbered slots, and the
 * writer keeps away from the slot the reader holds. The tests cover single delivery, the choice of
 * slots and a writer on another thread.
 */
#include "media/players/CTrafficInfoShowTask.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Shown {
    int windowId;
    std::string name;
    int channel;
    int kbps;
    int width;
    int height;
    int streamType;
};

TEST(CTrafficInfoShowTaskTest, ARunShowsTheNewestValuesOnceWithTheNameCut) {
    std::vector<Shown> shown;
    Avcore::CTrafficInfoShowTask task(
        [&shown](int id, const char* name, int channel, int kbps, int w, int h, int type) {
            shown.push_back(Shown{id, name, channel, kbps, w, h, type});
            return true;
        });
    EXPECT_FALSE(task.Run());
    EXPECT_TRUE(shown.empty()) << "nothing stored yet";
    task.Store(2, "old", 0, 0, 1, 1, 1);
    // Store() takes the stream type, here 1, before the rate, while the routine gets it last. The
    // name is cut to 15 characters.
    task.Store(2, "FrontDoorCameraNumberOne", 3, 1, 4096, 1920, 1080);
    EXPECT_TRUE(task.Run());
    EXPECT_FALSE(task.Run()) << "a second run without a new record";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "FrontDoorCamera");
    EXPECT_EQ(shown[0].channel, 3);
    EXPECT_EQ(shown[0].kbps, 4096);
    EXPECT_EQ(shown[0].width, 1920);
    EXPECT_EQ(shown[0].height, 1080);
    EXPECT_EQ(shown[0].streamType, 1);
    task.Store(2, nullptr, 0, 0, 0, 0, 0);
    task.Run();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].name, "");
    EXPECT_TRUE(task.Release());
}

TEST(CTrafficInfoShowTaskTest, TheWriterAlternatesPairsOfSlotsAndAvoidsTheOneBeingRead) {
    Avcore::CTrafficInfoShowTask task([](int, const char*, int, int, int, int, int) { return true; });
    EXPECT_EQ(task.lastWritten(), Avcore::CTrafficInfoShowTask::kNone);
    std::vector<int> slots;
    auto store = [&] {
        task.Store(1, "cam", 0, 0, 0, 0, 0);
        slots.push_back(task.lastWritten());
    };
    store();
    store();
    store();
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 0}));
    ASSERT_TRUE(task.Run());
    EXPECT_EQ(task.beingRead(), 0);
    slots.clear();
    for (int i = 0; i < 4; ++i) {
        store();
    }
    // From slot 0 the writer moves to its partner 1. Next would be 0 again, but that is held, so
    // it changes to the pair 4 and 5 and alternates there.
    EXPECT_EQ(slots, (std::vector<int>{1, 4, 5, 4})) << "slot 0 is being read";
    ASSERT_TRUE(task.Run());
    EXPECT_EQ(task.beingRead(), 4);
    slots.clear();
    store();
    store();
    // The same in the other direction: 5 is free, then 4 is held, so the writer goes back to 0.
    EXPECT_EQ(slots, (std::vector<int>{5, 0})) << "slot 4 is being read";
}

TEST(CTrafficInfoShowTaskTest, WithoutARoutineARunIsFalse) {
    Avcore::CTrafficInfoShowTask task(nullptr);
    // A record is waiting, so the false below comes from the absent routine.
    task.Store(1, "cam", 0, 0, 0, 0, 0);
    EXPECT_FALSE(task.Run());
}

TEST(CTrafficInfoShowTaskTest, ValuesStoredFromAnotherThreadAreShownWhole) {
    std::vector<Shown> shown;
    Avcore::CTrafficInfoShowTask task(
        [&shown](int id, const char* name, int channel, int kbps, int w, int h, int type) {
            shown.push_back(Shown{id, name, channel, kbps, w, h, type});
            return true;
        });
    std::thread writer([&task] {
        for (int i = 0; i < 2000; ++i) {
            // Four fields carry the same number, so a record mixed from two stores would show up
            // as a mismatch.
            task.Store(1, "cam", i, 0, i, i, i);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        task.Run();
    }
    writer.join();
    // With the writer finished, this run picks up the last record, 1999, unless the loop has
    // already shown it.
    task.Run();
    ASSERT_FALSE(shown.empty());
    for (const Shown& s : shown) {
        ASSERT_EQ(s.kbps, s.channel);
        ASSERT_EQ(s.width, s.channel);
    }
    EXPECT_EQ(shown.back().channel, 1999);
}

}  // namespace
