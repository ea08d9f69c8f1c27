// The library as its caller reaches it: the host's resolver loads it by module name from the
// install folder and finds the three exports by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algorithms/masterslave/ImageMatching.h"
#include "algorithms/masterslave/LinkageHandle.h"
#include "algorithms/masterslave/MasterSlaveApi.h"
#include "algorithms/matching/tests/SyntheticPicture.h"
#include "framework/ModuleManager.h"

namespace {

using MatchingTest::Crop;
using MatchingTest::Picture;
using MatchingTest::SmoothedNoise;

// Holds the three exports resolved through one ModuleManager. Copying is deleted, so the pointers
// stay with the manager that found them.
class LoadedLibrary {
public:
    // PP_OUT_DIR names the folder to load from; unset, the current directory is used. The casts
    // are unchecked: an export whose signature has drifted from the API header still resolves and
    // goes wrong only when called, so both must change together.
    LoadedLibrary() {
        const char* out = std::getenv("PP_OUT_DIR");
        modules_.SetHostFolder(out != nullptr ? out : ".");
        create = reinterpret_cast<MasterSlaveCreateHandleFunction>(
            modules_.ResolveFunction(Lockstep::kModuleName, Lockstep::kCreateHandleName));
        input = reinterpret_cast<MasterSlaveInputDataFunction>(
            modules_.ResolveFunction(Lockstep::kModuleName, Lockstep::kInputDataName));
        deinit = reinterpret_cast<MasterSlaveDeinitFunction>(
            modules_.ResolveFunction(Lockstep::kModuleName, Lockstep::kDeinitName));
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    bool Ready() const { return create != nullptr && input != nullptr && deinit != nullptr; }

    MasterSlaveCreateHandleFunction create = nullptr;
    MasterSlaveInputDataFunction input = nullptr;
    MasterSlaveDeinitFunction deinit = nullptr;

private:
    ModuleManager modules_;
};

// The media component's call: one view of up to 20 pairs, fit flags 16, no slave model.
int CreateAsTheCalibrationDoes(const LoadedLibrary& lib) {
    // The other tests vary these arguments one at a time: the first asks for a master model, the
    // third picks the slave kind with 0 for none, and the last two are the view count and the pair
    // limit.
    return lib.create(1, 16, 0, 1000.0, 1920, 1080, 1700.0, 1920, 1080, 1, 20);
}

MasterSlaveInput RecordFor(const Picture& master, const Picture& slave) {
    MasterSlaveInput record;
    // Zeroing the whole record gives the tests a known start: they later expect a zero pairCount
    // after refused calls and a zero slot behind the last pair.
    std::memset(&record, 0, sizeof record);
    // The record only borrows the pixels, so both pictures must outlive every call made with it.
    record.masterImage = master.pixels.data();
    record.slaveImage = slave.pixels.data();
    record.masterWidth = master.width;
    record.masterHeight = master.height;
    record.slaveWidth = slave.width;
    record.slaveHeight = slave.height;
    return record;
}

class MasterSlaveExportsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test calls an export
    // that was not found.
    void SetUp() override { ASSERT_TRUE(lib_.Ready()) << "Lockstep not resolved from PP_OUT_DIR"; }
    void TearDown() override { lib_.deinit(); }
    LoadedLibrary lib_;
};

TEST_F(MasterSlaveExportsTest, HalfSizePicturesGiveAtMostTwentyPairsInModelCoordinates) {
    ASSERT_EQ(CreateAsTheCalibrationDoes(lib_), 0);
    // The two crops show the same scene shifted by (40, 30). A scene point at (x, y) lies at (x,
    // y) in the master and at (x - 40, y - 30) in the slave, and both crops fit inside 1040 x 600.
    const Picture scene = SmoothedNoise(1040, 600, 21);
    const Picture master = Crop(scene, 0, 0, 960, 540);
    const Picture slave = Crop(scene, 40, 30, 960, 540);
    MasterSlaveInput record = RecordFor(master, slave);
    ASSERT_EQ(lib_.input(&record), 0);
    // Ten is the least count that input accepts, as the nine-pair test shows from the other side,
    // and twenty is the limit given at creation.
    ASSERT_GE(record.pairCount, 10);
    ASSERT_LE(record.pairCount, 20);
    for (int i = 0; i < record.pairCount; ++i) {
        // Master and slave pictures are half the model's height: every coordinate is doubled.
        EXPECT_EQ(record.masterX[i] % 2, 0);
        EXPECT_EQ(record.masterY[i] % 2, 0);
        // The shift of (40, 30) picture pixels doubles to (80, 60) in model coordinates; the
        // tolerance of 4 is therefore two picture pixels.
        EXPECT_NEAR(record.masterX[i] - record.slaveX[i], 80, 4);
        EXPECT_NEAR(record.masterY[i] - record.slaveY[i], 60, 4);
    }
    // The slot after the last pair still holds the zero from RecordFor, so input wrote no further
    // than pairCount.
    EXPECT_EQ(record.masterX[record.pairCount], 0);
}

TEST_F(MasterSlaveExportsTest, ThirtyPairsGiveTheFirstTwentyInTheSeededOrderEachTime) {
    ASSERT_EQ(CreateAsTheCalibrationDoes(lib_), 0);
    const Picture scene = SmoothedNoise(1040, 600, 21);
    const Picture master = Crop(scene, 0, 0, 960, 540);
    const Picture slave = Crop(scene, 40, 30, 960, 540);
    std::vector<Lockstep::PointPairOut> list;
    // Matching directly gives the full list before selection, from which the exported result can
    // be predicted.
    ASSERT_EQ(Lockstep::MatchImages(master.View(), slave.View(), list), 1);
    // With fewer than 21 pairs the limit would cut nothing and the test would prove little.
    ASSERT_GE(list.size(), 30u);
    const std::vector<Lockstep::PointPairOut> expected = Lockstep::SelectPairs(list, 20);
    ASSERT_EQ(expected.size(), 20u);
    MasterSlaveInput first = RecordFor(master, slave);
    ASSERT_EQ(lib_.input(&first), 0);
    ASSERT_EQ(first.pairCount, 20);
    for (int i = 0; i < 20; ++i) {
        // The fraction is dropped before doubling: 123.7 becomes 123 and then 246, not 247.
        // Doubling first would give odd values too.
        EXPECT_EQ(first.masterX[i], 2 * static_cast<int>(expected[static_cast<std::size_t>(i)].x1)) << i;
        EXPECT_EQ(first.slaveY[i], 2 * static_cast<int>(expected[static_cast<std::size_t>(i)].y2)) << i;
    }
    // A second call on the same handle with a fresh record must repeat the picks, so the order may
    // not depend on how far the random generator has already run.
    MasterSlaveInput again = RecordFor(master, slave);
    ASSERT_EQ(lib_.input(&again), 0);
    EXPECT_EQ(std::memcmp(first.masterX, again.masterX, sizeof first.masterX), 0);
    EXPECT_EQ(std::memcmp(first.slaveY, again.slaveY, sizeof first.slaveY), 0);
}

// A crop too small for ten verified pairs: the search finds one with exactly nine.
TEST_F(MasterSlaveExportsTest, NineInliersFailAndLeaveTheRecordUntouched) {
    ASSERT_EQ(CreateAsTheCalibrationDoes(lib_), 0);
    const Picture scene = SmoothedNoise(400, 400, 5);
    Picture master, slave;
    bool found = false;
    // Tries up to 31 widths and 11 heights. Both loop conditions test found, so the search stops
    // at once and master and slave keep the crops that gave nine pairs.
    for (int width = 60; width <= 90 && !found; ++width) {
        for (int height = 60; height <= 90 && !found; height += 3) {
            master = Crop(scene, 0, 0, width, height);
            slave = Crop(scene, 6, 4, width, height);
            std::vector<Lockstep::PointPairOut> list;
            Lockstep::MatchImages(master.View(), slave.View(), list);
            found = list.size() == 9;
        }
    }
    ASSERT_TRUE(found) << "no crop with nine verified pairs";
    MasterSlaveInput record = RecordFor(master, slave);
    for (int i = 0; i < kMasterSlavePairCapacity; ++i) {
        // Non-zero markers in every slot, and a pairCount of 5, reveal even a write of zeros,
        // which a cleared record would hide.
        record.masterX[i] = record.masterY[i] = record.slaveX[i] = record.slaveY[i] = 77;
    }
    record.pairCount = 5;
    const MasterSlaveInput before = record;
    EXPECT_EQ(lib_.input(&record), -1);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);
}

TEST_F(MasterSlaveExportsTest, WithoutAMasterModelOrItsViewsTheInputFails) {
    const Picture scene = SmoothedNoise(400, 300, 9);
    const Picture master = Crop(scene, 0, 0, 320, 240);
    const Picture slave = Crop(scene, 10, 10, 320, 240);
    MasterSlaveInput record = RecordFor(master, slave);
    // Releasing with nothing created succeeds, and so does doing it twice; TearDown relies on this
    // after tests that have already called deinit.
    EXPECT_EQ(lib_.deinit(), 0);  // no handle yet
    EXPECT_EQ(lib_.deinit(), 0);
    EXPECT_EQ(lib_.input(&record), -1);
    // Creation itself returns 0 without a master model; the refusal comes only when input is
    // called. The cases below work the same way.
    ASSERT_EQ(lib_.create(0, 16, 0, 1000.0, 1920, 1080, 1700.0, 1920, 1080, 1, 20), 0);
    EXPECT_EQ(lib_.input(&record), -1);
    ASSERT_EQ(lib_.create(1, 16, 0, 1000.0, 1920, 1080, 1700.0, 1920, 1080, 100, 20), 0);
    EXPECT_EQ(lib_.input(&record), -1);
    // A pair limit beyond the record's 200 entries is refused rather than written past the record.
    ASSERT_EQ(lib_.create(1, 16, 0, 1000.0, 1920, 1080, 1700.0, 1920, 1080, 1, 201), 0);
    EXPECT_EQ(lib_.input(&record), -1);
    EXPECT_EQ(lib_.input(nullptr), -1);
    // The same record went through each refused call, and none of them set a count.
    EXPECT_EQ(record.pairCount, 0);
}

TEST_F(MasterSlaveExportsTest, CreatingAgainReplacesTheModelsAndSlaveKindsBuildTheirModel) {
    ASSERT_EQ(CreateAsTheCalibrationDoes(lib_), 0);
    // Slave kinds 1 and 2 are created over live handles, without deinit in between. The last
    // creation returns to the first settings, so the input below works only if the earlier models
    // were really replaced.
    ASSERT_EQ(lib_.create(1, 16, 1, 1000.0, 1920, 1080, 1700.0, 1920, 1080, 2, 20), 0);
    ASSERT_EQ(lib_.create(1, 16, 2, 1000.0, 1920, 1080, 1700.0, 1920, 1080, 2, 20), 0);
    ASSERT_EQ(CreateAsTheCalibrationDoes(lib_), 0);
    const Picture scene = SmoothedNoise(1040, 600, 21);
    const Picture master = Crop(scene, 0, 0, 960, 540);
    const Picture slave = Crop(scene, 40, 30, 960, 540);
    MasterSlaveInput record = RecordFor(master, slave);
    EXPECT_EQ(lib_.input(&record), 0);
    EXPECT_EQ(lib_.deinit(), 0);
}

}  // namespace

namespace Lockstep {
namespace {

// The selection orders only the first limit pairs, by picks seeded from the count left.
TEST(PairSelectionTest, PicksAreAPermutationOfTheFirstPairsAndRepeat) {
    std::vector<PointPairOut> pairs;
    // Each pair carries its own list position in x1, so a chosen pair shows where it came from.
    for (int i = 0; i < 30; ++i) pairs.push_back({static_cast<float>(i), 0, 0, 0});
    const std::vector<PointPairOut> chosen = SelectPairs(pairs, 20);
    ASSERT_EQ(chosen.size(), 20u);
    std::vector<int> seen(20, 0);
    for (const PointPairOut& p : chosen) {
        ASSERT_LT(p.x1, 20);
        ++seen[static_cast<std::size_t>(p.x1)];
    }
    // Twenty picks, each below 20 and each position seen exactly once, make a permutation with no
    // pair lost or repeated.
    EXPECT_EQ(seen, std::vector<int>(20, 1));
    const std::vector<PointPairOut> again = SelectPairs(pairs, 20);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(again[i].x1, chosen[i].x1);
    // The first pick follows the generator seeded with 200.
    std::srand(200);
    // As x1 equals the list position, the first chosen value is the drawn index itself. The
    // seeding must come directly before this draw, since any other use of the generator would
    // shift it.
    EXPECT_EQ(chosen[0].x1, static_cast<float>(std::rand() % 20));
    // Not more than the limit: all pairs in list order.
    const std::vector<PointPairOut> few(pairs.begin(), pairs.begin() + 12);
    const std::vector<PointPairOut> kept = SelectPairs(few, 20);
    ASSERT_EQ(kept.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(kept[i].x1, static_cast<float>(i));
}

}  // namespace
}  // namespace Lockstep
