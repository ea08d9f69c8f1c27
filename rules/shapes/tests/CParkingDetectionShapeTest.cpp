// A row of parking spaces in a window as large as the grid (pixels are grid units): the outer area,
// the park polygon P0 (200,1200), P1 (200,400), P2 (1600,400), P3 (1600,1200) and vertical park
// lines from its top edge P1-P2 to its bottom edge P3-P0, edited with the mouse through the window's
// event table.
#include "rules/shapes/CParkingDetectionShape.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CLineShape;
using Rulepen::CParkingDetectionShape;
using Rulepen::CPolygonShape;
using Rulepen::PointList;
using RulepenTesting::DrawCall;

// Bottom left, top left, top right, bottom right, the same order as the park polygon. The area
// leaves room on all four sides of the polygon, so that drags can be tried both inside and beyond
// it.
constexpr const char* kOuter = R"({"ParkingDetection":[[100,1500],[100,100],[1900,100],[1900,1500]]})";
constexpr const char* kPolygon = R"({"Polygon":[[200,1200],[200,400],[1600,400],[1600,1200]]})";

// Runs from y 300 to 1300, a hundred past the polygon's top and bottom edges, so the row has to
// cut both ends to make the line fit.
std::string VerticalLine(int x) {
    return "{\"LineShape\":[[" + std::to_string(x) + ",300],[" + std::to_string(x) + ",1300]]}";
}

// The tests build a row in a fixed order: window, outer area, polygon, then lines, which are
// fitted to the polygon as they load. The pointers that AddPolygon and AddLine return are to the
// row's own sub-shapes. Once one has been deleted or replaced, a test looks it up by id and no
// longer uses the pointer.
class CParkingDetectionShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    void SetUp() override {
        LineShapeHost::SetUp();
        // Has to be set before MakeRow, because loading the outer area takes the window's
        // rectangle into the draw state.
        display_.rects[kNode] = wpRect{0, 0, 8191, 8191};
    }
    CParkingDetectionShape& MakeRow(const char* outer = kOuter) {
        return Make<CParkingDetectionShape>("ParkingDetection", "Parking", outer);
    }
    // A refused sub-shape comes back as null, and the cast keeps it null, so callers can still
    // test for it.
    CPolygonShape* AddPolygon(CParkingDetectionShape& row, const char* name = "A1", int id = 20,
                              const char* data = kPolygon) {
        return static_cast<CPolygonShape*>(row.AddSubShape("ParkPolygon", data, name, id));
    }
    // The temporary string lives until the call ends, so the text behind c_str() is good for
    // AddSubShape only while it runs.
    CLineShape* AddLine(CParkingDetectionShape& row, int x, const char* name, int id) {
        return static_cast<CLineShape*>(row.AddSubShape("ParkLine", VerticalLine(x).c_str(), name, id));
    }
    // Points fitted by line crossings, to within float rounding.
    static void ExpectNear(const PointList& actual, const PointList& expected) {
        // A fatal check in a helper leaves only the helper. That is enough here to keep the loop
        // from indexing past a shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 0.05) << "point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 0.05) << "point " << i;
        }
    }
    static std::string Config(CParkingDetectionShape& row) { return row.GetConfigData(); }
    // Picks the outer area's frame out of all drawn rectangles by its line width of 2 and its
    // alpha of 255.
    static std::vector<DrawCall> Outlines(const std::vector<DrawCall>& calls) {
        std::vector<DrawCall> found;
        for (const DrawCall& call : Only(calls, "DrawRectangle")) {
            if (call.width == 2.0f && call.color.alpha == 255) {
                found.push_back(call);
            }
        }
        return found;
    }
};

// --- the outer area ---

struct ParkOuterCase {
    const char* name;
    const char* data;
    // Expected both as the answer of Init and as OuterSet.
    bool accepted;
    bool windowKept;  // data that parse and hold an array keep the window's rectangle
};

class ParkOuterAreaTest : public CParkingDetectionShapeTest, public ::testing::WithParamInterface<ParkOuterCase> {};

TEST_P(ParkOuterAreaTest, OnlyFourPointsMakeTheOuterAreaButTheWindowIsKept) {
    const ParkOuterCase& c = GetParam();
    CParkingDetectionShape& row = MakeRow(c.data);
    EXPECT_EQ(initAnswer_, c.accepted);
    EXPECT_EQ(row.OuterSet(), c.accepted);
    EXPECT_FLOAT_EQ(row.DrawState().videoRect.right, c.windowKept ? 8191 : 0);
    EXPECT_FLOAT_EQ(row.DrawState().videoRect.bottom, c.windowKept ? 8191 : 0);
    // Added even after refused data, to show that a polygon alone does not bring an outline.
    AddPolygon(row);
    const std::vector<DrawCall> outlines = Outlines(DrawOnce());
    // Fatal, as the checks below read the first outline.
    ASSERT_EQ(outlines.size(), c.accepted ? 1u : 0u);
    if (c.accepted) {
        EXPECT_FLOAT_EQ(outlines[0].from.x, 100);
        EXPECT_FLOAT_EQ(outlines[0].from.y, 100);
        EXPECT_FLOAT_EQ(outlines[0].to.x, 1900);
        EXPECT_FLOAT_EQ(outlines[0].to.y, 1500);
    }
}

// The window is kept as soon as an array is found, before its points are counted or read. Three
// points, five points or a text coordinate are therefore refused with the window kept, while the
// number 5 and the broken JSON are refused without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParkOuterAreaTest,
    ::testing::Values(ParkOuterCase{"FourPoints", kOuter, true, true},
                      ParkOuterCase{"ThreePoints", R"({"ParkingDetection":[[100,1500],[100,100],[1900,100]]})", false, true},
                      ParkOuterCase{"FivePoints",
                                R"({"ParkingDetection":[[100,1500],[100,100],[1900,100],[1900,1500],[1,1]]})",
                                false, true},
                      ParkOuterCase{"NotAnArray", R"({"ParkingDetection":5})", false, false},
                      ParkOuterCase{"NotJson", "{", false, false},
                      ParkOuterCase{"ABadPoint", R"({"ParkingDetection":[[100,1500],[100,"a"],[1,1],[2,2]]})", false, true}),
    [](const ::testing::TestParamInfo<ParkOuterCase>& info) { return std::string(info.param.name); });

TEST_F(CParkingDetectionShapeTest, ASecondOuterAreaAddsPointsAndEndsTheOutline) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row);
    EXPECT_EQ(Outlines(DrawOnce()).size(), 1u);
    // Init appends and does not replace: 4 + 4 gives eight points. It still answers true, but only
    // a list of exactly four counts as an outer area.
    EXPECT_TRUE(row.Init("Parking", kOuter, ""));
    EXPECT_EQ(row.Points().size(), 8u);
    EXPECT_TRUE(Outlines(DrawOnce()).empty());
    EXPECT_FALSE(row.OuterSet());
}

// --- sub-shapes and the configuration ---

TEST_F(CParkingDetectionShapeTest, OnlyParkPolygonsAndParkLinesAreAdded) {
    CParkingDetectionShape& row = MakeRow();
    // Polygon is the key inside the data, not a sub-shape type the row knows. An unknown type or a
    // null one adds neither a shape nor a space record.
    EXPECT_EQ(row.AddSubShape("Polygon", kPolygon, "A1", 1), nullptr);
    EXPECT_EQ(row.AddSubShape(nullptr, kPolygon, "A1", 1), nullptr);
    EXPECT_EQ(Config(row), "");
    EXPECT_TRUE(row.SpaceRecords().empty());
}

TEST_F(CParkingDetectionShapeTest, WithoutLinesThePolygonIsOneSpace) {
    CParkingDetectionShape& row = MakeRow();
    CPolygonShape* polygon = AddPolygon(row, "A1", 20);
    ASSERT_NE(polygon, nullptr);
    // The row itself switches this on while adding the polygon; nothing in the test asks for it.
    EXPECT_TRUE(polygon->IsConvexOnly());
    EXPECT_EQ(row.FindSubShape(20), polygon);
    // The JSON library writes members sorted by key with capitals first, which puts ID before data
    // and name.
    EXPECT_EQ(Config(row), "[{\"ID\":20,\"data\":[[200,1200],[200,400],[1600,400],[1600,1200]],\"name\":\"A1\"}]\n");
}

TEST_F(CParkingDetectionShapeTest, EachLineCutsOneMoreSpaceInTheOrderTheyWereAdded) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row, "A1", 20);
    CLineShape* line = AddLine(row, 700, "B2", 21);
    ASSERT_NE(line, nullptr);
    // Fitted while it loads: from the top edge to the bottom edge.
    ExpectPoints(line->Points(), {{700, 400}, {700, 1200}});
    // The answer while the lines join P1-P2 to P3-P0. It is 0 as long as no line is fitted.
    EXPECT_EQ(row.Arrangement(), 2);
    EXPECT_EQ(row.FindSubShape(21), line);
    // A line ends one space and begins the next. The polygon's record, id 20, gets the part from
    // its own left edge to x 700, and the line's record, id 21, gets the part from there to x
    // 1600.
    EXPECT_EQ(Config(row),
              "[{\"ID\":20,\"data\":[[200,1200],[200,400],[700,400],[700,1200]],\"name\":\"A1\"},"
              "{\"ID\":21,\"data\":[[700,1200],[700,400],[1600,400],[1600,1200]],\"name\":\"B2\"}]\n");
}

TEST_F(CParkingDetectionShapeTest, ALineAcrossTheFirstAndThirdEdgesTurnsTheCorners) {
    CParkingDetectionShape& row = MakeRow();
    CPolygonShape* polygon = AddPolygon(row);
    auto* line = static_cast<CLineShape*>(row.AddSubShape("ParkLine", R"({"LineShape":[[100,800],[1700,800]]})",
                                                          "B2", 21));
    ASSERT_NE(line, nullptr);
    // The line crosses P0-P1 and P2-P3, so the corners are turned by one place: the old P3 comes
    // first and the old P0 second. The shape stays the same, but the crossed edges are now P1-P2
    // and P3-P0, the pair that the cutting relies on.
    ExpectPoints(polygon->Points(), {{1600, 1200}, {200, 1200}, {200, 400}, {1600, 400}});
    // Point 0 on the new P1-P2, point 1 on the new P3-P0.
    ExpectPoints(line->Points(), {{200, 800}, {1600, 800}});
}

TEST_F(CParkingDetectionShapeTest, LinesThatDoNotFitAreNotSpacesYet) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row);
    // Outside the polygon: no fit, so no arrangement and no space can be written.
    CLineShape* line = AddLine(row, 1800, "B2", 21);
    // x 1800 lies beyond the polygon's right edge at 1600, though still within the outer area. The
    // line is added all the same and keeps the points it was given.
    ExpectPoints(line->Points(), {{1800, 300}, {1800, 1300}});
    EXPECT_EQ(row.Arrangement(), 0);
    EXPECT_EQ(Config(row), "null\n");
}

TEST_F(CParkingDetectionShapeTest, ANewPolygonTakesTheOldOnesRecordAndTheLinesKeepTheirSpaces) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row, "A1", 20);
    AddLine(row, 700, "B2", 21);
    AddLine(row, 1100, "C3", 22);
    CPolygonShape* second = AddPolygon(row, "N9", 30);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(row.ParkPolygon(), second);
    EXPECT_EQ(row.FindSubShape(20), nullptr) << "the old polygon is gone";
    EXPECT_EQ(row.FindSubShape(30), second);
    // Three and not four: the new polygon takes over the first record with its own name and id,
    // and no record is added for it.
    ASSERT_EQ(row.SpaceRecords().size(), 3u);
    EXPECT_EQ(Config(row),
              "[{\"ID\":30,\"data\":[[200,1200],[200,400],[700,400],[700,1200]],\"name\":\"N9\"},"
              "{\"ID\":21,\"data\":[[700,1200],[700,400],[1100,400],[1100,1200]],\"name\":\"B2\"},"
              "{\"ID\":22,\"data\":[[1100,1200],[1100,400],[1600,400],[1600,1200]],\"name\":\"C3\"}]\n");
    // Without lines the one space is the new polygon's.
    EXPECT_TRUE(row.DeleteSubShape(21));
    EXPECT_TRUE(row.DeleteSubShape(22));
    // Replaces the polygon once more, now with no line left, so the single record must carry the
    // newest name and id.
    AddPolygon(row, "Q7", 40);
    ASSERT_EQ(row.SpaceRecords().size(), 1u);
    EXPECT_EQ(row.SpaceRecords()[0].name, "Q7");
    EXPECT_EQ(row.SpaceRecords()[0].id, 40);
}

TEST_F(CParkingDetectionShapeTest, DeletingThePolygonsIdMergesTheFirstTwoSpaces) {
    CParkingDetectionShape& row = MakeRow();
    CPolygonShape* polygon = AddPolygon(row, "A1", 20);
    AddLine(row, 700, "B2", 21);
    AddLine(row, 1100, "C3", 22);
    // With lines present the polygon's id stands for the first space, not for the polygon itself.
    // The first line goes, and the merged space from 200 to 1100 keeps id 20 but takes that line's
    // name, B2.
    EXPECT_TRUE(row.DeleteSubShape(20));
    EXPECT_EQ(row.ParkPolygon(), polygon);
    ASSERT_EQ(row.ParkLines().size(), 1u);
    EXPECT_EQ(row.FindSubShape(21), nullptr);
    EXPECT_EQ(Config(row),
              "[{\"ID\":20,\"data\":[[200,1200],[200,400],[1100,400],[1100,1200]],\"name\":\"B2\"},"
              "{\"ID\":22,\"data\":[[1100,1200],[1100,400],[1600,400],[1600,1200]],\"name\":\"C3\"}]\n");
    // The last line by its own id, then the polygon: nothing is left.
    EXPECT_TRUE(row.DeleteSubShape(22));
    EXPECT_EQ(row.Arrangement(), 0);
    // Now that no line is left, the same id removes the polygon itself.
    EXPECT_TRUE(row.DeleteSubShape(20));
    EXPECT_EQ(row.ParkPolygon(), nullptr);
    EXPECT_TRUE(row.SpaceRecords().empty());
    EXPECT_EQ(Config(row), "");
    // An id the row does not own changes nothing.
    EXPECT_TRUE(row.DeleteSubShape(99));
    EXPECT_TRUE(row.SpaceRecords().empty());
}

// --- editing with the mouse ---

struct ParkCornerCase {
    const char* name;
    int toX, toY;
    // False where the corner has to stay at x 200 and the line must keep both its ends.
    bool moved;
};

class ParkCornerDragTest : public CParkingDetectionShapeTest, public ::testing::WithParamInterface<ParkCornerCase> {};

TEST_P(ParkCornerDragTest, CornersStayInsideTheShrunkOuterAreaAndCarryTheLineEnds) {
    const ParkCornerCase& c = GetParam();
    CParkingDetectionShape& row = MakeRow();
    CPolygonShape* polygon = AddPolygon(row);
    CLineShape* line = AddLine(row, 700, "B2", 21);
    // A press exactly on P1 takes hold of that corner. The stroke is level, so the top edge stays
    // at y 400 and only its length changes.
    Drag(200, 400, c.toX, c.toY);  // P1
    if (!c.moved) {
        EXPECT_FLOAT_EQ(polygon->Points()[1].x, 200);
        ExpectPoints(line->Points(), {{700, 400}, {700, 1200}});
        // The checks below hold only for a corner that moved.
        return;
    }
    // Worked for 150: the top end lay 900 of 1400 from P2, so it comes to 1600 - 0.643 * 1450,
    // about 667.9. The bottom end stays at 700, as its edge did not change.
    ExpectPoints(polygon->Points(), {{200, 1200}, {static_cast<float>(c.toX), 400}, {1600, 400}, {1600, 1200}});
    // The top end keeps its fraction of the way from P2: 1600 - 900 / 1400 * (1600 - 150).
    ExpectNear(line->Points(), {{1600 - 900.0f / 1400 * static_cast<float>(1600 - c.toX), 400}, {700, 1200}});
}

// The outer area begins at x 100 and is shrunk by two pixels, so 102 is the last place allowed and
// 101 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, ParkCornerDragTest,
                         ::testing::Values(ParkCornerCase{"Inside", 150, 400, true},
                                           ParkCornerCase{"OnTheInsetBorder", 102, 400, true},
                                           ParkCornerCase{"WithinTwoPixelsOfTheOuterArea", 101, 400, false},
                                           ParkCornerCase{"OutsideTheOuterArea", 50, 400, false}),
                         [](const ::testing::TestParamInfo<ParkCornerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CParkingDetectionShapeTest, ALineMovesBetweenItsNeighboursOnly) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row);
    CLineShape* first = AddLine(row, 700, "B2", 21);
    AddLine(row, 1100, "C3", 22);
    // A press between the ends takes the whole line. Both ends slide along their edges, so y stays
    // at 400 and 1200.
    Drag(700, 800, 800, 800);
    ExpectPoints(first->Points(), {{800, 400}, {800, 1200}});
    // Past the next line: refused.
    Drag(800, 800, 1200, 800);
    ExpectPoints(first->Points(), {{800, 400}, {800, 1200}});
    // Onto the polygon's corner P1: refused.
    Drag(800, 800, 200, 800);
    ExpectPoints(first->Points(), {{800, 400}, {800, 1200}});
}

TEST_F(CParkingDetectionShapeTest, MovingThePolygonCarriesTheLines) {
    CParkingDetectionShape& row = MakeRow();
    CPolygonShape* polygon = AddPolygon(row);
    CLineShape* line = AddLine(row, 700, "B2", 21);
    // Deselected first, so that the check after the stroke shows that moving the polygon selects
    // its line.
    line->Select(false);
    // The press must be inside the polygon and clear of the line at x 700, or it would take the
    // line.
    Drag(400, 800, 450, 820);
    ExpectPoints(polygon->Points(), {{250, 1220}, {250, 420}, {1650, 420}, {1650, 1220}});
    ExpectPoints(line->Points(), {{750, 420}, {750, 1220}});
    EXPECT_TRUE(line->IsSelected());
    // Down by 400 would push the bottom onto the inset border: only the x move is made.
    Drag(450, 820, 460, 1220);
    // The bottom at 1220 plus 400 would be 1620, beyond the outer area's 1500, so y is dropped
    // while the 10 to the right is kept.
    ExpectPoints(polygon->Points(), {{260, 1220}, {260, 420}, {1660, 420}, {1660, 1220}});
    ExpectPoints(line->Points(), {{760, 420}, {760, 1220}});
}

// --- drawing ---

TEST_F(CParkingDetectionShapeTest, HiddenSubShapesLeaveTheOuterAreaAndTheLabels) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row, "A1", 20);
    AddLine(row, 700, "B2", 21);
    // Hides the polygon and the line only. The frame and the labels are drawn by the row itself
    // and stay.
    EXPECT_TRUE(row.Show(false));
    const std::vector<DrawCall> calls = DrawOnce();
    EXPECT_EQ(Outlines(calls).size(), 1u);
    EXPECT_TRUE(Only(calls, "DrawLine").empty());
    const std::vector<DrawCall> labels = Only(calls, "DrawTextAt");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "A1");
    // The middle of the first space, (200 + 700) / 2. The second label stands at (700 + 1600) / 2
    // = 1150.
    EXPECT_FLOAT_EQ(labels[0].from.x, 450);
    EXPECT_FLOAT_EQ(labels[0].from.y, 800);
    EXPECT_EQ(labels[1].text, "B2");
    EXPECT_FLOAT_EQ(labels[1].from.x, 1150);
    EXPECT_FLOAT_EQ(labels[1].color.red, 255);
    // A label's alpha is 1.0 here, unlike the 255 by which Outlines knows the frame.
    EXPECT_FLOAT_EQ(labels[1].color.alpha, 1.0f);
    // Shown again, the sub-shapes draw themselves.
    row.Show(true);
    EXPECT_FALSE(Only(DrawOnce(), "DrawLine").empty());
}

TEST_F(CParkingDetectionShapeTest, OneSpaceIsLabelledAtItsDiagonalsCrossing) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row, "A1", 20);
    const std::vector<DrawCall> labels = Only(DrawOnce(), "DrawTextAt");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "A1");
    EXPECT_FLOAT_EQ(labels[0].from.x, 900);
    EXPECT_FLOAT_EQ(labels[0].from.y, 800);
}

// Holds a drag inside the line's hook on one thread and draws on another. Drawing must finish
// while the hook is still waiting, so the row may not wait for the line's mutex when it draws.
TEST_F(CParkingDetectionShapeTest, DrawingGoesOnWhileALineDragHoldsTheLinesMutex) {
    CParkingDetectionShape& row = MakeRow();
    AddPolygon(row, "A1", 20);
    CLineShape* line = AddLine(row, 700, "B2", 21);
    std::mutex gate;
    std::condition_variable changed;
    // Both flags are read and written under the gate: the drag sets the first, the test the
    // second.
    bool inside = false;
    bool release = false;
    struct Blocker {
        std::mutex* gate;
        std::condition_variable* changed;
        bool* inside;
        bool* release;
        // Called by the line's end drag under the line's own mutex, after the row's hook.
        bool Hold(const PointList&, Rulepen::CRulepen*, bool) {
            std::unique_lock<std::mutex> lock(*gate);
            *inside = true;
            changed->notify_all();
            // Waits on the flag and not on the signal alone, because a condition variable may wake
            // without cause. The wait lets go of the gate but not of the line's mutex.
            changed->wait(lock, [this] { return *release; });
            return true;
        }
    } blocker{&gate, &changed, &inside, &release};
    // Set only after the line has been added and fitted, so that just the drag below runs into it.
    line->PointsChangedHook = Rulepen::CMultiPointShape::PointsCheck(&blocker, &Blocker::Hold);
    // On a thread of its own, since the move does not return until Hold does. The press at (700,
    // 400) takes the line's top end.
    std::thread drag([this] {
        display_.Send(kNode, kPress, 700, 400);
        display_.Send(kNode, kMove, 750, 400);
    });
    {
        std::unique_lock<std::mutex> lock(gate);
        // Without this wait the drawing could run before the drag is in the hook and would prove
        // nothing.
        changed.wait(lock, [&] { return inside; });
    }
    // The async policy forces a thread of its own; a deferred call would not start until get() and
    // could never be ready in time.
    auto draw = std::async(std::launch::async, [this] { return DrawOnce(); });
    // The limit turns a deadlock into a failed check. The result is only noted here, as the drag
    // must be let go first.
    const bool finished = draw.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    changed.notify_all();
    // Joined before the fatal check: leaving the test with a joinable thread would end the
    // program.
    drag.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(Only(draw.get(), "DrawTextAt").size(), 2u);
    // Sent after the drag thread is done, so the stroke ends in order. Only the grabbed end has
    // moved to 750.
    display_.Send(kNode, kRelease, 750, 400);
    ExpectNear(line->Points(), {{750, 400}, {700, 1200}});
}

}  // namespace
