#pragma once
// The cell grid of one motion-detection area laid over a window: rows by columns of cells in window
// pixels, column 0 on the right, each cell selected or not in the area's colour. Cells are listed
// row 0 first and, within a row, column 0 first; bit c of a row mask stands for column c.
#include <cstdint>
#include <vector>

#include "framework/FastDelegate.h"
#include "interfaces/types/WinEventArgs.h"
#include "interfaces/types/wpRect.h"

namespace Avcore {

class CGridArea {
  public:
    struct Cell {
        float left = 0;
        float top = 0;
        float right = 0;
        float bottom = 0;
        int32_t row = -1;
        int32_t column = -1;
        int32_t index = -1;
        bool selected = false;
        float colour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    };
    // (cell index, selected, the cell's colour) after a cell changed under the mouse.
    using ChangeDelegate = fastdelegate::FastDelegate3<int, bool, const float*>;

    void SetColour(float red, float green, float blue, float alpha);
    void SetChangeDelegate(const ChangeDelegate& change) { change_ = change; }

    // New cells over the rectangle; false, with nothing changed, when the sizes are the grid's own.
    bool Build(const wpRect& rect, int rows, int columns);
    // The same cells laid over a new rectangle; false for an empty rectangle or grid.
    bool Relayout(const wpRect& rect);
    // Hands the pixels left over by the integer cell sizes to the first columns and rows.
    void SpreadRemainder(int columnsLeft, int rowsLeft);
    // Selects the cells of the row whose column bits are set; others keep their state.
    void SelectByMask(int row, int64_t mask);
    void ClearSelection();
    bool GetCell(int index, Cell& out) const;
    // The first cell strictly containing the point, -1 for none.
    int HitTest(float x, float y) const;
    // The bits of the selected cells of a row.
    int64_t RowMask(int row) const;

    // Mouse editing: a press flips the cell under the pointer and makes it the anchor; a drag gives
    // the span from the anchor the anchor's state; a double click taken elsewhere flips it back.
    void TogglePressedCell(const WinEventArgs& event);
    void ToggleAnchorCell(const WinEventArgs& event);
    void SelectRange(const WinEventArgs& event);

    const std::vector<Cell>& Cells() const { return cells_; }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int Anchor() const { return anchor_; }

  private:
    void Flip(Cell& cell);
    void Changed(const Cell& cell);

    float colour_[4] = {0, 0, 0, 0};
    std::vector<Cell> cells_;
    int rows_ = 0;
    int columns_ = 0;
    int anchor_ = -1;
    ChangeDelegate change_;
};

}  // namespace Avcore
