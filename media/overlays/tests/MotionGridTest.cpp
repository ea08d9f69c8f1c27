// Motion-detection grids on a live video window: the cells of an area, the configuration text in and
// out, mouse editing of the current area, the device's motion record, drawing, and the page control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media/overlays/CGridArea.h"
#include "media/overlays/CMultiSuperGridCtrl.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using Avcore::CGridArea;
using OverlayTesting::OverlayHost;

constexpr platform::ColorRef kGridLine = platform::rgb(200, 200, 200);
constexpr platform::ColorRef kRed = platform::rgb(255, 0, 0);

// "1@255-0:0:...:0:4194303 ": area 1 in red, all 22 cells of row 17 of 18 marked.
std::string LastRowMarked() {
    std::string text = "1@255-";
    for (int row = 0; row < 17; ++row) {
        text += "0:";
    }
    // 4194303 is 2^22 - 1, one bit for each of the 22 columns. The blank after it ends the item
    // and must stay, as the tests compare the reported text with this string exactly.
    return text + "4194303 ";
}

// Cells are numbered row by row and from the right within a row, so index = row * 3 + column. A
// width of 100 over 3 columns gives edges at 33 and 66, and column 0, at the right, takes what is
// left: 34 pixels.
TEST(CGridAreaTest, BuildLeavesTheRemainderToColumnZero) {
    CGridArea grid;
    ASSERT_TRUE(grid.Build(wpRect{0, 0, 100, 90}, 3, 3));
    EXPECT_FALSE(grid.Build(wpRect{0, 0, 100, 90}, 3, 3)) << "same sizes: nothing changes";
    CGridArea::Cell cell;
    ASSERT_TRUE(grid.GetCell(0, cell));  // row 0, column 0: the rightmost
    EXPECT_EQ(cell.left, 66);
    EXPECT_EQ(cell.right, 100);
    ASSERT_TRUE(grid.GetCell(2, cell));  // row 0, column 2: the leftmost
    EXPECT_EQ(cell.left, 0);
    EXPECT_EQ(cell.right, 33);
    // Index 8 is row 2, column 2. The height of 90 divides evenly, so the row runs from 2 * 30 =
    // 60 to 90.
    ASSERT_TRUE(grid.GetCell(8, cell));
    EXPECT_EQ(cell.top, 60);
    EXPECT_EQ(cell.bottom, 90);
    EXPECT_FALSE(grid.GetCell(9, cell));
}

TEST(CGridAreaTest, RelayoutKeepsTheCellsOverANewSize) {
    CGridArea grid;
    ASSERT_TRUE(grid.Build(wpRect{0, 0, 100, 90}, 3, 3));
    // Bit c of a row mask stands for column c, so 0b101 marks columns 0 and 2 of row 1 and leaves
    // column 1 unmarked.
    grid.SelectByMask(1, 0b101);
    ASSERT_TRUE(grid.Relayout(wpRect{0, 0, 200, 180}));
    CGridArea::Cell cell;
    ASSERT_TRUE(grid.GetCell(3, cell));  // row 1, column 0
    // The edge is 200 * 2 / 3 rounded down, 133, and not twice a rounded width of 66, which would
    // give 132.
    EXPECT_EQ(cell.left, 133);
    EXPECT_EQ(cell.right, 200);
    EXPECT_EQ(cell.top, 60);
    EXPECT_TRUE(cell.selected);
    EXPECT_EQ(grid.RowMask(1), 0b101);
    // A rectangle without a width cannot hold the columns and is refused.
    EXPECT_FALSE(grid.Relayout(wpRect{0, 0, 0, 10}));
}

class MotionGridTest : public OverlayHost {
  protected:
    MotionGridTest() {
        control_ = new Avcore::CMultiSuperGridCtrl(&context_);
        RegisterObject(control_);
        StartUp();
    }

    // The helpers go through the page's methods by name, as a page would, so they cover the
    // parameter names as well as the control behind them.
    bool SetGridNum(int row, int col) {
        Json::Value params;
        params["row"] = row;
        params["col"] = col;
        return Call("SetGridNum", params).asBool();
    }
    bool Load(const std::string& text) {
        Json::Value params;
        params["filledData"] = text;
        return Call("CreateFilledGridAreas", params).asBool();
    }
    bool Switch(int id) {
        Json::Value params;
        params["areaID"] = id;
        return Call("SwitchGridArea", params).asBool();
    }
    // Dereferences the pointer without a check, so it may be used only after a set-up call from
    // the page has made the operator for the selected window.
    Avcore::CMultiSuperGridSel& Operator() { return *control_->SelectedOperator(); }
    // The text of the latest report, or an empty string when none was sent. A test that needs to
    // know that nothing was sent asks Forwarded itself.
    std::string LastConfig() {
        std::vector<Json::Value> configs = Forwarded("MotionDetectConfig");
        return configs.empty() ? "" : configs.back()["info"].asString();
    }
    // The centre of a cell of a grid of 40-pixel cells with `columns` columns (column 0 on the right).
    static std::pair<int, int> CellCentre(int row, int column, int columns) {
        // Row 1, column 3 of 8 columns gives x = (8 - 3 - 1) * 40 + 20 = 180 and y = 1 * 40 + 20 =
        // 60.
        return {(columns - column - 1) * 40 + 20, row * 40 + 20};
    }
    // Looks at the first area only, so it suits tests that load a single area.
    bool Selected(int row, int column) {
        return (Operator().Areas().front().grid.RowMask(row) >> column) & 1;
    }
    // The device's record: a 4-byte head, then 18 rows of 22 bits, least significant bit first; bit i
    // of a row stands for column 21 - i.
    static std::vector<char> MotionRecord(const std::vector<std::pair<int, int>>& cells, size_t length = 54) {
        std::vector<char> record(length, 0);
        for (auto [row, column] : cells) {
            // For row 17, column 10 the bit is 22 * 17 + 11 = 385, which is bit 1 of byte 4 + 48 =
            // 52. Rows follow each other without padding, so a row may start in the middle of a
            // byte.
            const int bit = 22 * row + (21 - column);
            record[4 + bit / 8] = static_cast<char>(record[4 + bit / 8] | (1 << (bit % 8)));
        }
        return record;
    }
    bool FeedMotion(std::vector<char> record) {
        bool taken = false;
        for (auto& [player, handler] : fakes_.dataHandlers) {
            // The call stands to the left of the ||, so each handler gets the record even when an
            // earlier one has already taken it.
            taken = handler(player, record.data(), 9, static_cast<long>(record.size()), 0, nullptr) || taken;
        }
        return taken;
    }

    Avcore::CMultiSuperGridCtrl* control_ = nullptr;
};

TEST_F(MotionGridTest, TheConfigurationTextSurvivesALoadAndAReport) {
    ASSERT_TRUE(SetGridNum(18, 22));
    ASSERT_TRUE(Load(LastRowMarked()));
    EXPECT_EQ(Operator().ConfigText(), LastRowMarked());
    Json::Value reset;
    reset["areaID"] = 99;  // unknown: changes nothing, still reports
    EXPECT_TRUE(Call("ResetGridArea", reset).asBool());
    EXPECT_EQ(LastConfig(), LastRowMarked());
    const std::vector<CGridArea::Cell>& cells = Operator().Areas().front().grid.Cells();
    for (const CGridArea::Cell& cell : cells) {
        EXPECT_EQ(cell.selected, cell.row == 17) << "cell " << cell.index;
        // In the configuration text 255 has red in its low byte, so the first channel is full and
        // the third is empty. These channels run up to 255, while the fourth, the opacity, is a
        // fraction.
        EXPECT_EQ(cell.colour[0], 255);
        EXPECT_EQ(cell.colour[2], 0);
        EXPECT_FLOAT_EQ(cell.colour[3], 0.4f);
    }
}

TEST_F(MotionGridTest, ItemsWithoutTheirPartsAreSkipped) {
    ASSERT_TRUE(SetGridNum(2, 3));
    // "bare" has neither separator, "7-3" has no colour part and "8@1@2-1" has one part too many.
    // The load still succeeds with the two complete items, which keep their order.
    ASSERT_TRUE(Load("5@65280-1:6 bare 7-3 8@1@2-1 9@16711680-0:2 "));
    ASSERT_EQ(Operator().Areas().size(), 2u);
    EXPECT_EQ(Operator().ConfigText(), "5@65280-1:6 9@16711680-0:2 ");
}

TEST_F(MotionGridTest, TheMouseEditsTheCurrentAreaAndReportsOnRelease) {
    ASSERT_TRUE(SetGridNum(6, 8));
    ASSERT_TRUE(Load("3@255-0:0:0:0:0:0 "));
    EXPECT_FALSE(Press(10, 10)) << "no current area yet";
    ASSERT_TRUE(Switch(3));
    auto [x0, y0] = CellCentre(1, 3, 8);
    auto [x1, y1] = CellCentre(2, 5, 8);
    Press(x0, y0);
    EXPECT_TRUE(Selected(1, 3));
    // The drag marks the whole rectangle between the anchor (1, 3) and the cell under the mouse
    // (2, 5): two rows of three columns.
    Move(x1, y1);
    for (int row = 1; row <= 2; ++row) {
        for (int column = 3; column <= 5; ++column) {
            EXPECT_TRUE(Selected(row, column)) << row << "," << column;
        }
    }
    Move(x0, y0);  // back onto the anchor: the others keep their state
    EXPECT_TRUE(Selected(2, 5));
    // Marking alone sends nothing to the page; the report waits for the button to be released.
    EXPECT_TRUE(Forwarded("MotionDetectConfig").empty());
    Release(x0, y0);
    // Columns 3 to 5 are the bits 8 + 16 + 32 = 56, once for row 1 and once for row 2.
    EXPECT_EQ(LastConfig(), "3@255-0:56:56:0:0:0 ");
    EXPECT_EQ(fakes_.viewFlags.back().second, 0);
}

TEST_F(MotionGridTest, ADoubleClickTakenElsewhereTogglesTheAnchorBack) {
    ASSERT_TRUE(SetGridNum(6, 8));
    ASSERT_TRUE(Load("3@255-0:0:0:0:0:0 "));
    ASSERT_TRUE(Switch(3));
    auto [x, y] = CellCentre(0, 0, 8);
    Press(x, y);
    Release(x, y);
    ASSERT_TRUE(Selected(0, 0));
    // A second handler on the same window that claims the double click, so that the event goes to
    // it and not to the grid.
    struct DoubleClickTaker : Foundation::IWinEventHandler {
        bool AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int*) override {
            *primary = 9;
            return true;
        }
        int OnLButtonDblClk(WinEventArgs*, int) override { return 1; }
    } taker;
    fakes_.handlers.Add(fakes_.selectedWindow, &taker);
    Mouse(7, x, y);
    EXPECT_FALSE(Selected(0, 0));
    // The handler is a local of this test, so its address has to leave the list before it goes out
    // of scope.
    fakes_.handlers.Remove(fakes_.selectedWindow, &taker);
}

TEST_F(MotionGridTest, TheRightButtonClearsTheAreaAtOnce) {
    ASSERT_TRUE(SetGridNum(2, 2));
    ASSERT_TRUE(Load("1@255-3:3 "));
    ASSERT_TRUE(Switch(1));
    RightPress(5, 5);
    // The report is there without a release of the button, unlike after marking with the left one.
    EXPECT_EQ(LastConfig(), "1@255-0:0 ");
}

TEST_F(MotionGridTest, TheDeviceRecordSetsTheLiveMasks) {
    ASSERT_TRUE(SetGridNum(18, 22));
    ASSERT_EQ(fakes_.dataHandlers.size(), 1u);
    EXPECT_TRUE(FeedMotion(MotionRecord({{0, 0}, {0, 21}, {17, 10}})));
    std::vector<int64_t> masks = Operator().LiveRowMasks();
    ASSERT_EQ(masks.size(), 18u);
    // The device's bit i is column 21 - i, while a mask's bit c is column c. Columns 0 and 21 swap
    // places and look the same either way, so this row alone would not show a missing reversal.
    EXPECT_EQ(masks[0], (int64_t{1} << 21) | 1);
    // Column 10 is bit 11 in the device's row and bit 10 in the mask, so this is the check that
    // tells the two orders apart.
    EXPECT_EQ(masks[17], int64_t{1} << 10);
    for (int row = 1; row < 17; ++row) {
        EXPECT_EQ(masks[static_cast<size_t>(row)], 0);
    }
    EXPECT_FALSE(FeedMotion(MotionRecord({{3, 3}}, 50))) << "a record of length 50 is not the motion record";
    EXPECT_EQ(Operator().LiveRowMasks()[3], 0);
}

TEST_F(MotionGridTest, GridsTheSnapshotOrTheMasksCannotHoldAreRefused) {
    Json::Value params;
    params["row"] = 0;
    params["col"] = 5;
    EXPECT_FALSE(Call("SetNumberOfGrid", params).asBool());
    ASSERT_NE(control_->SelectedOperator(), nullptr) << "the operator is made all the same";
    EXPECT_FALSE(Operator().IsAttached());
    EXPECT_EQ(fakes_.statusHandlers.size(), 1u);
    EXPECT_FALSE(Operator().SetGrid(0, 5));
    // A row's mask is an int64_t with one bit for each column, which is where the limit of 64
    // comes from.
    EXPECT_FALSE(Operator().SetGrid(2, 65)) << "more than 64 columns";
    // 65 * 64 is 4160 cells. The 64 x 64 grid below has exactly 4096 and is accepted, so the limit
    // itself is allowed.
    EXPECT_FALSE(Operator().SetGrid(65, 64)) << "more than 4096 cells";
    EXPECT_TRUE(Operator().SetGrid(64, 64));
    EXPECT_TRUE(Operator().IsAttached());
}

TEST_F(MotionGridTest, PageControlAnswers) {
    EXPECT_FALSE(Load("1@255-1 ")) << "no set-up yet";
    Json::Value mode;
    mode["mode"] = 5;
    // Before the first set-up the method does not exist for the page, so the answer is no boolean
    // at all, rather than false.
    EXPECT_FALSE(Call("DelSelReg", mode).isBool()) << "registered by the first set-up";
    ASSERT_TRUE(SetGridNum(2, 2));
    EXPECT_TRUE(Call("DelSelReg", mode).asBool());
    mode["mode"] = -2;
    EXPECT_TRUE(Call("DelSelReg", mode).asBool());
    EXPECT_TRUE(SetGridNum(0, 3)) << "row 0 detaches every operator";
    EXPECT_FALSE(Operator().IsAttached());
    // Detaching also takes the draw handler and the mouse handler away from the window, while the
    // operator itself stays reachable.
    EXPECT_TRUE(fakes_.draws.empty());
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
    fakes_.activePlayers.clear();  // a window without a player still gets an operator, under 0
    ASSERT_TRUE(SetGridNum(2, 2));
    EXPECT_TRUE(Operator().IsAttached());
}

TEST_F(MotionGridTest, AClosedPlayerDetachesItsOperator) {
    ASSERT_TRUE(SetGridNum(2, 2));
    fakes_.statusHandlers.at(0).second(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                                       Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_FALSE(Operator().IsAttached());
}

TEST_F(MotionGridTest, TheGridIsDrawnWithMarkedCellsHatchedAndMotionFramed) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "the window library stand-in is not built";
    }
    ASSERT_TRUE(SetGridNum(6, 8));
    EXPECT_EQ(DrawFrame(), 0) << "nothing before the first areas";
    // 128 is bit 7, which stands for column 7.
    ASSERT_TRUE(Load("1@255-0:0:0:0:0:128 "));  // row 5, column 7: the bottom-left cell (0..40, 200..240)
    ASSERT_EQ(DrawFrame(), 1);
    // x = 80 is the edge between two cells of 40 pixels, and y = 100 is the middle of row 2
    // (80..120), so no horizontal line can be mistaken for it.
    EXPECT_EQ(Pixel(80, 100), kGridLine) << "a vertical line";
    EXPECT_EQ(Pixel(100, 40), kGridLine) << "a horizontal line";
    EXPECT_EQ(Pixel(100, 100), platform::rgb(0, 0, 0)) << "inside a cell";
    // The hatching leaves gaps, so the red pixels of the cell are counted instead of one fixed
    // pixel being tested.
    int red = 0;
    for (int y = 200; y < 240; ++y) {
        for (int x = 0; x < 40; ++x) {
            red += Pixel(x, y) == kRed ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20) << "the marked cell is hatched";
    ASSERT_TRUE(Operator().SetGrid(18, 22));
    ASSERT_TRUE(Load("1@255-0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0 "));
    FeedMotion(MotionRecord({{0, 21}}));  // row 0, column 21: the top-left cell
    ASSERT_EQ(DrawFrame(), 1);
    // With 22 columns and 18 rows a cell is about 14 x 13 pixels, so (1, 7) lies on the left side
    // of the frame, halfway down the cell.
    EXPECT_EQ(Pixel(1, 7), kRed) << "a motion cell is framed in its colour";
    // The masks are handed over to the frame that shows them, so motion has to be fed again for a
    // later frame.
    EXPECT_TRUE(Operator().LiveRowMasks().empty()) << "the draw took the masks";
}

// A relayout moves the window's view in its parent; the grid keeps being drawn in the view's own
// pixels, laid out over the size the signal gives.
TEST_F(MotionGridTest, AfterARelayoutTheGridIsDrawnInTheViewsOwnPixels) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "the window library stand-in is not built";
    }
    ASSERT_TRUE(SetGridNum(6, 8));
    ASSERT_TRUE(Load("1@255-0:0:0:0:0:0 "));
    // The window's view at (345, 18) of its parent, as the second window of a 2 x 2 display.
    regionChange_.Emit(fakes_.selectedWindow, wpRect{345, 18, 345 + kWidth, 18 + kHeight});
    ASSERT_EQ(DrawFrame(), 1);
    // The line is at 40 and not at 345 + 40, which would lie outside a view 320 pixels wide.
    EXPECT_EQ(Pixel(40, 100), kGridLine) << "the first vertical line";
    EXPECT_EQ(Pixel(100, 40), kGridLine) << "the first horizontal line";
    EXPECT_EQ(Pixel(100, 100), platform::rgb(0, 0, 0)) << "inside a cell";
}

// Without new frames the overlay view paints only when asked: every change of the grid asks.
TEST_F(MotionGridTest, EveryChangeOfTheGridAsksTheOverlayViewToPaint) {
    HWND overlay = UseOverlayView();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(SetGridNum(6, 8));
    auto [x, y] = CellCentre(1, 3, 8);
    // The steps build on each other and must run in this order: the mouse needs area 3 from the
    // first step, and the removal ends the grid.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the page's areas", [&] { EXPECT_TRUE(Load("3@255-0:0:0:0:0:0 ")); }},
        {"a cell marked with the mouse", [&] {
             EXPECT_TRUE(Switch(3));
             Press(x, y);
         }},
        {"the grid removed", [&] { EXPECT_TRUE(SetGridNum(0, 8)); }},
    };
    for (const auto& [what, change] : changes) {
        // Takes back any paint still asked for, so that the check after the change can only see a
        // request made by that change.
        ASSERT_TRUE(platform::Windows::validate(overlay));
        change();
        EXPECT_TRUE(platform::Windows::needsPaint(overlay)) << what;
    }
}

}  // namespace
