// The calibration point editor over one window: points added by the owner, placed by a click,
// dragged, fixed and deleted, and drawn on the player's drawing thread from the newest snapshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/calibration/CManualCalibrationData.h"
#include "media/calibration/tests/CalibrationHost.h"

namespace {

using Avcore::CManualCalibrationData;
using Avcore::wpPoint;

constexpr int kWindow = 7;
// Mouse event kinds as the window's handlers receive them.
constexpr int kPress = 5;
constexpr int kRelease = 6;
constexpr int kMove = 10;
const float kGreen[4] = {0, 255, 0, 1};
const wpRect kArea{0, 0, 800, 600};

// Runs one editor on window 7 with player 21, with no controller between them, so positions here
// are pixels and not grid values.
class EditorTest : public CalibrationTesting::CalibrationHost {
  protected:
    // The window's rectangle and the player are in place before the editor attaches and opens the
    // channel, since opening joins the drawing of that player.
    void SetUp() override {
        CalibrationHost::SetUp();
        display.rects[kWindow] = kArea;
        players.players[21] = PtzTesting::FakePlayers::Player{kWindow, 11, 2};
        editor_ = std::make_unique<CManualCalibrationData>(&context_);
        editor_->Attach(kWindow, CManualCalibrationData::PointCallback(this, &EditorTest::OnPoint));
        editor_->Activate();
        editor_->OpenChannel(21);
    }
    // The editor holds a pointer to context_, so it leaves the window and is destroyed before the
    // host is torn down.
    void TearDown() override {
        editor_->Deactivate();
        editor_.reset();
        CalibrationHost::TearDown();
    }
    // Notes a report as "window:id@x,y" with the fractions cut, so a test can compare the whole
    // sequence of reports, their number and order included.
    void OnPoint(int window, int id, const float* position, const wpRect*) {
        reports_.push_back(std::to_string(window) + ":" + std::to_string(id) + "@" +
                           std::to_string(static_cast<int>(position[0])) + "," +
                           std::to_string(static_cast<int>(position[1])));
    }
    // A point added at 0,0 is pending and waits for a click; the other positions used in these
    // tests place it at once.
    bool Add(int id, float x, float y) { return editor_->AddPoint(id, wpPoint{x, y}, kGreen, false, 2, ""); }
    bool Event(int kind, int x, int y) { return Mouse(kWindow, kind, x, y, kArea); }
    void Click(int x, int y) {
        Event(kPress, x, y);
        Event(kRelease, x, y);
    }
    // The result points into the editor's own list, so fetch it again after each change instead of
    // keeping it. It is null for an unknown id, which the callers do not check.
    const Avcore::CalibrationPoint* Point(int id) {
        for (const auto& point : editor_->Points()) {
            if (point.id == id) {
                return &point;
            }
        }
        return nullptr;
    }
    // Ids from front to back, which is newest first and also the drawing order.
    std::vector<int> Order() {
        std::vector<int> ids;
        for (const auto& point : editor_->Points()) {
            ids.push_back(point.id);
        }
        return ids;
    }
    // One frame of player 21 drawn by its handlers on a thread of their own; the texts drawn.
    std::vector<std::string> DrawnTexts() {
        // Cleared first, so the result holds the texts of this frame alone.
        display.render.Clear();
        players.DrawFrame(21, nullptr);
        std::vector<std::string> texts;
        for (const auto& text : display.render.texts) {
            texts.push_back(text.text);
        }
        return texts;
    }

    std::unique_ptr<CManualCalibrationData> editor_;
    std::vector<std::string> reports_;
};

TEST_F(EditorTest, TwentyPointsAtMostAndAReAddAtTwentyIsRefusedToo) {
    for (int id = 1; id <= 20; ++id) {
        ASSERT_TRUE(Add(id, 20.0f * id, 100)) << id;
    }
    EXPECT_FALSE(Add(21, 50, 50)) << "a 21st id";
    // The limit is tested before the id is looked up, so even a replacement that would leave the
    // count at 20 is refused, and point 3 keeps its x of 20 * 3 = 60.
    EXPECT_FALSE(Add(3, 50, 50)) << "re-adding an id at 20 points";
    EXPECT_EQ(editor_->Points().size(), 20u);
    EXPECT_EQ(Point(3)->x, 60.0f) << "unchanged";
}

TEST_F(EditorTest, APendingPointIsPlacedByTheNextClickWithOneCallback) {
    ASSERT_TRUE(Add(3, 0, 0));
    EXPECT_EQ(Point(3)->state, Avcore::kPointPending);
    EXPECT_EQ(DrawnTexts(), std::vector<std::string>{}) << "a pending point is not drawn";
    Click(200, 150);
    EXPECT_EQ(reports_, std::vector<std::string>{"7:3@200,150"});
    EXPECT_EQ(Point(3)->state, Avcore::kPointPlaced);
    // The box reaches 15 pixels to each side of the centre: 200 - 15 = 185.
    EXPECT_EQ(Point(3)->box.left, 185.0f);
    EXPECT_EQ(DrawnTexts(), std::vector<std::string>{"3"});
}

TEST_F(EditorTest, APendingPointStaysPendingWhenItsBoxWouldLeaveThePlacementArea) {
    ASSERT_TRUE(Add(3, 0, 0));
    const wpRect placement{100, 100, 400, 400};
    // The position itself lies inside the placement area; it is the box, 110 - 15 = 95 against a
    // left edge of 100, that keeps the point pending.
    Mouse(kWindow, kPress, 110, 200, kArea, &placement);  // box from 95: outside
    Mouse(kWindow, kRelease, 110, 200, kArea, &placement);
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Point(3)->state, Avcore::kPointPending);
}

TEST_F(EditorTest, OfTwoPendingPointsTheMostRecentIsPlacedFirst) {
    ASSERT_TRUE(Add(1, 0, 0));
    ASSERT_TRUE(Add(2, 0, 0));
    // Point 2 was added last and stands at the front, so it takes the first click and leaves the
    // second to point 1.
    Click(100, 100);
    Click(300, 300);
    EXPECT_EQ(reports_, (std::vector<std::string>{"7:2@100,100", "7:1@300,300"}));
}

TEST_F(EditorTest, APressOnADeterminedPointSelectsNothingFromIt) {
    ASSERT_TRUE(Add(1, 100, 100));
    ASSERT_TRUE(editor_->DeterminePoint(1));
    // The result tells whether the press found something to act on. A determined point does not
    // count, and no pending point exists yet.
    EXPECT_FALSE(Event(kPress, 100, 100)) << "nothing to act on";
    Event(kRelease, 100, 100);
    ASSERT_TRUE(Add(2, 0, 0));
    // The same spot as the determined point, which neither swallows the click nor moves.
    Click(100, 100);
    EXPECT_EQ(reports_, std::vector<std::string>{"7:2@100,100"}) << "the pending point is placed instead";
    EXPECT_EQ(Point(1)->state, Avcore::kPointDetermined);
    EXPECT_EQ(Point(1)->x, 100.0f);
}

TEST_F(EditorTest, ADragStopsAtTheEdgeAndResumesFromTheLastAcceptedPosition) {
    ASSERT_TRUE(Add(1, 700, 300));
    ASSERT_TRUE(Event(kPress, 700, 300));
    Event(kMove, 780, 300);  // box 765..795: inside
    EXPECT_EQ(Point(1)->x, 780.0f);
    EXPECT_EQ(Point(1)->state, Avcore::kPointDragging);
    // 790 + 15 = 805 is past the width of 800. The whole move is dropped, not cut back to the
    // edge, so the point stays at 780.
    Event(kMove, 790, 300);  // box would reach 805: ignored
    EXPECT_EQ(Point(1)->x, 780.0f);
    Event(kMove, 770, 300);  // measured from 780, the last accepted position
    EXPECT_EQ(Point(1)->x, 770.0f);
    Event(kRelease, 770, 300);
    // One report for each accepted move; neither the refused move nor the release adds one.
    EXPECT_EQ(reports_, (std::vector<std::string>{"7:1@780,300", "7:1@770,300"}));
    EXPECT_EQ(Point(1)->state, Avcore::kPointPlaced);
    // The drag flag is set once for the gesture, however many moves follow, and cleared on
    // release.
    EXPECT_EQ(display.dragFlags, (std::vector<std::pair<int, int>>{{kWindow, 1}, {kWindow, 0}}));
}

TEST_F(EditorTest, PressAndReleaseWithoutMovementFireNothing) {
    ASSERT_TRUE(Add(1, 200, 200));
    // Off the centre but inside the box 185..215, so the press does select the point. Without a
    // move there is no drag, hence no report and no drag flag.
    Click(205, 195);
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Point(1)->state, Avcore::kPointPlaced);
    EXPECT_TRUE(display.dragFlags.empty());
}

TEST_F(EditorTest, ReAddingAPointBringsItToTheFrontOfTheListAndTheDrawing) {
    ASSERT_TRUE(Add(3, 100, 100));
    ASSERT_TRUE(Add(4, 200, 100));
    ASSERT_TRUE(Add(5, 300, 100));
    EXPECT_EQ(Order(), (std::vector<int>{5, 4, 3}));
    // Below the limit of 20 an id already in the list is replaced: the old entry goes and the new
    // one takes the front, so the list stays at three.
    ASSERT_TRUE(Add(3, 150, 150));
    EXPECT_EQ(Order(), (std::vector<int>{3, 5, 4}));
    EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"3", "5", "4"}));
}

TEST_F(EditorTest, AResizedVideoScalesPointsAndMarkerOnce) {
    ASSERT_TRUE(Add(1, 400, 300));
    editor_->SetLocationPoint(wpPoint{200, 100});
    // Only the sizes count: 400 by 300 against 800 by 600 halves the positions, and the offset of
    // 10 is not added, so 400 becomes 200 and not 210.
    editor_->OnVideoRectChanged(wpRect{0, 0, 800, 600}, wpRect{10, 10, 410, 310});
    EXPECT_EQ(Point(1)->x, 200.0f);
    EXPECT_EQ(Point(1)->y, 150.0f);
    // The box is rebuilt around the new centre at its old size, 200 - 15 = 185; it does not shrink
    // with the video.
    EXPECT_EQ(Point(1)->box.left, 185.0f);
    EXPECT_EQ(editor_->Location().x, 100.0f);
    editor_->OnVideoRectChanged(wpRect{0, 0, 400, 300}, wpRect{0, 0, 400, 300});
    EXPECT_EQ(Point(1)->x, 200.0f) << "the same size again changes nothing";
    // Scaling from a zero size would divide by zero, so such a change is skipped.
    editor_->OnVideoRectChanged(wpRect{0, 0, 0, 0}, wpRect{0, 0, 400, 300});
    EXPECT_EQ(Point(1)->x, 200.0f) << "a zero size changes nothing";
}

TEST_F(EditorTest, TheLocationMarkerIsDrawnOnlyAtFiveAndMoreAndWhileShown) {
    struct Case {
        float x, y;
        bool shown;
        bool drawn;
    };
    // The limit is inclusive, as x 4 draws nothing and x 5 does. The last case hides a marker at a
    // position that was drawn just before.
    const Case cases[] = {{4, 100, true, false}, {0, 100, true, false}, {5, 100, true, true},
                          {300, 200, true, true}, {300, 200, false, false}};
    for (const Case& c : cases) {
        editor_->ShowLocation(c.shown);
        editor_->SetLocationPoint(wpPoint{c.x, c.y});
        display.render.Clear();
        players.DrawFrame(21, nullptr);
        // No points are added in this test, so the one fill and eight lines belong to the marker
        // alone.
        EXPECT_EQ(display.render.fills.size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
        EXPECT_EQ(display.render.lines.size(), c.drawn ? 8u : 0u) << c.x << "," << c.y;
    }
}

TEST_F(EditorTest, ACrossIsDrawnInThePlacedOrTheDeterminedColour) {
    ASSERT_TRUE(Add(1, 100, 100));
    ASSERT_TRUE(Add(2, 200, 100));
    ASSERT_TRUE(editor_->DeterminePoint(2));
    display.render.Clear();
    players.DrawFrame(21, nullptr);
    // Two lines for each cross: 0 and 1 belong to point 2, and 2 and 3 to point 1.
    ASSERT_EQ(display.render.lines.size(), 4u);
    const auto& determined = display.render.lines[0];  // point 2 comes first
    // The arms reach 14 pixels from the centre at 200, one less than the box.
    EXPECT_EQ(determined.from.x, 186.0f);
    EXPECT_EQ(determined.to.x, 214.0f);
    EXPECT_EQ(determined.width, 2.0f);
    EXPECT_EQ(determined.colour.blue, 255.0f);
    // Red is at full strength although Add passed green: the cross takes its colour from the
    // point's state, not from the colour given with the point.
    EXPECT_EQ(display.render.lines[2].colour.red, 255.0f);
    EXPECT_EQ(display.render.lines[2].colour.green, 255.0f);
    ASSERT_EQ(display.render.texts.size(), 2u);
    // The text starts 2 pixels right of and 3 below the centre at 100,100.
    EXPECT_EQ(display.render.texts[1].at.x, 102.0f);
    EXPECT_EQ(display.render.texts[1].at.y, 103.0f);
}

TEST_F(EditorTest, DeletingTheDraggedPointEndsTheGesture) {
    ASSERT_TRUE(Add(1, 200, 200));
    ASSERT_TRUE(Event(kPress, 200, 200));
    Event(kMove, 220, 200);
    // Deleted in the middle of a drag. The selection has to go with the point, or the release
    // below would act on an entry no longer in the list.
    ASSERT_TRUE(editor_->DeletePoint(1));
    EXPECT_EQ(editor_->Selected(), -1);
    EXPECT_FALSE(Event(kRelease, 220, 200));
    EXPECT_TRUE(editor_->Points().empty());
}

TEST_F(EditorTest, DeactivatingLeavesTheWindowAndTheDrawingAndClearsEverything) {
    ASSERT_TRUE(Add(1, 200, 200));
    EXPECT_EQ(display.handlers[kWindow].size(), 1u);
    EXPECT_EQ(players.DrawCount(21), 1u);
    editor_->OpenChannel(21);
    EXPECT_EQ(players.DrawCount(21), 1u) << "the same player again joins once";
    editor_->Deactivate();
    EXPECT_TRUE(display.handlers[kWindow].empty());
    EXPECT_EQ(players.DrawCount(21), 0u);
    EXPECT_EQ(editor_->Player(), 0);
    EXPECT_TRUE(editor_->Points().empty());
}

}  // namespace
