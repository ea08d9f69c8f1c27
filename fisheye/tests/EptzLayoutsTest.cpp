// The layouts of the original picture with e-PTZ windows: markers and outlines on the original,
// the drags they start, and what a layout keeps when it is left.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "fisheye/CBkEptzLayout.h"
#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeModeFactory.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/tests/FisheyeHost.h"
#include "platform/Clocks.h"
#include "sdkshelf/reelcast/FisheyeDewarp.h"

namespace {

using Fisheye::CBkEptzLayout;
using Fisheye::EptzRecord;
using FisheyeTesting::Drawn;
using FisheyeTesting::FisheyeHost;

// Checks the layouts that combine an original picture or a panorama with e-PTZ windows, from the
// mouse event to the record sent. Show switches the layout and returns its mode, Frame draws once
// so that markers and outlines have pixel positions, and a press then sets the selected index and
// the drag state: 1 in a window's cell, 2 on a marker or outline, 3 on the original or panorama
// itself. Moves follow after a Step of the manual clock, and their records are read from the
// host's log. The last test compares the drawn grid lines with the cells the play library
// composes.
class EptzLayouts : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clocks::setManual(true);
        fisheye = &host.Create();
        host.AddPlayer(0, 7, 5);
        Json::Value enable;
        enable["enable"] = true;
        ASSERT_TRUE(host.Call("ControlFe", enable).asBool());
    }
    void TearDown() override { platform::Clocks::setManual(false); }
    CBkEptzLayout* Show(const char* name) {
        Json::Value show;
        show["mode"] = name;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // helper has to return one.
        EXPECT_TRUE(host.Call("SetFeShowMode", show).asBool());
        host.ClearCallLog();
        // The cast gives null when the current mode is not one of these layouts. A test that shows
        // another layout goes on with the newly returned pointer.
        return dynamic_cast<CBkEptzLayout*>(fisheye->WindowOf(0).Mode());
    }
    // One frame, so that the markers and outlines are where the mode last drew them.
    void Frame() {
        host.DrawFrame(7);
        // Taken and dropped, so that the next Take holds just what the test itself causes to be
        // drawn.
        host.render.Take();
        host.ClearCallLog();
    }
    void Step() { platform::Clocks::advanceMs(50); }
    // Keeps the order in which the records were sent; the cell drag test relies on it to tell the
    // start of a movement from its stop.
    static std::vector<EptzRecord> Sent(const std::vector<EptzRecord>& records, int command) {
        std::vector<EptzRecord> out;
        for (const EptzRecord& r : records) {
            if (r.command == command) {
                out.push_back(r);
            }
        }
        return out;
    }
    // The colours of the thin or thick lines drawn in one frame, by red value.
    std::set<float> MarkerColours() {
        host.DrawFrame(7);
        std::set<float> reds;
        for (const Drawn& d : host.render.Take()) {
            // The grid lines are 1 pixel wide, so the width keeps them out and leaves the markers.
            if (d.kind == 'l' && d.width >= 2.0f) {
                // Red and green together make the key, since colours may share their red: 255 and
                // 240 become 255240. The size of the set is then the number of different marker
                // colours.
                reds.insert(d.colour.red * 1000 + d.colour.green);
            }
        }
        return reds;
    }

    FisheyeHost host;
    Fisheye::CFisheye* fisheye = nullptr;
    // The pixel arithmetic of the tests rests on these two; they have to match the size of the
    // host's window.
    const int W = 640;
    const int H = 288;
};

TEST_F(EptzLayouts, EightWindowsAMarkerDragStepsTheWindowByOnePixelOfTheCentreCell) {
    CBkEptzLayout* mode = Show("BkOriPlusEightEptz");
    ASSERT_NE(mode, nullptr);
    Frame();
    const Fisheye::EptzWindow* window = mode->Window(0);
    ASSERT_NE(window, nullptr);
    // The mean of the two stored corners is the middle of the marker, which is where the press has
    // the most room on every side.
    const int x = static_cast<int>((window->pixels[0].x + window->pixels[1].x) / 2);
    const int y = static_cast<int>((window->pixels[0].y + window->pixels[1].y) / 2);
    host.Press(0, x, y);
    ASSERT_EQ(mode->DragState(), 2) << "a press in a marker square";
    // Read back instead of taken to be 0: the test demands no more than that it is not 4, the
    // index of the centre cell.
    const int selected = mode->SelectedIndex();
    EXPECT_NE(selected, 4);
    host.ClearCallLog();
    Step();
    host.Move(0, x + 1, y);
    const auto records = host.EptzRecords();
    // A drag step reads the window's position with 33 and writes the changed one with 32, so the
    // second record can be checked against the first.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].command, 33);
    EXPECT_EQ(records[1].command, 32);
    EXPECT_EQ(records[0].arg8, 0);
    EXPECT_EQ(records[1].arg8, 0);
    EXPECT_EQ(records[1].window, selected);
    // The centre cell is 640 / 3 = 213 pixels wide and spans the grid of 8191, so one pixel is
    // 8191 / 213 = 38 grid units in whole numbers.
    EXPECT_EQ(records[1].position[0], records[0].position[0] + 8191 / (W / 3));
    EXPECT_EQ(records[1].position[1], records[0].position[1]);
}

TEST_F(EptzLayouts, EightWindowsADragAroundTheCentreOffTheMarkersRotatesTheOriginal) {
    CBkEptzLayout* mode = Show("BkOriPlusEightEptz");
    Frame();
    // The centre cell spans x 213 to 426 and y 96 to 192. The press is near its lower left corner
    // and the move goes to the lower right, so the pointer sweeps round the middle below it.
    host.Press(0, 220, 185);
    ASSERT_EQ(mode->DragState(), 3) << "on the centre cell, outside every marker";
    host.ClearCallLog();
    Step();
    host.Move(0, 420, 185);
    const auto rotations = Sent(host.EptzRecords(), 13);
    ASSERT_EQ(rotations.size(), 1u);
    EXPECT_EQ(rotations[0].window, 4);
    EXPECT_NE(rotations[0].arg8, 0);
}

TEST_F(EptzLayouts, EightWindowsThePointerOverACellShowsOnlyItsMarker) {
    CBkEptzLayout* mode = Show("BkOriPlusEightEptz");
    EXPECT_EQ(MarkerColours().size(), 8u) << "every marker at first";
    // Pixel (533, 48), the middle of the top right cell.
    host.Point(0, W * 5 / 6, H / 6);  // cell 2
    EXPECT_EQ(mode->SelectedIndex(), 2);
    const auto one = MarkerColours();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(*one.begin(), 255 * 1000 + 240) << "window 2 in colour 2";
    host.Point(0, W / 2, H / 2);  // the centre
    EXPECT_EQ(MarkerColours().size(), 8u);
    // The pointer was last reported over the centre. Press and release carry a point in cell 2,
    // yet all eight markers stay, because the pointer's moves decide what is shown.
    host.Press(0, W * 5 / 6, H / 6);
    host.Release(0, W * 5 / 6, H / 6);
    EXPECT_EQ(MarkerColours().size(), 8u) << "the button does not change what is shown";
}

TEST_F(EptzLayouts, EightWindowsAMarkerNearTheCentreRowsTopLosesItsTopEdge) {
    CBkEptzLayout* mode = Show("BkOriPlusEightEptz");
    // Aim window 0 so that its marker's centre lies 5 pixels below the top of the centre row.
    Frame();
    const int row = H / 3;
    // Rounded up, because the way back to pixels cuts off. For H = 288 this is 427, and 427 * 288
    // / 3 / 8191 = 5.004 gives row 96 + 5 = 101; 426 would give 4.993 and row 100.
    const int wantY = (5 * 8191 * 3 + H - 1) / H;  // grid y that maps 5 pixels into the row
    const auto now = mode->GetEptzRect(0);
    mode->NudgeEptz(0, static_cast<int16_t>(wantY - now[1]), 0, 0);
    host.DrawFrame(7);
    // Read again after the move, so that the expected row follows the position the library really
    // holds and not the one asked for.
    const auto position = mode->GetEptzRect(0);
    const float my = static_cast<float>(static_cast<int>(((position[1] * H) / 3) / 8191.0 + H / 3));
    ASSERT_LT(my - 10, row) << "the square reaches above the row";
    int horizontal = 0;
    for (const Drawn& d : host.render.Take()) {
        // Red 36 picks the marker of window 0, and equal y values pick its horizontal edges. With
        // the centre on row 101 the top edge would be at 91, above the row's start at 96, and the
        // bottom edge is at 111.
        if (d.kind == 'l' && d.colour.red == 36 && d.y0 == d.y1) {
            ++horizontal;
            EXPECT_EQ(d.y0, my + 10) << "only the bottom edge";
        }
    }
    EXPECT_EQ(horizontal, 1);
}

TEST_F(EptzLayouts, FourWindowsOfOverlappingOutlinesTheNearerPositionWins) {
    CBkEptzLayout* mode = Show("BkOriPlusFourEptz");
    // A new layout spreads its windows round the circle: all four are brought to window 1's aim,
    // then window 2 a little right of the others.
    const auto first = mode->GetEptzRect(1);
    for (int index : {2, 3, 4}) {
        const auto at = mode->GetEptzRect(index);
        mode->NudgeEptz(static_cast<int16_t>(first[0] - at[0]), static_cast<int16_t>(first[1] - at[1]), index, 0);
    }
    // With a circle 640 * 0.3 = 192 pixels wide, 300 grid units are about 7 pixels. The press 3
    // pixels right of window 2 is then about 10 from the other three.
    mode->NudgeEptz(300, 0, 2, 0);
    Frame();
    const double f = mode->Fraction();
    const auto position = mode->GetEptzRect(2);
    const int x = static_cast<int>(position[0] * (W * f) / 8191) + 3;
    const int y = static_cast<int>(position[1] * H / 8191.0);
    for (int index : {1, 2, 3, 4}) {
        // The point has to lie in all four outlines, otherwise the press would not have to choose
        // by distance.
        ASSERT_TRUE(CBkEptzLayout::PointInOutline(*mode->Window(index), x, y)) << index;
    }
    host.Press(0, x, y);
    EXPECT_EQ(mode->DragState(), 2);
    EXPECT_EQ(mode->SelectedIndex(), 2);
}

TEST_F(EptzLayouts, OneWindowDrawsNothingBeforeTheOutputSizesAndTakesAnyPressAsItsCell) {
    const int node = 0;
    // Made by the factory and bound by hand, outside the host's mode switch, so that the mode has
    // not been given output sizes.
    std::unique_ptr<Fisheye::CFisheyeMode> mode(
        Fisheye::CFisheyeModeFactory::Instance().Create("BkOriPlusOneEptz", fisheye, &node));
    ASSERT_NE(mode, nullptr);
    mode->Bind(0, 2, 5, host.display);
    host.render.Take();
    mode->Draw(nullptr);
    EXPECT_TRUE(host.render.Take().empty());
    // The left edge, the middle and the right edge: without sizes there is no split, and x makes
    // no difference to the cell.
    for (int x : {1, W / 2, W - 1}) {
        WinEventArgs press{};
        press.x = x;
        press.y = 10;
        mode->OnLButtonDown(&press, 0);
        EXPECT_EQ(mode->DragState(), 1) << x;
        EXPECT_EQ(mode->SelectedIndex(), 1);
        mode->OnLButtonUp(&press, 0);
    }
    // With the sizes the layout is drawn.
    Show("BkOriPlusOneEptz");
    host.DrawFrame(7);
    EXPECT_FALSE(host.render.Take().empty());
}

TEST_F(EptzLayouts, TwoWindowsAPressOffEveryOutlineSteersNothing) {
    CBkEptzLayout* mode = Show("BkOriPlusTwoEptz");
    Frame();
    // Makes sure of the precondition: if an outline reached the corner, the press would take hold
    // of that window.
    ASSERT_FALSE(CBkEptzLayout::PointInOutline(*mode->Window(1), 2, 2));
    ASSERT_FALSE(CBkEptzLayout::PointInOutline(*mode->Window(2), 2, 2));
    host.Press(0, 2, 2);
    EXPECT_EQ(mode->DragState(), 3);
    Step();
    host.Move(0, 3, 40);
    host.Release(0, 3, 40);
    for (const EptzRecord& r : Sent(host.EptzRecords(), 32)) {
        // A set with arg8 18 is the speed command of a cell drag. Other records may be sent here,
        // but not that one.
        EXPECT_NE(r.arg8, 18);
    }
}

TEST_F(EptzLayouts, CellDragsSteerAtASpeedThatTheReleaseStops) {
    struct Case {
        const char* mode;
        int x, y;  // in a window's cell
        int window;
    };
    const Case cases[] = {
        {"BkOriPlusEightEptz", 50, 50, 0},
        {"BkOriPlusFourEptz", 600, 250, 4},
        {"BkOriPlusThreeEptz", 500, 250, 3},
        {"BkOriPlusTwoEptz", 600, 100, 2},
    };
    for (const Case& c : cases) {
        CBkEptzLayout* mode = Show(c.mode);
        // No frame is drawn before the press, since a cell is found from the layout's split and
        // not from a marker.
        host.Press(0, c.x, c.y);
        ASSERT_EQ(mode->DragState(), 1) << c.mode;
        EXPECT_EQ(mode->SelectedIndex(), c.window) << c.mode;
        Step();
        host.Move(0, c.x - 20, c.y);
        host.Release(0, c.x - 20, c.y);
        const auto sets = Sent(host.EptzRecords(), 32);
        // One set from the move, which starts the movement, and one from the release, which has to
        // send speed 0 or the window would go on moving.
        ASSERT_EQ(sets.size(), 2u) << c.mode;
        EXPECT_EQ(sets[0].arg8, 18);
        EXPECT_EQ(sets[0].window, c.window);
        EXPECT_LT(sets[0].position[0], 0) << "a speed to the left";
        EXPECT_EQ(sets[1].arg8, 18);
        EXPECT_EQ(sets[1].position[0], 0) << "the release stops it";
        EXPECT_EQ(sets[1].position[1], 0);
    }
}

TEST_F(EptzLayouts, ALayoutLeftWithMovedWindowsShowsThemInPlaceAgain) {
    for (const char* name : {"BkOriPlusFourEptz", "BkOriPlusEightEptz", "BkOriPlusOneEptz"}) {
        CBkEptzLayout* mode = Show(name);
        // Character 9 is the first letter after "BkOriPlus". The eight-window layout numbers its
        // windows from 0, the other two from 1.
        const int window = name[9] == 'E' ? 0 : 1;
        mode->NudgeEptz(600, -400, window, 0);
        const auto moved = mode->GetEptzRect(window);
        Show("BkOnePano");
        host.Call("SetFeShowMode", Json::Value());  // a refused call changes nothing
        mode = Show(name);
        const auto back = mode->GetEptzRect(window);
        // 40 grid units are about half a percent of the 8191, room for rounding on the way out and
        // back, while the nudges of 600 and 400 stay far outside it.
        EXPECT_NEAR(back[0], moved[0], 40) << name;
        EXPECT_NEAR(back[1], moved[1], 40) << name;
    }
}

TEST_F(EptzLayouts, TheSplitsFollowTheOutputSizes) {
    struct Case {
        const char* mode;
        double fraction;
        std::pair<int, int> ratio;  // in units of the circle's side d
    };
    // A fraction of 0.0 belongs to layouts without a movable split. A ratio of {0, 0} means that
    // the ratio is not checked.
    const Case cases[] = {
        {"BkOriPlusOneEptz", 0.5, {2, 1}},
        {"BkOriPlusTwoEptz", 0.3, {0, 0}},
        {"BkOriPlusFourEptz", 0.3, {0, 0}},
        {"BkOriPlusThreeEptz", 0.0, {2, 2}},
        {"BkOriPlusEightEptz", 0.0, {3, 3}},
        {"BkPanoPlusOneEptz", 0.7, {0, 0}},
        {"BkPanoPlusFourEptz", 0.3, {0, 0}},
        {"BkPanoPlusSixEptz", 0.2, {0, 0}},
        {"BkPanoPlusThreeEptz", 0.0, {4, 1}},
        {"BkPanoPlusEightEptz", 0.0, {3, 3}},
    };
    for (const Case& c : cases) {
        // Emptied so that the last entry was requested by this layout and not by the one before.
        host.ratios.clear();
        CBkEptzLayout* mode = Show(c.mode);
        ASSERT_NE(mode, nullptr) << c.mode;
        EXPECT_NEAR(mode->Fraction(), c.fraction, 0.01) << c.mode;
        ASSERT_FALSE(host.ratios.empty()) << c.mode;
        const auto [w, h] = host.ratios.back();
        if (c.ratio.first != 0) {
            // Multiplied crosswise to stay in whole numbers: {2, 1} asks for w * 1 == h * 2.
            EXPECT_EQ(w * c.ratio.second, h * c.ratio.first) << c.mode;
        }
    }
}

// ---- The panorama with e-PTZ windows ----

TEST_F(EptzLayouts, PanoramaFourWindowsMoveOnTheReferenceOfTheMount) {
    // Mount flag 1 has to lead to reference 2 and flag 0 to reference 1, both when the position is
    // read and when it is written; a mix would move the window to another place.
    for (int mount : {1, 0}) {
        CBkEptzLayout* mode = Show("BkPanoPlusFourEptz");
        mode->SetMountFlag(mount);
        Frame();
        const double f = mode->Fraction();
        // Where window 1 sits on the panorama, as its outline was drawn.
        const auto position = mode->Window(1)->position;
        // The grid position is scaled to the strip's width in whole pixels, W * f, and not to the
        // whole window.
        const int x = static_cast<int>(position[0] * static_cast<int>(W * f) / 8191);
        const int y = static_cast<int>(position[1] * H / 8191.0);
        ASSERT_TRUE(CBkEptzLayout::PointInOutline(*mode->Window(1), x, y));
        host.Press(0, x, y);
        ASSERT_EQ(mode->DragState(), 2);
        host.ClearCallLog();
        Step();
        host.Move(0, x + 5, y);
        host.Release(0, x + 5, y);
        const auto records = host.EptzRecords();
        ASSERT_EQ(records.size(), 2u) << mount;
        EXPECT_EQ(records[0].command, 33);
        EXPECT_EQ(records[1].command, 32);
        EXPECT_EQ(records[0].arg8, mount == 1 ? 2 : 1);
        EXPECT_EQ(records[1].arg8, mount == 1 ? 2 : 1);
    }
}

TEST_F(EptzLayouts, PanoramaEightWindowsTurnsTheCentreByVerticalDragsOnly) {
    CBkEptzLayout* mode = Show("BkPanoPlusEightEptz");
    EXPECT_EQ(mode->GetInstallMode(), 2);
    Frame();
    struct Case {
        int dy, dx;
        int command;  // 0: nothing
    };
    // High in the centre cell, above the windows' markers on the panorama.
    for (const Case& c : {Case{-10, 0, 3}, Case{10, 0, 4}, Case{0, 30, 0}}) {
        host.Press(0, 220, 110);
        ASSERT_EQ(mode->DragState(), 3);
        host.ClearCallLog();
        Step();
        host.Move(0, 220 + c.dx, 110 + c.dy);
        host.Release(0, 220 + c.dx, 110 + c.dy);
        const auto records = host.EptzRecords();
        if (c.command == 0) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].command, c.command);
        EXPECT_EQ(records[0].window, 4);
    }
}

TEST_F(EptzLayouts, PanoramaUnderWindowsTurnsByHorizontalDrags) {
    struct Case {
        const char* mode;
        int x, y;  // on the panorama, near its bottom row and between the windows' bearings
        int panorama;
    };
    // The panorama's index comes after those of the windows: 1 beside the single window 0, and 6
    // after windows 0 to 5.
    for (const Case& c : {Case{"BkPanoPlusOneEptz", 400, 283, 1}, Case{"BkPanoPlusSixEptz", 93, 285, 6}}) {
        for (int dx : {-15, 15}) {
            // Shown anew for both directions, so that the second drag does not start from what the
            // first one left.
            CBkEptzLayout* mode = Show(c.mode);
            host.Press(0, c.x, c.y);
            ASSERT_EQ(mode->DragState(), 3) << c.mode;
            EXPECT_EQ(mode->SelectedIndex(), c.panorama);
            host.ClearCallLog();
            Step();
            host.Move(0, c.x + dx, c.y);
            host.Release(0, c.x + dx, c.y);
            const auto records = host.EptzRecords();
            ASSERT_FALSE(records.empty()) << c.mode;
            EXPECT_EQ(records[0].command, dx < 0 ? 5 : 6) << c.mode;
        }
    }
}

TEST_F(EptzLayouts, PanoramaThreeWindowsAHeldOffsetMovesTheWindowAtEveryStep) {
    CBkEptzLayout* mode = Show("BkPanoPlusThreeEptz");
    const int cell = W / 2;
    const int x = cell + 50;
    host.Press(0, x, 50);
    ASSERT_EQ(mode->DragState(), 1);
    EXPECT_EQ(mode->SelectedIndex(), 1);
    for (int step = 1; step <= 3; ++step) {
        host.ClearCallLog();
        Step();
        // The horizontal offset from the press stays 20, while y changes between 51 and 50 so that
        // no two moves in a row report the same point.
        host.Move(0, x + 20, 50 + step % 2);
        const auto records = host.EptzRecords();
        ASSERT_EQ(records.size(), 2u) << step;
        EXPECT_EQ(records[0].command, 33);
        EXPECT_EQ(records[1].command, 32);
        EXPECT_EQ(records[1].arg8, 2);
        EXPECT_EQ(records[1].window, 1);
        // The cell is 320 pixels wide, so a step is 20 * 8191 / 320 = 511 grid units, added again
        // at every step because the distance is taken from the press and not from the last move.
        EXPECT_EQ(records[1].position[0] - records[0].position[0], 20 * 8191 / cell) << step;
    }
    host.ClearCallLog();
    host.Release(0, x + 20, 50);
    // The window was moved by positions and not by a speed, so unlike in the original's layouts
    // the release has no stop to send.
    EXPECT_TRUE(host.EptzRecords().empty()) << "nothing to stop";
}

TEST_F(EptzLayouts, PanoramaSixWindowsAPressOffTheWindowsFramesThePanoramaAndTheWheelZoomsNothing) {
    CBkEptzLayout* mode = Show("BkPanoPlusSixEptz");
    host.Press(0, 20, 280);
    host.Release(0, 20, 280);
    EXPECT_EQ(mode->SelectedIndex(), 6);
    host.DrawFrame(7);
    // Without this flag the loop would pass when no thick rectangle is drawn at all.
    bool framed = false;
    for (const Drawn& d : host.render.Take()) {
        if (d.kind == 'r' && d.width == 4.0f) {
            framed = true;
            EXPECT_EQ(d.colour.red, 255);
            EXPECT_EQ(d.colour.green, 0);
            EXPECT_EQ(d.x1, W);
            EXPECT_EQ(d.y1, H);
        }
    }
    EXPECT_TRUE(framed);
    host.ClearCallLog();
    Step();
    host.Wheel(0, 20, 280, 120);
    // The wheel may cause other records; what must be missing are commands 1 and 2.
    for (const EptzRecord& r : host.EptzRecords()) {
        EXPECT_NE(r.command, 1);
        EXPECT_NE(r.command, 2);
    }
}

TEST_F(EptzLayouts, PanoramaOneWindowTheUpperPartIsTheWindowsCellWhateverX) {
    CBkEptzLayout* mode = Show("BkPanoPlusOneEptz");
    // Both edges count as the cell, including x = 640, one past the last pixel column.
    for (int x : {0, W / 2, W}) {
        host.Press(0, x, 20);
        EXPECT_EQ(mode->DragState(), 1) << x;
        EXPECT_EQ(mode->SelectedIndex(), 0);
        host.Release(0, x, 20);
    }
}

// The play library composes each layout's pictures in cells; the mode's grid lines lie on their
// borders.
TEST_F(EptzLayouts, TheGridLinesFallOnTheBordersOfTheDewarpedPictures) {
    const char* modes[] = {"BkOriPlusOneEptz",   "BkOriPlusTwoEptz",   "BkOriPlusThreeEptz", "BkOriPlusFourEptz",
                           "BkOriPlusEightEptz", "BkPanoPlusOneEptz",  "BkPanoPlusThreeEptz", "BkPanoPlusFourEptz",
                           "BkPanoPlusSixEptz",  "BkPanoPlusEightEptz"};
    for (const char* name : modes) {
        CBkEptzLayout* mode = Show(name);
        ASSERT_NE(mode, nullptr) << name;
        std::vector<Reelcast::FisheyeDewarp::LayoutCell> cells;
        double w = 0;
        double h = 0;
        ASSERT_TRUE(Reelcast::FisheyeDewarp::LayoutOf(mode->GetModeCode(), cells, w, h)) << name;
        // A line fits when it lies on an edge of at least one cell. Positions are fractions of the
        // picture, so the tolerance of 1.5 pixels is divided by W or H, for instance 1.5 / 640 =
        // 0.0023.
        auto onBorder = [&cells](double fraction, bool vertical, double tolerance) {
            for (const auto& c : cells) {
                const double a = vertical ? c.x0 : c.y0;
                const double b = vertical ? c.x1 : c.y1;
                if (std::abs(a - fraction) <= tolerance || std::abs(b - fraction) <= tolerance) {
                    return true;
                }
            }
            return false;
        };
        host.DrawFrame(7);
        int lines = 0;
        for (const Drawn& d : host.render.Take()) {
            // Width 1 and red 65 single out the grid lines; markers and outlines need not lie on a
            // border.
            if (d.kind != 'l' || d.colour.red != 65 || d.width != 1.0f) {
                continue;
            }
            ++lines;
            if (d.x0 == d.x1) {
                EXPECT_TRUE(onBorder(d.x0 / W, true, 1.5 / W)) << name << " x " << d.x0;
            } else {
                EXPECT_TRUE(onBorder(d.y0 / H, false, 1.5 / H)) << name << " y " << d.y0;
            }
        }
        // The loop above is satisfied by zero lines, so the count demands at least one. The two
        // layouts with a single window are not held to that.
        if (std::string(name) != "BkOriPlusOneEptz" && std::string(name) != "BkPanoPlusOneEptz") {
            EXPECT_GT(lines, 0) << name;
        }
    }
}

}  // namespace
