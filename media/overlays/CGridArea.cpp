/*
 * Divides a rectangle into rows by columns of cells and edits their selection, from 64-bit row
 * masks or from the mouse. Build makes the cells in the colour set before it, and Relayout later
 * moves those same cells to another rectangle with their selection intact. A press records an
 * anchor cell that the drag and double-click handlers work from, so a press has to come first.
 * Mouse edits are reported through the change delegate, while mask edits and clearing are silent.
 */
#include "media/overlays/CGridArea.h"

#include <algorithm>
#include <cmath>

#include "media/core/RectHelpers.h"

namespace Avcore {

// Cells copy the colour when Build makes them, so existing cells keep their old one.
void CGridArea::SetColour(float red, float green, float blue, float alpha) {
    colour_[0] = red;
    colour_[1] = green;
    colour_[2] = blue;
    colour_[3] = alpha;
}

// Compares the counts alone, so a new rectangle with the same rows and columns needs Relayout. A
// real build drops the old selection but keeps the anchor index, which is why ToggleAnchorCell and
// SelectRange check it against the cell count.
bool CGridArea::Build(const wpRect& rect, int rows, int columns) {
    if (rows == rows_ && columns == columns_) {
        return false;
    }
    if (rows <= 0 || columns <= 0) {
        return false;
    }
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    cells_.clear();
    rows_ = rows;
    columns_ = columns;
    const int cellWidth = width / columns;
    const int rowHeight = height / rows;
    for (int row = 0; row < rows; ++row) {
        const int top = row * rowHeight;
        for (int column = 0; column < columns; ++column) {
            Cell cell;
            // Columns run from the right: with 4 columns of 50 pixels, column 0 spans 150 to 200
            // and column 3 spans 0 to 50.
            cell.left = static_cast<float>((columns - column - 1) * cellWidth);
            cell.right = static_cast<float>((columns - column) * cellWidth);
            cell.top = static_cast<float>(top);
            cell.bottom = static_cast<float>(top + rowHeight);
            if (row == rows - 1) {
                cell.bottom = static_cast<float>(height);
            }
            if (column == 0) {
                cell.right = static_cast<float>(width);
            }
            cell.row = row;
            cell.column = column;
            // The index is the cell's position in cells_, which lets the mouse methods use a
            // HitTest result as a subscript.
            cell.index = static_cast<int>(cells_.size());
            std::copy(std::begin(colour_), std::end(colour_), std::begin(cell.colour));
            cells_.push_back(cell);
        }
    }
    SpreadRemainder(width % columns, height % rows);
    return true;
}

bool CGridArea::Relayout(const wpRect& rect) {
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    if (width == 0 || height == 0 || cells_.empty()) {
        return false;
    }
    // Fractional sizes are multiplied first and truncated after, so neighbours share an edge: 100
    // pixels in 3 columns give 0 to 33, 33 to 66 and 66 to 100.
    const float cellWidth = static_cast<float>(width) / static_cast<float>(columns_);
    const float rowHeight = static_cast<float>(height) / static_cast<float>(rows_);
    for (Cell& cell : cells_) {
        cell.left =
            static_cast<float>(static_cast<int>(static_cast<float>(columns_ - cell.column - 1) * cellWidth));
        cell.top = static_cast<float>(static_cast<int>(static_cast<float>(cell.row) * rowHeight));
        cell.right =
            static_cast<float>(static_cast<int>(static_cast<float>(columns_ - cell.column) * cellWidth));
        cell.bottom = static_cast<float>(static_cast<int>(static_cast<float>(cell.row + 1) * rowHeight));
        if (cell.row == rows_ - 1) {
            cell.bottom = static_cast<float>(height);
        }
        if (cell.column == 0) {
            cell.right = static_cast<float>(width);
        }
    }
    return true;
}

void CGridArea::SpreadRemainder(int columnsLeft, int rowsLeft) {
    if (columnsLeft == 0 || rowsLeft == 0) {
        return;
    }
    for (Cell& cell : cells_) {
        const int left = static_cast<int>(cell.left);
        const int right = static_cast<int>(cell.right);
        const int width = right - left;
        if (cell.column == 0) {
            cell.left = static_cast<float>(left + columnsLeft - 1);
        } else if (cell.column < columnsLeft) {
            const int newRight = right + columnsLeft - cell.column - 1;
            cell.right = static_cast<float>(newRight);
            cell.left = static_cast<float>(newRight - width - 1);
        }
        const int top = static_cast<int>(cell.top);
        const int bottom = static_cast<int>(cell.bottom);
        // The first rows grow by one pixel and push the later ones down. With 2 pixels left over,
        // row 1 moves its top by 1 and its bottom by 2, meeting the top of row 2, which moves by
        // 2.
        if (cell.row < rowsLeft) {
            cell.top = static_cast<float>(top + cell.row);
            cell.bottom = static_cast<float>(bottom + 1 + cell.row);
        } else {
            cell.top = static_cast<float>(top + rowsLeft);
            cell.bottom = static_cast<float>(bottom + rowsLeft);
        }
    }
}

void CGridArea::SelectByMask(int row, int64_t mask) {
    for (Cell& cell : cells_) {
        // A shift by 64 or more is undefined, hence the column limit; the unsigned cast keeps bit
        // 63 usable. Mask 5 selects columns 0 and 2.
        if (cell.row == row && cell.column < 64 && ((static_cast<uint64_t>(mask) >> cell.column) & 1u) != 0) {
            cell.selected = true;
        }
    }
}

void CGridArea::ClearSelection() {
    for (Cell& cell : cells_) {
        cell.selected = false;
    }
}

bool CGridArea::GetCell(int index, Cell& out) const {
    if (index < 0 || index >= static_cast<int>(cells_.size())) {
        return false;
    }
    out = cells_[static_cast<size_t>(index)];
    return true;
}

int CGridArea::HitTest(float x, float y) const {
    for (const Cell& cell : cells_) {
        // A point exactly on an edge shared by two cells belongs to neither.
        if (cell.left < x && x < cell.right && cell.top < y && y < cell.bottom) {
            return cell.index;
        }
    }
    return -1;
}

int64_t CGridArea::RowMask(int row) const {
    uint64_t mask = 0;
    for (const Cell& cell : cells_) {
        if (cell.row == row && cell.selected && cell.column < 64) {
            mask |= uint64_t{1} << cell.column;
        }
    }
    return static_cast<int64_t>(mask);
}

void CGridArea::Flip(Cell& cell) {
    cell.selected = !cell.selected;
    Changed(cell);
}

void CGridArea::Changed(const Cell& cell) {
    if (!change_.empty()) {
        change_(cell.index, cell.selected, cell.colour);
    }
}

void CGridArea::TogglePressedCell(const WinEventArgs& event) {
    anchor_ = HitTest(static_cast<float>(event.x), static_cast<float>(event.y));
    if (anchor_ >= 0) {
        Flip(cells_[static_cast<size_t>(anchor_)]);
    }
}

void CGridArea::ToggleAnchorCell(const WinEventArgs& event) {
    // The pointer has to be over some cell, but the one flipped is the anchor.
    if (HitTest(static_cast<float>(event.x), static_cast<float>(event.y)) < 0 || anchor_ < 0 ||
        anchor_ >= static_cast<int>(cells_.size())) {
        return;
    }
    Flip(cells_[static_cast<size_t>(anchor_)]);
}

void CGridArea::SelectRange(const WinEventArgs& event) {
    const int current = HitTest(static_cast<float>(event.x), static_cast<float>(event.y));
    if (current < 0 || anchor_ < 0 || anchor_ >= static_cast<int>(cells_.size()) || current == anchor_) {
        return;
    }
    const Cell& anchor = cells_[static_cast<size_t>(anchor_)];
    const Cell& target = cells_[static_cast<size_t>(current)];
    const bool state = anchor.selected;
    const int firstRow = std::min(anchor.row, target.row);
    const int lastRow = std::max(anchor.row, target.row);
    const int firstColumn = std::min(anchor.column, target.column);
    const int lastColumn = std::max(anchor.column, target.column);
    for (Cell& cell : cells_) {
        if (cell.row < firstRow || cell.row > lastRow || cell.column < firstColumn ||
            cell.column > lastColumn) {
            continue;
        }
        // The anchor is reported on every drag step that gets this far, the other cells just when
        // their state changes. Cells that drop out of a shrinking span keep the state they were
        // given.
        if (cell.index == anchor_ || cell.selected != state) {
            cell.selected = state;
            Changed(cell);
        }
    }
}

}  // namespace Avcore
