// The play library's dewarping of the simulated fisheye scene: the panorama shows the sectors in
// bearing order, and an e-PTZ window aimed at a sector shows that sector's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "interfaces/types/DewarpRecords.h"
#include "sdkshelf/reelcast/FisheyeDewarp.h"
#include "sdkshelf/streamformat/FisheyeLens.h"

namespace {

namespace Dewarp = Reelcast::FisheyeDewarp;
// Sends a painted scene of coloured sectors through the dewarping library on one port and tells
// from the colours which direction a part of the picture shows. Start stores a display code in the
// fixture's params and passes them on, which also fills the region sizes. Update then sets, reads,
// zooms or turns windows by records, and Dewarp renders the picture. The library keeps its state
// between calls, so the fixture forgets it before and after a test. The derived panorama fixture
// reads and moves windows in panorama coordinates.
constexpr int kPort = 41;
constexpr double kPi = 3.14159265358979323846;

class FisheyeDewarp : public ::testing::Test {
  protected:
    void SetUp() override {
        Dewarp::ForgetAll();
        scene = Streamformat::PaintFisheyeScene(400, 400);
        // The regions, the display and the params are members that point to one another: sizes the
        // library writes through displaySize appear in regions, where the tests read them.
        display.regions = regions;
        params.sourceWidth = 400;
        params.sourceHeight = 400;
        params.displaySize = &display;
    }
    void TearDown() override { Dewarp::ForgetAll(); }
    void Start(int code, int kind = 0) {
        Dewarp::Start(kPort, 0, kind);
        // Params are changed in place and not reset, so an e-PTZ table that a test fills in goes
        // along with every later Start.
        params.displayCode = code;
        ASSERT_TRUE(Dewarp::SetParams(kPort, params, 0, 0));
    }
    Fisheye::EptzRecord Record(int command) {
        Fisheye::EptzRecord record;
        // Clears the whole record, so that a test names just what it needs: window 0, arg8 0 and
        // no outline are what it gets otherwise.
        std::memset(&record, 0, sizeof(record));
        record.command = command;
        return record;
    }

    Streamformat::Picture scene;
    Fisheye::OutputRegion regions[Fisheye::kOutputRegionCount] = {};
    Fisheye::DisplaySize display{};
    Fisheye::DewarpParams params{};
};

// The sectors along a row, each run of equal sectors once.
std::vector<int> SectorsAlong(const Streamformat::Picture& picture, int y) {
    std::vector<int> runs;
    for (int x = 0; x < picture.Width(); ++x) {
        const int sector = Streamformat::SectorOfColour(picture.PixelAt(x, y));
        // Pixels without a sector colour are skipped and do not end a run. The colours 0, 0, 1,
        // none, 1, 2, 0 give {0, 1, 2, 0}: a sector that comes back later is listed again.
        if (sector >= 0 && (runs.empty() || runs.back() != sector)) {
            runs.push_back(sector);
        }
    }
    return runs;
}

TEST_F(FisheyeDewarp, ThePanoramaShowsTheSectorsInBearingOrder) {
    Start(3);
    // From a source of 400 by 400 the region is twice as wide and half as high. The region keeps
    // that size although the rendered picture is smaller.
    EXPECT_EQ(regions[0].width, 800);
    EXPECT_EQ(regions[0].height, 200);
    Streamformat::Picture panorama;
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, panorama));
    EXPECT_EQ(panorama.Width(), 640) << "shrunk for the screen";
    EXPECT_EQ(SectorsAlong(panorama, panorama.Height() / 2), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(FisheyeDewarp, TwoPanoramasShowHalfTheCircleEach) {
    Start(5);
    EXPECT_EQ(regions[0].height, 200);
    EXPECT_EQ(regions[1].height, 200);
    Streamformat::Picture picture;
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, picture));
    // The two panoramas lie one above the other, so a quarter and three quarters of the height are
    // their middle rows. Four sectors of 45 degrees make the half circle.
    EXPECT_EQ(SectorsAlong(picture, picture.Height() / 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(SectorsAlong(picture, picture.Height() * 3 / 4), (std::vector<int>{4, 5, 6, 7}));
}

TEST_F(FisheyeDewarp, AViewSetOnASectorShowsItsColour) {
    Start(25);
    const Streamformat::LensCircle lens = Streamformat::LensCircle::Of(400, 400);
    for (int sector = 0; sector < Streamformat::kSceneSectors; ++sector) {
        double x = 0;
        double y = 0;
        // Aims 50 degrees off the lens axis at the middle of the sector: sector 0 at 22.5 degrees,
        // sector 3 at 157.5. The result is a pixel of the source picture.
        Streamformat::DirectionToPoint(lens, 50.0 * kPi / 180, (sector + 0.5) * kPi / 4, x, y);
        Fisheye::EptzRecord set = Record(Fisheye::kEptzSet);
        // From source pixels to the grid of the records: the middle, 200, becomes 200 * 8191 / 400
        // = 4095.
        set.position[0] = static_cast<int>(x * 8191 / 400);
        set.position[1] = static_cast<int>(y * 8191 / 400);
        ASSERT_EQ(Dewarp::Update(kPort, set, 0, 0), 1);
        // Narrows the view until nearly all of it lies inside one sector; a wide view would show
        // the neighbours too.
        for (int step = 0; step < 3; ++step) {
            Fisheye::EptzRecord narrow = Record(Fisheye::kEptzZoomIn);
            narrow.arg8 = 8;
            Dewarp::Update(kPort, narrow, 0, 0);
        }
        Streamformat::Picture view;
        ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, view));
        EXPECT_EQ(Streamformat::SectorOfColour(view.PixelAt(view.Width() / 2, view.Height() / 2)), sector);
        int matching = 0;
        for (int py = 0; py < view.Height(); py += 8) {
            for (int px = 0; px < view.Width(); px += 8) {
                matching += Streamformat::SectorOfColour(view.PixelAt(px, py)) == sector ? 1 : 0;
            }
        }
        // Rounded up as the loops run: a height of 200 gives 25 sampled rows, a height of 201
        // gives 26.
        const int samples = ((view.Height() + 7) / 8) * ((view.Width() + 7) / 8);
        EXPECT_GT(matching, samples * 9 / 10) << "sector " << sector;
    }
}

TEST_F(FisheyeDewarp, ALayoutShowsTheCircleAndEachWindowInItsCell) {
    Start(10);  // the original and four windows
    const Streamformat::LensCircle lens = Streamformat::LensCircle::Of(400, 400);
    // Every other sector, so the four windows look 90 degrees apart and a window in the wrong cell
    // is noticed.
    const int sectors[4] = {0, 2, 4, 6};
    for (int k = 0; k < 4; ++k) {
        double x = 0;
        double y = 0;
        Streamformat::DirectionToPoint(lens, 50.0 * kPi / 180, (sectors[k] + 0.5) * kPi / 4, x, y);
        Fisheye::EptzRecord set = Record(Fisheye::kEptzSet);
        // Index 0 is the original picture in this layout, so the windows start at 1, and window k
        // + 1 is cell k + 1.
        set.window = k + 1;
        set.position[0] = static_cast<int>(x * 8191 / 400);
        set.position[1] = static_cast<int>(y * 8191 / 400);
        ASSERT_EQ(Dewarp::Update(kPort, set, 0, 0), 1);
        for (int step = 0; step < 3; ++step) {
            Fisheye::EptzRecord narrow = Record(Fisheye::kEptzZoomIn);
            narrow.window = k + 1;
            narrow.arg8 = 8;
            Dewarp::Update(kPort, narrow, 0, 0);
        }
    }
    Streamformat::Picture view;
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, view));
    std::vector<Dewarp::LayoutCell> cells;
    double w = 0;
    double h = 0;
    ASSERT_TRUE(Dewarp::LayoutOf(10, cells, w, h));
    ASSERT_EQ(cells.size(), 5u);
    // The picture is cut to whole pixels, so its ratio may differ a little from that of the
    // layout.
    EXPECT_NEAR(static_cast<double>(view.Width()) / view.Height(), w / h, 0.02);
    auto centre = [&view](const Dewarp::LayoutCell& c) {
        return view.PixelAt(static_cast<int>((c.x0 + c.x1) / 2 * view.Width()),
                            static_cast<int>((c.y0 + c.y1) / 2 * view.Height()));
    };
    // The middle of the first cell has to show the middle of the scene. Colours are compared
    // directly here and not by sector.
    const Streamformat::Rgb middle = centre(cells[0]);
    const Streamformat::Rgb source = scene.PixelAt(scene.Width() / 2, scene.Height() / 2);
    EXPECT_EQ(middle.r, source.r) << "the original cell shows the circle";
    EXPECT_EQ(middle.g, source.g);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Streamformat::SectorOfColour(centre(cells[static_cast<size_t>(k + 1)])), sectors[k]) << k;
    }
}

// The sector at the middle of each e-PTZ cell of a layout, in cell order.
std::vector<int> WindowSectors(const Streamformat::Picture& view, int code) {
    std::vector<Dewarp::LayoutCell> cells;
    double w = 0;
    double h = 0;
    std::vector<int> sectors;
    // An unknown code gives an empty list, which then fails the comparison in the calling test.
    if (!Dewarp::LayoutOf(code, cells, w, h)) {
        return sectors;
    }
    for (const Dewarp::LayoutCell& c : cells) {
        if (c.kind == 2) {
            sectors.push_back(Streamformat::SectorOfColour(view.PixelAt(
                static_cast<int>((c.x0 + c.x1) / 2 * view.Width()), static_cast<int>((c.y0 + c.y1) / 2 * view.Height()))));
        }
    }
    return sectors;
}

TEST_F(FisheyeDewarp, ANewLayoutsWindowsStartEachOnItsOwnSector) {
    // The k-th of n windows starts at 22.5 + 360 * k / n degrees. For n = 4 that is 22.5, 112.5,
    // 202.5 and 292.5, and divided by 45 the sectors 0, 2, 4 and 6; for n = 2 it is 0 and 4.
    const struct {
        int code;
        std::vector<int> sectors;
    } cases[] = {
        {10, {0, 2, 4, 6}},
        {24, {0}},
        {9, {0, 4}},
        {13, {0, 1, 2, 3, 4, 5, 6, 7}},
        {21, {0, 2, 4, 6}},
    };
    for (const auto& c : cases) {
        Start(c.code);
        Streamformat::Picture view;
        ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, view));
        EXPECT_EQ(WindowSectors(view, c.code), c.sectors) << "code " << c.code;
    }
    // A window moved stays where it was put while the layout stays, and a restored position wins
    // over the first aim when the layout is started again.
    Start(10);
    Fisheye::EptzRecord get = Record(Fisheye::kEptzGet);
    get.window = 3;
    ASSERT_EQ(Dewarp::Update(kPort, get, 0, 0), 1);
    Fisheye::EptzRecord set = Record(Fisheye::kEptzSet);
    set.window = 1;
    // Window 1 gets the whole position of window 3, all its numbers and not just the first two,
    // and so looks at sector 4 as well.
    std::copy(std::begin(get.position), std::end(get.position), std::begin(set.position));
    ASSERT_EQ(Dewarp::Update(kPort, set, 0, 0), 1);
    // The same code again: starting a layout that is already there must not aim its windows anew.
    Start(10);
    Streamformat::Picture view;
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, view));
    EXPECT_EQ(WindowSectors(view, 10), (std::vector<int>{4, 2, 4, 6}));
    // Another layout comes between, and the table is filled before code 10 is started, because
    // Start is what hands it over. Window 1 then shows sector 4 and not its first aim, sector 0.
    Start(13);
    params.eptz.windows[1].valid = 1;
    std::copy(std::begin(get.position), std::end(get.position), std::begin(params.eptz.windows[1].position));
    Start(10);
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, view));
    EXPECT_EQ(WindowSectors(view, 10), (std::vector<int>{4, 2, 4, 6}));
}

TEST_F(FisheyeDewarp, TurningTheOriginalTurnsTheCircleAndTheOutlinesButNotTheWindows) {
    Start(10);
    Fisheye::EptzRecord before = Record(Fisheye::kEptzGet);
    before.window = 1;
    ASSERT_EQ(Dewarp::Update(kPort, before, 0, 0), 1);
    Fisheye::EptzRecord turn = Record(Fisheye::kEptzRotate);
    turn.arg8 = 90 * 128;
    ASSERT_EQ(Dewarp::Update(kPort, turn, 0, 0), 1);
    Streamformat::Picture view;
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, view));
    EXPECT_EQ(WindowSectors(view, 10), (std::vector<int>{0, 2, 4, 6})) << "the windows look where they looked";
    std::vector<Dewarp::LayoutCell> cells;
    double w = 0;
    double h = 0;
    ASSERT_TRUE(Dewarp::LayoutOf(10, cells, w, h));
    const Dewarp::LayoutCell& circle = cells[0];
    // The circle's cell is square and lies in the top left corner, so its width serves for both
    // axes and half of it is the middle.
    const double side = (circle.x1 - circle.x0) * view.Width();
    const auto sectorAt = [&](double bearingDegrees) {
        const double b = bearingDegrees * kPi / 180;
        // Bearings run clockwise from straight up and y grows downwards, hence plus sine for x and
        // minus cosine for y. A radius of 0.3 of the side stays well inside the circle, whose
        // radius is 0.5.
        return Streamformat::SectorOfColour(view.PixelAt(static_cast<int>(side / 2 + side * 0.3 * std::sin(b)),
                                                         static_cast<int>(side / 2 - side * 0.3 * std::cos(b))));
    };
    EXPECT_EQ(sectorAt(22.5 + 90), 0) << "the circle is turned a quarter clockwise";
    Fisheye::EptzRecord after = Record(Fisheye::kEptzGet);
    after.window = 1;
    ASSERT_EQ(Dewarp::Update(kPort, after, 0, 0), 1);
    // The window's centre on the shown circle turned a quarter round the middle (4095, 4095).
    EXPECT_NEAR(after.position[0] - 4095, -(before.position[1] - 4095), 20);
    EXPECT_NEAR(after.position[1] - 4095, before.position[0] - 4095, 20);
    // A window set onto a point of the turned circle shows what the circle shows there.
    Fisheye::EptzRecord set = Record(Fisheye::kEptzSet);
    set.window = 2;
    set.position[0] = after.position[0];
    set.position[1] = after.position[1];
    ASSERT_EQ(Dewarp::Update(kPort, set, 0, 0), 1);
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, view));
    // The library has to take the turn out again when a position is set. Without that, the point
    // at 112.5 degrees would be read as sector 2, which window 2 already showed.
    EXPECT_EQ(WindowSectors(view, 10), (std::vector<int>{0, 0, 4, 6}));
}

TEST_F(FisheyeDewarp, TheSecondRegionShowsItsOwnTurnOfTheCircle) {
    Start(21);
    Streamformat::Picture picture;
    Fisheye::EptzRecord turn = Record(Fisheye::kEptzRotate);
    turn.arg8 = 90 * 128;
    // The last argument picks the region, 0 the main one and 1 the second. Until SetSecondRegion
    // has been called, an update for region 1 is refused.
    EXPECT_EQ(Dewarp::Update(kPort, turn, 0, 0, 1), 0) << "no second region yet";
    EXPECT_FALSE(Dewarp::DewarpSecond(kPort, scene, picture));
    Fisheye::DewarpParams second = params;
    second.displayCode = 2;
    Dewarp::SetSecondRegion(kPort, &second, true);
    ASSERT_TRUE(Dewarp::DewarpSecond(kPort, scene, picture));
    ASSERT_EQ(picture.Width(), picture.Height());
    // Sector 0 lies just right of straight up in the circle as it is.
    const auto sectorAt = [&picture](double bearingDegrees) {
        const double b = bearingDegrees * kPi / 180;
        const double r = picture.Width() * 0.3;
        return Streamformat::SectorOfColour(picture.PixelAt(static_cast<int>(picture.Width() / 2 + r * std::sin(b)),
                                                            static_cast<int>(picture.Height() / 2 - r * std::cos(b))));
    };
    EXPECT_EQ(sectorAt(22.5), 0);
    ASSERT_EQ(Dewarp::Update(kPort, turn, 0, 0, 1), 1);
    ASSERT_TRUE(Dewarp::DewarpSecond(kPort, scene, picture));
    EXPECT_EQ(sectorAt(22.5 + 90), 0) << "a quarter turn clockwise";
    // A get with arg8 3 returns the turn of the original in value, here 90 * 128 = 11520.
    Fisheye::EptzRecord value = Record(Fisheye::kEptzGet);
    value.arg8 = 3;
    ASSERT_EQ(Dewarp::Update(kPort, value, 0, 0, 1), 1);
    EXPECT_EQ(value.value, 90 * 128);
    Fisheye::EptzRecord mainValue = Record(Fisheye::kEptzGet);
    mainValue.arg8 = 3;
    ASSERT_EQ(Dewarp::Update(kPort, mainValue, 0, 0, 0), 1);
    EXPECT_EQ(mainValue.value, 0) << "the main region keeps its own value";
    // Null and false take the region away, and rendering it fails again as it did at the start.
    Dewarp::SetSecondRegion(kPort, nullptr, false);
    EXPECT_FALSE(Dewarp::DewarpSecond(kPort, scene, picture));
}

TEST_F(FisheyeDewarp, TheVRProjectionsFollowTheTurnTheViewAndTheEye) {
    params.displayCode = 28;
    Start(28);
    ASSERT_TRUE(Dewarp::SetStereoView(kPort, 1));
    // A view other than the ones known is refused, and the inside view chosen before stays in
    // force for the picture below.
    EXPECT_FALSE(Dewarp::SetStereoView(kPort, 2));
    Streamformat::Picture picture;
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, picture));
    EXPECT_EQ(picture.Width(), 4 * picture.Height()) << "inside 28: the whole panorama";
    EXPECT_EQ(SectorsAlong(picture, picture.Height() / 2), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The second angle is the yaw. 90 degrees are two sectors of 45, so the panorama now starts
    // with sector 2 and wraps round to 0 and 1 at its end.
    Dewarp::SetStereoRotate(kPort, 0.0, 90.0);
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, picture));
    EXPECT_EQ(SectorsAlong(picture, picture.Height() / 2), (std::vector<int>{2, 3, 4, 5, 6, 7, 0, 1}));
    double value = 0;
    // The query names a value by its number: 2051 gives back the yaw just set, and 2052 is
    // refused.
    ASSERT_TRUE(Dewarp::StereoValue(kPort, 2051, value));
    EXPECT_EQ(value, 90.0);
    EXPECT_FALSE(Dewarp::StereoValue(kPort, 2052, value));
    // The other projections and the outside view: a picture of the scene, which the yaw turns and
    // a nearer eye enlarges.
    for (int code : {26, 27, 28}) {
        // View, angles and eye distance outlast a Start, so they are put back for every code;
        // otherwise a projection would begin with what the one before left.
        Dewarp::SetStereoView(kPort, 0);
        Dewarp::SetStereoRotate(kPort, 0.0, 0.0);
        Dewarp::SetStereoEyeDistance(kPort, 0.0);
        Start(code);
        Streamformat::Picture before;
        ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, before)) << code;
        // One sector of turn, enough to change the list of sectors along the row.
        Dewarp::SetStereoRotate(kPort, 0.0, 45.0);
        Streamformat::Picture turned;
        ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, turned));
        const int y = before.Height() / 3;
        EXPECT_NE(SectorsAlong(before, y), SectorsAlong(turned, y)) << code;
        Dewarp::SetStereoEyeDistance(kPort, -6.0);
        Streamformat::Picture nearer;
        ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, nearer));
        // Both pictures need the same size, as the loops below read them at the same coordinates.
        ASSERT_EQ(nearer.Width(), turned.Width());
        int differing = 0;
        for (int py = 0; py < nearer.Height(); ++py) {
            for (int px = 0; px < nearer.Width(); ++px) {
                const Streamformat::Rgb a = nearer.PixelAt(px, py);
                const Streamformat::Rgb b = turned.PixelAt(px, py);
                // Counts a pixel once if any channel differs: the conditional takes in the whole
                // chain of comparisons before the sum.
                differing += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
            }
        }
        EXPECT_GT(differing, nearer.Width() * nearer.Height() / 5) << "the eye moves, code " << code;
    }
}

TEST_F(FisheyeDewarp, GetReportsThePositionItsFootprintAndThePointTestFindsIt) {
    Start(25);
    Fisheye::EptzRecord set = Record(Fisheye::kEptzSet);
    set.position[0] = 6000;
    set.position[1] = 4095;
    ASSERT_EQ(Dewarp::Update(kPort, set, 0, 0), 1);
    Fisheye::EptzRecord get = Record(Fisheye::kEptzGet);
    ASSERT_EQ(Dewarp::Update(kPort, get, 0, 0), 1);
    // The position is turned into a direction and back, so it returns within a few grid units and
    // not exactly.
    EXPECT_NEAR(get.position[0], 6000, 30);
    EXPECT_NEAR(get.position[1], 4095, 30);
    // The outline was null in the cleared record, so the get must have supplied it.
    ASSERT_NE(get.outline, nullptr);
    // Starts at the opposite ends, so that the first point already replaces both.
    int left = 8191;
    int right = 0;
    for (int i = 0; i < Fisheye::kOutlinePoints; ++i) {
        left = std::min<int>(left, get.outline[i].x);
        right = std::max<int>(right, get.outline[i].x);
    }
    EXPECT_LT(left, 6000);
    EXPECT_GT(right, 6000);
    // The point test takes x in arg8 and y in position[0], and leaves its answer in position[1].
    Fisheye::EptzRecord inside = Record(Fisheye::kEptzPointTest);
    inside.arg8 = 6000;
    inside.position[0] = 4095;
    ASSERT_EQ(Dewarp::Update(kPort, inside, 0, 0), 1);
    EXPECT_EQ(inside.position[1], 1);
    Fisheye::EptzRecord outside = Record(Fisheye::kEptzPointTest);
    outside.arg8 = 500;
    outside.position[0] = 4095;
    // The return value says that the test was carried out, also for a point outside; whether the
    // point was hit stands in position[1] alone.
    ASSERT_EQ(Dewarp::Update(kPort, outside, 0, 0), 1);
    EXPECT_EQ(outside.position[1], 0);
}

TEST_F(FisheyeDewarp, SnapshotsComeAtTheSourceSizeAndTheCircleIsNotDewarped) {
    // Kind 2 keeps the source size: the same code 3 that gave a region 800 wide for the screen now
    // gives 400.
    Start(3, 2);
    EXPECT_EQ(regions[0].width, 400);
    Fisheye::DewarpParams got{};
    ASSERT_TRUE(Dewarp::GetParams(kPort, got, 0, 0));
    EXPECT_EQ(got.outputWidth, 400);
    Streamformat::Picture picture;
    ASSERT_TRUE(Dewarp::Dewarp(kPort, scene, picture));
    EXPECT_EQ(picture.Width(), 400);
    EXPECT_EQ(picture.Height(), 400);
    Start(1);
    // False means that there is nothing to dewarp, and not that the call went wrong.
    EXPECT_FALSE(Dewarp::Dewarp(kPort, scene, picture)) << "code 1 shows the circle as it is";
    Dewarp::Stop(kPort);
    params.displayCode = 3;
    // Parameters given after a stop do not start the port again; that takes a Start.
    Dewarp::SetParams(kPort, params, 0, 0);
    EXPECT_FALSE(Dewarp::Dewarp(kPort, scene, picture)) << "stopped";
}

TEST_F(FisheyeDewarp, LensDataIsNewOnceAndAgainWhenItChanges) {
    Streamformat::FisheyeInfoRecord lens{1, 4, 1, 2, 3, 400, 400};
    EXPECT_TRUE(Dewarp::TakeLensData(kPort, lens, false));
    // The same data a second time is no news, so a caller can pass on the lens data of every frame
    // and report just the changes.
    EXPECT_FALSE(Dewarp::TakeLensData(kPort, lens, false));
    EXPECT_TRUE(Dewarp::TakeLensData(kPort, lens, true)) << "a newly set callback hears it once";
    // One changed field is enough to make the record new, even without the flag.
    lens.installKind = 2;
    EXPECT_TRUE(Dewarp::TakeLensData(kPort, lens, false));
}

// The panorama references (1 and 2): e-PTZ commands in the coordinates of the panorama drawn.
class FisheyeDewarpPanorama : public FisheyeDewarp {
  protected:
    // Reads a window in the coordinates picked by arg8: 0 the circle, 1 and 2 the panorama. The
    // return value of Update is stored in result, so a test can check it on the returned copy.
    Fisheye::EptzRecord Get(int window, int arg8, int second = 0) {
        Fisheye::EptzRecord record = Record(Fisheye::kEptzGet);
        record.window = window;
        record.arg8 = arg8;
        record.result = Dewarp::Update(kPort, record, 0, 0, second);
        return record;
    }
    // A window's place read with `reference`, moved by (dx, dy) and set back, as a marker's drag does.
    void Nudge(int window, int reference, int dx, int dy) {
        Fisheye::EptzRecord record = Get(window, reference);
        ASSERT_EQ(record.result, 1);
        record.command = Fisheye::kEptzSet;
        record.position[0] += dx;
        record.position[1] += dy;
        // The get left a pointer to the outline in the record; it is cleared so that the set
        // passes on just the position.
        record.outline = nullptr;
        ASSERT_EQ(Dewarp::Update(kPort, record, 0, 0), 1);
    }
    // A double, so that products such as 22.5 / 360.0 * kGrid keep their fraction until they are
    // compared.
    static constexpr double kGrid = 8191;
};

TEST_F(FisheyeDewarpPanorama, EachWindowSitsOnItsOwnBearingsColumnOfThePanorama) {
    struct Layout {
        int code;
        std::vector<int> windows;
    };
    // The numbers leave out the panorama's own index: 4 in the eight-window layout, 0 in codes 11
    // and 8, and 6, after the windows, in code 12. The start bearing goes by the place k in the
    // list and not by the window's number.
    const Layout layouts[] = {
        {14, {0, 1, 2, 3, 5, 6, 7, 8}}, {11, {1, 2, 3, 4}}, {8, {1, 2, 3}}, {12, {0, 1, 2, 3, 4, 5}}};
    for (const Layout& layout : layouts) {
        Start(layout.code);
        for (size_t k = 0; k < layout.windows.size(); ++k) {
            const int window = layout.windows[k];
            // The windows start spread round the circle, 22.5 degrees into the k-th share.
            const double bearing =
                22.5 + 360.0 * static_cast<double>(k) / static_cast<double>(layout.windows.size());
            for (const int reference : {1, 2}) {
                const Fisheye::EptzRecord got = Get(window, reference);
                ASSERT_EQ(got.result, 1);
                // The width of the strip is the full circle: 22.5 degrees lie at 22.5 / 360 *
                // 8191, about 512.
                EXPECT_NEAR(got.position[0], bearing / 360.0 * kGrid, 2)
                    << layout.code << " window " << window;
                // The height covers 80 degrees, from 90 off the axis at the top to 10 at the
                // bottom. The windows start at 50, so they lie in the middle row, at about 4095.
                EXPECT_NEAR(got.position[1], (90.0 - 50.0) / 80.0 * kGrid, 2)
                    << layout.code << " window " << window;
                int left = 8191;
                int right = 0;
                for (int i = 0; i < Fisheye::kOutlinePoints; ++i) {
                    left = std::min<int>(left, got.outline[i].x);
                    right = std::max<int>(right, got.outline[i].x);
                }
                EXPECT_LT(left, got.position[0]) << layout.code << " window " << window;
                EXPECT_GT(right, got.position[0]) << layout.code << " window " << window;
                // An outline that ran across the seam of the strip unhandled would span nearly all
                // of it; a third, 2730, is the limit here.
                EXPECT_LT(right - left, 8191 / 3)
                    << "a box on the strip: " << layout.code << " window " << window;
            }
        }
        const Fisheye::EptzRecord circle = Get(layout.windows[0], 0);
        EXPECT_NE(circle.position[1], Get(layout.windows[0], 1).position[1])
            << "reference 0 stays on the circle";
    }
}

TEST_F(FisheyeDewarpPanorama, AStraightDownDragKeepsTheWindowsBearing) {
    Start(14);
    const Fisheye::EptzRecord before = Get(0, 1);
    // Moves down by about a quarter of the strip's height. In panorama coordinates that changes
    // the angle off the axis and leaves the bearing alone.
    Nudge(0, 1, 0, 2000);
    const Fisheye::EptzRecord after = Get(0, 1);
    EXPECT_NEAR(after.position[0], before.position[0], 2);
    EXPECT_NEAR(after.position[1], before.position[1] + 2000, 2);
    // One grid step is 46080 / 8191, about 5.6 units of 1/128 degree, so 8 allows for one step of
    // rounding.
    EXPECT_NEAR(after.value, before.value, 8) << "the window's bearing, to a step of the grid";
}

TEST_F(FisheyeDewarpPanorama, ThePanoramasOwnPanShiftsWhereTheWindowsSitOnIt) {
    Start(11);
    const Fisheye::EptzRecord before = Get(2, 1);
    const Fisheye::EptzRecord onCircle = Get(2, 0);
    Fisheye::EptzRecord pan = Record(Fisheye::kEptzLeft);
    pan.window = 0;  // the panorama's index
    pan.arg8 = 45 * 128;
    ASSERT_EQ(Dewarp::Update(kPort, pan, 0, 0), 1);
    // A pan of 45 degrees is an eighth of the circle, 1024 grid units. Window 2 starts at 112.5
    // degrees, or 2560, and moves to about 1536, so no wrap round the edge is involved.
    EXPECT_NEAR(Get(2, 1).position[0], before.position[0] - kGrid / 8, 2);
    EXPECT_EQ(Get(2, 0).position[0], onCircle.position[0]) << "the window itself did not turn";
}

TEST_F(FisheyeDewarpPanorama, ThePointTestOfAPanoramaLayoutIsAskedOnThePanorama) {
    Start(12);
    const Fisheye::EptzRecord centre = Get(2, 1);
    Fisheye::EptzRecord test = Record(Fisheye::kEptzPointTest);
    test.window = 2;
    // The point is given in panorama coordinates here, x in arg8 and y in position[0], taken from
    // a get with reference 1.
    test.arg8 = centre.position[0];
    test.position[0] = centre.position[1];
    ASSERT_EQ(Dewarp::Update(kPort, test, 0, 0), 1);
    EXPECT_EQ(test.position[1], 1);
    // Half the grid further on, with the remainder keeping it on the strip: window 2 sits at 142.5
    // degrees, about 3242, and the tested point at 7338, or 322.5 degrees.
    test.arg8 = (centre.position[0] + 4096) % 8191;
    ASSERT_EQ(Dewarp::Update(kPort, test, 0, 0), 1);
    EXPECT_EQ(test.position[1], 0) << "the opposite bearing";
}

TEST_F(FisheyeDewarpPanorama, APanoramaValueOnARegionWithoutAPanoramaTurnsNoWindow) {
    Start(21);
    Fisheye::DewarpParams second{};
    // Code 3 is the panorama, here as the second region, while the main layout of code 21 has no
    // panorama of its own.
    second.displayCode = 3;
    Dewarp::SetSecondRegion(kPort, &second, true);
    const Fisheye::EptzRecord before = Get(0, 0);
    // The floating panorama's value, copied into the main region as the mode does after a pan.
    Fisheye::EptzRecord copy = Record(Fisheye::kEptzSet);
    // Arg8 5 addresses the panorama value and not a window's position, so the zeros in position
    // must not be taken as a new aim for window 0.
    copy.arg8 = 5;
    copy.value = 200 * 128;
    ASSERT_EQ(Dewarp::Update(kPort, copy, 0, 0), 1);
    const Fisheye::EptzRecord after = Get(0, 0);
    EXPECT_EQ(after.position[0], before.position[0]);
    EXPECT_EQ(after.position[1], before.position[1]);
    EXPECT_EQ(Get(0, 5).value, 200 * 128) << "kept as the region's value";
    // The windows are placed on the floating panorama with the panorama references.
    EXPECT_NEAR(Get(0, 1).position[0], 22.5 / 360.0 * kGrid, 2);
}

TEST(FisheyeLensData, RoundTripsAndRefusesShortOrEmptyData) {
    const Streamformat::FisheyeInfoRecord lens{1, 4, 10, 20, 30, 704, 576};
    const auto bytes = Streamformat::WriteFisheyeInfo(lens);
    // Starts out as zeros, so the 4 and the 704 below can come from the bytes alone.
    Streamformat::FisheyeInfoRecord read{};
    ASSERT_TRUE(Streamformat::ReadFisheyeInfo(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.installKind, 4);
    EXPECT_EQ(read.sourceWidth, 704);
    // One byte short is enough for a refusal, so a cut-off record is not read in part.
    EXPECT_FALSE(Streamformat::ReadFisheyeInfo(bytes.data(), bytes.size() - 1, read));
    EXPECT_FALSE(Streamformat::ReadFisheyeInfo(nullptr, 0, read));
}

}  // namespace
