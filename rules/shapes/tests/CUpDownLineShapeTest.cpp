// The up/down line set in a 960 x 540 window: the band each line shades, lines kept in their order
// at least 10 pixels apart, adds that name no side, deletes, and lines changed while the player
// draws (run under ThreadSanitizer for the races).
#include "rules/shapes/CUpDownLineShape.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::CRulepen;
using Rulepen::CUpDownLineShape;
using Rulepen::PointList;
using RulepenTesting::DrawCall;

// The window size every case assumes. A band runs to these edges, and the page's grid values are
// scaled by them, so changing one moves the expected corners.
constexpr int kWidth = 960;
constexpr int kHeight = 540;

// The grid value that loads as the given window pixel.
int Grid(int pixel, int size) {
    // Adding half the size before the integer division rounds to the nearest grid step instead of
    // down: pixel 200 of 540 is 3033.7 steps and gives 3034, where plain division would give 3033.
    // This holds for pixels of 0 or more.
    return (pixel * 8191 + size / 2) / size;
}

// {"LineShape": [[x0, y], [x1, y]]} of a level line in window pixels.
std::string LevelLine(int x0, int x1, int y) {
    // x is scaled by the width and y by the height, so LevelLine(100, 500, 200) gives
    // [[853,3034],[4266,3034]]. Both ends share one y value and therefore load at the same height.
    return "{\"LineShape\":[[" + std::to_string(Grid(x0, kWidth)) + "," + std::to_string(Grid(y, kHeight)) + "],[" +
           std::to_string(Grid(x1, kWidth)) + "," + std::to_string(Grid(y, kHeight)) + "]]}";
}

class CUpDownLineShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    CUpDownLineShape& MakeSet() { return Make<CUpDownLineShape>("UpDownLine", "UpDownLine", ""); }
    // Each line spans x 100 to 500, which lets the tests grab it at x 300, well away from both
    // ends. The side is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
    CRulepen* AddLine(CUpDownLineShape& set, int y, const char* side, int id) {
        const std::string param = std::string("{\"UpDownStyle\":\"") + side + "\"}";
        return set.AddSubShape("LineShape", LevelLine(100, 500, y).c_str(), param.c_str(), id);
    }
    // Each call draws afresh and keeps only the filled rectangles, in drawing order. The tests
    // rely on that order following the set's list: bands[1] belongs to the second line.
    std::vector<DrawCall> Bands() { return Only(DrawOnce(), "FillRectangle"); }
};

// One side text with the two corners its band must be filled between: corner is compared with the
// draw call's from, opposite with its to.
struct BandCase {
    const char* name;
    const char* side;
    Panekit::wpPoint corner;
    Panekit::wpPoint opposite;
};

class BandTest : public CUpDownLineShapeTest, public ::testing::WithParamInterface<BandCase> {};

// The colour travels in the line's own param but ends up on the band. The R, G and B values arrive
// unchanged, while A is scaled to 0..1: 51 / 255 = 0.2.
TEST_P(BandTest, ShadesFromTheFirstPointToItsEdgeInTheSetsColour) {
    const BandCase& c = GetParam();
    CUpDownLineShape& set = MakeSet();
    const std::string param = std::string("{\"UpDownStyle\":\"") + c.side +
                              "\",\"ShapeColor\":[{\"ColorName\":\"SelColor\",\"R\":10,\"G\":20,\"B\":30,\"A\":51}]}";
    // The first point decides the height even when the line slopes.
    const std::string data = "{\"LineShape\":[[" + std::to_string(Grid(100, kWidth)) + "," +
                             std::to_string(Grid(200, kHeight)) + "],[" + std::to_string(Grid(500, kWidth)) + "," +
                             std::to_string(Grid(300, kHeight)) + "]]}";
    // The line slopes from (100, 200) to (500, 300). A band taken from the second point or from
    // the middle would end at 300 or 250 and fail the corner checks, which want 200.
    CRulepen* line = set.AddSubShape("LineShape", data.c_str(), param.c_str(), 11);
    ASSERT_NE(line, nullptr);
    const std::vector<DrawCall> bands = Bands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0].from.x, c.corner.x);
    EXPECT_FLOAT_EQ(bands[0].from.y, c.corner.y);
    EXPECT_FLOAT_EQ(bands[0].to.x, c.opposite.x);
    EXPECT_FLOAT_EQ(bands[0].to.y, c.opposite.y);
    EXPECT_FLOAT_EQ(bands[0].color.red, 10);
    EXPECT_FLOAT_EQ(bands[0].color.green, 20);
    EXPECT_FLOAT_EQ(bands[0].color.blue, 30);
    EXPECT_FLOAT_EQ(bands[0].color.alpha, 0.2f);
    // The line keeps its own colour and draws itself.
    EXPECT_FLOAT_EQ(line->DrawState().selColor.red, 255);
    EXPECT_FALSE(Only(DrawOnce(), "DrawLine").empty());
}

// Bands cover the full width of 960 although the line spans only 100 to 500. The match on "Up" is
// exact: lower-case "up" shades below the line, just as "Down" does.
INSTANTIATE_TEST_SUITE_P(Cases, BandTest,
                         ::testing::Values(BandCase{"Up", "Up", {0, 0}, {960, 200}},
                                           BandCase{"Down", "Down", {0, 200}, {960, 540}},
                                           BandCase{"AnyOtherTextShadesBelow", "up", {0, 200}, {960, 540}}),
                         [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// The colour is shared by the whole set, so the param of the second line recolours the band of the
// first, even before the second line has any points.
TEST_F(CUpDownLineShapeTest, TheLastStyleGivenColoursEveryBandAndALineWithoutPointsShadesNothing) {
    CUpDownLineShape& set = MakeSet();
    AddLine(set, 100, "Up", 1);
    CRulepen* drawn = set.AddSubShape(
        "LineShape", "", R"({"UpDownStyle":"Down","ShapeColor":[{"ColorName":"SelColor","R":0,"G":200,"B":0}]})", 2);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->EditState(), 1);
    std::vector<DrawCall> bands = Bands();
    // Only the first line is shaded: the second was added with empty data and still waits in edit
    // state 1 for its clicks. Its colour left out A, which counts as fully opaque.
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0].color.green, 200);
    EXPECT_FLOAT_EQ(bands[0].color.alpha, 1.0f);
    // Drawn by two clicks, the second line shades below its first point.
    Click(200, 300);
    Click(600, 320);
    ASSERT_EQ(drawn->EditState(), 9);
    bands = Bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_FLOAT_EQ(bands[1].from.y, 300);
    EXPECT_FLOAT_EQ(bands[1].to.y, 540);
}

// The heights of two lines, a drag of the lower one by (dx, dy), and whether that drag is
// accepted.
struct MoveCase {
    const char* name;
    int upperY;
    int lowerY;
    int dx;
    int dy;
    bool moves;
};

class LineMoveTest : public CUpDownLineShapeTest, public ::testing::WithParamInterface<MoveCase> {};

// A refused drag leaves the lower line exactly where it was; it is not moved as far as the limit.
// The upper line must stay put either way, so a line never pushes its neighbour.
TEST_P(LineMoveTest, KeepsTheOrderAndTenPixels) {
    const MoveCase& c = GetParam();
    CUpDownLineShape& set = MakeSet();
    CRulepen* upper = AddLine(set, c.upperY, "Up", 1);
    CRulepen* lower = AddLine(set, c.lowerY, "Down", 2);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    // The press lands on the middle of the line, so an accepted drag carries both ends and keeps
    // the length of 400.
    Drag(300, c.lowerY, 300 + c.dx, c.lowerY + c.dy);
    const int x0 = c.moves ? 100 + c.dx : 100;
    const int y = c.moves ? c.lowerY + c.dy : c.lowerY;
    ExpectPoints(lower->Points(), {{static_cast<float>(x0), static_cast<float>(y)},
                                   {static_cast<float>(x0 + 400), static_cast<float>(y)}});
    ExpectPoints(upper->Points(), {{100, static_cast<float>(c.upperY)}, {500, static_cast<float>(c.upperY)}});
}

// The gap is judged where the line would land: 130 - 20 = 110 is exactly 10 below 100 and passes,
// 130 - 25 = 105 is not enough. Lines already 5 apart refuse even a sideways drag, since the gap
// after it would still be 5.
INSTANTIATE_TEST_SUITE_P(Cases, LineMoveTest,
                         ::testing::Values(MoveCase{"UpBy15Of30", 100, 130, 0, -15, true},
                                           MoveCase{"UpBy25Of30", 100, 130, 0, -25, false},
                                           MoveCase{"UpTo10Apart", 100, 130, 0, -20, true},
                                           MoveCase{"AboveTheUpper", 100, 130, 0, -50, false},
                                           MoveCase{"LevelWithTheUpper", 100, 130, 0, -30, false},
                                           MoveCase{"DownAwayFromIt", 100, 130, 0, 40, true},
                                           MoveCase{"SidewaysOnly", 100, 130, 40, 0, true},
                                           MoveCase{"SidewaysWhenAlreadyTooClose", 100, 105, 40, 0, false}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(CUpDownLineShapeTest, TheUpperLineCannotPassTheLowerEither) {
    CUpDownLineShape& set = MakeSet();
    CRulepen* upper = AddLine(set, 100, "Up", 1);
    AddLine(set, 130, "Down", 2);
    AddLine(set, 400, "Down", 3);
    // At 200 the line would be 70 from the second line and 200 from the third, so distance alone
    // would allow it. It is refused because it would pass the line at 130. The next drag, up to
    // 80, widens the gap and goes through.
    Drag(300, 100, 300, 200);
    ExpectPoints(upper->Points(), {{100, 100}, {500, 100}});
    Drag(300, 100, 300, 80);
    ExpectPoints(upper->Points(), {{100, 80}, {500, 80}});
}

TEST_F(CUpDownLineShapeTest, APressOnALineMakesItTheActiveChildAndUnselectsTheOthers) {
    CUpDownLineShape& set = MakeSet();
    CRulepen* upper = AddLine(set, 100, "Up", 1);
    CRulepen* lower = AddLine(set, 300, "Down", 2);
    WinEventArgs event{};
    // The event is handed straight to the set rather than sent through the window, so that the
    // return value, bid and rank can be checked. It must therefore carry the window rectangle
    // itself.
    event.kind = kPress;
    event.windowRect = wpRect{0, 0, kWidth, kHeight};
    event.x = 300;
    event.y = 300;
    int bid = 0;
    int rank = 0;
    EXPECT_TRUE(set.AcceptLButtonDown(0, &event, &bid, &rank));
    EXPECT_EQ(set.ActiveChild(), lower);
    EXPECT_EQ(bid, 4);
    EXPECT_EQ(rank, 5);
    EXPECT_FALSE(upper->IsSelected());
    // Height 200 lies midway between the lines at 100 and 300 and hits neither: the press is not
    // accepted, and the child made active by the earlier press is dropped.
    event.y = 200;
    EXPECT_FALSE(set.AcceptLButtonDown(0, &event, &bid, &rank));
    EXPECT_EQ(set.ActiveChild(), nullptr);
    EXPECT_EQ(bid, 5);
    // The press at 300 that was accepted above is now turned down, so only the disabled state can
    // account for the result.
    set.Enable(false);
    event.y = 300;
    EXPECT_FALSE(set.AcceptLButtonDown(0, &event, &bid, &rank));
}

TEST_F(CUpDownLineShapeTest, DeletingALineClosesTheGapAndAnUnknownIDChangesNothing) {
    CUpDownLineShape& set = MakeSet();
    AddLine(set, 100, "Up", 1);
    CRulepen* middle = AddLine(set, 200, "Down", 2);
    CRulepen* last = AddLine(set, 300, "Down", 3);
    EXPECT_EQ(set.FindSubShape(2), middle);
    // Deleting an unknown ID also answers true, so the result does not tell whether a line went;
    // the size of the list does.
    EXPECT_TRUE(set.DeleteSubShape(99));
    EXPECT_EQ(set.Lines().size(), 3u);
    EXPECT_TRUE(set.DeleteSubShape(2));
    RunPosted();
    ASSERT_EQ(set.Lines().size(), 2u);
    // The last line moves from index 2 to 1, so an index into Lines() must not be kept across a
    // delete.
    EXPECT_EQ(set.Lines()[1].line, last);
    EXPECT_EQ(set.FindSubShape(2), nullptr);
    const std::vector<DrawCall> bands = Bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_FLOAT_EQ(bands[1].from.y, 300);
}

// The page's view: the set made by type name, lines added by the page, the empty answer for a
// param without a side.
class UpDownPageTest : public RulepenTesting::LineShapeHost {
  protected:
    // The steps build on each other: the main shape is created with the container ID answered by
    // the first call, and AddSub later needs both IDs. Empty data and param give a set without
    // lines.
    void SetUp() override {
        LineShapeHost::SetUp();
        players_.active[kNode] = kPlayer;
        container_ = Call("CreateVideoAnalyseContainer", Json::Value(Json::objectValue)).asString();
        Json::Value params;
        params["containerID"] = container_;
        params["eventName"] = "UpDownRule";
        params["shapeType"] = "UpDownLine";
        params["markedName"] = "UpDownLine";
        params["data"] = "";
        params["param"] = "";
        set_ = Call("CreateMainVideoAnalyseShape", params).asString();
    }
    // Returns the raw answer, so a test can tell the empty string of a refused add from a real
    // shape ID.
    Json::Value AddSub(const char* markedName, const std::string& data, const char* param) {
        Json::Value params;
        params["containerID"] = container_;
        params["mainShapeID"] = set_;
        params["markedName"] = markedName;
        params["data"] = data;
        params["param"] = param;
        return Call("AddSubVideoAnalyseShape", params);
    }
    std::string container_;
    std::string set_;
};

TEST_F(UpDownPageTest, AnAddWithoutASideAnswersEmptyAndMakesNoLine) {
    ASSERT_FALSE(set_.empty());
    // Counted after the set exists, so its own handlers and connections are part of the baseline.
    // A refused add must leave both counts unchanged, which shows that no half-made line stays
    // attached.
    const size_t handlers = display_.table.HandlersOf(kNode).size();
    const size_t connections = players_.Connections(kPlayer);
    // No text, no key, no JSON, the wrong key, and an array that merely contains the key's name:
    // each lacks a readable side.
    for (const char* param : {"", "{}", "not json", R"({"Style":"Up"})", R"(["UpDownStyle"])"}) {
        EXPECT_EQ(AddSub("LineShape", LevelLine(100, 500, 200), param), Json::Value("")) << param;
    }
    // Here the side is valid and the type name is unknown, which gets the same empty answer.
    EXPECT_EQ(AddSub("NoSuchShape", LevelLine(100, 500, 200), R"({"UpDownStyle":"Up"})"), Json::Value(""));
    EXPECT_EQ(display_.table.HandlersOf(kNode).size(), handlers);
    EXPECT_EQ(players_.Connections(kPlayer), connections);
    EXPECT_TRUE(Only(DrawOnce(), "FillRectangle").empty());

    const Json::Value id = AddSub("LineShape", LevelLine(100, 500, 200), R"({"UpDownStyle":"Up"})");
    ASSERT_TRUE(id.isString());
    EXPECT_FALSE(id.asString().empty());
    EXPECT_EQ(Only(DrawOnce(), "FillRectangle").size(), 1u);
    Json::Value remove;
    remove["shapeID"] = id;
    EXPECT_EQ(Call("DeleteVideoAnalyseShape", remove), Json::Value(true));
    // Work posted by the delete has to run before the handler count is compared with the baseline.
    RunPosted();
    EXPECT_TRUE(Only(DrawOnce(), "FillRectangle").empty());
    EXPECT_EQ(display_.table.HandlersOf(kNode).size(), handlers);
}

// The player draws all the time on its own thread while the component thread adds lines, drags
// them and deletes them: the bands read the list under the set's lock and the lines' heights from
// their published points. Run under ThreadSanitizer.
TEST_F(CUpDownLineShapeTest, LinesAddedDraggedAndDeletedWhileThePlayerDraws) {
    CUpDownLineShape& set = MakeSet();
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread drawer([&] {
        while (!stop.load()) {
            players_.Draw(kPlayer, kNode);
            passes.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round) {
        const int id = 100 + round;
        CRulepen* line = AddLine(set, 150, round % 2 == 0 ? "Up" : "Down", id);
        ASSERT_NE(line, nullptr);
        CRulepen* other = AddLine(set, 300, "Down", id + 1000);
        Drag(300, 150, 300, 170);
        Drag(300, 300, 320, 250);
        set.DeleteSubShape(id);
        // Rounds 0, 3, up to 39 delete both lines, 14 in all. The other 26 keep their second line,
        // so the list grows while the player draws it.
        if (round % 3 == 0) {
            set.DeleteSubShape(id + 1000);
        } else {
            EXPECT_EQ(set.FindSubShape(id + 1000), other);
        }
        // A deletion that had to wait for a running draw is posted; running it each round puts the
        // release of lines in between the draws too.
        RunPosted();
    }
    // At least a few passes ran over the changing lines.
    const int seen = passes.load();
    // The rounds may end before the drawing thread has got far. The first pass counted here may
    // have begun earlier, but the following two start after the last edit.
    while (passes.load() < seen + 3) {
        std::this_thread::yield();
    }
    stop.store(true);
    // Joining first leaves this thread as the only one drawing, so after Clear the record holds
    // exactly one pass and the bands can be counted against the lines: one for each.
    drawer.join();
    RunPosted();
    render_.Clear();
    players_.Draw(kPlayer, kNode);
    EXPECT_EQ(Only(render_.Calls(), "FillRectangle").size(), set.Lines().size());
}

}  // namespace
