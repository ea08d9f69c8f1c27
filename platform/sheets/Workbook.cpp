/*
 * Answers questions about a sheet's cells, such as where the used area and the table end and how
 * far a cell lies from the top left corner, and sets or clears cell values. Rows and columns count
 * from 1, and the cells are ordered by row and then by column, which the searches for the last row
 * and the header row rely on. A cell can exist without a value, so the extent searches pass over
 * empty ones.
 */
#include "platform/sheets/Workbook.h"

#include <algorithm>

namespace platform::sheets {

namespace {

// A character of the default font is about 7 pixels; a point is 4/3 of a pixel.
constexpr double kPointsPerCharacter = 5.25;
// At the same ratio this is 5 pixels, added once per column: a width of 10 characters gives 10 *
// 5.25 + 3.75 = 56.25 points.
constexpr double kColumnPadding = 3.75;

}  // namespace

const Cell* Sheet::Find(int row, int column) const {
    auto it = cells.find({row, column});
    return it == cells.end() ? nullptr : &it->second;
}

void Sheet::SetText(int row, int column, const std::string& text) {
    Cell& cell = At(row, column);
    // Empty text leaves the cell in place as an Empty one, so its format and alignment remain.
    cell.kind = text.empty() ? Cell::Kind::Empty : Cell::Kind::Text;
    cell.text = text;
    cell.number = 0.0;
}

std::pair<int, int> Sheet::UsedExtent() const {
    int rows = 0;
    int columns = 0;
    // The two maxima may come from different cells: values in row 5, column 1 and in row 1, column
    // 3 give {5, 3}. The order of the cells does not help with columns, so all are visited.
    for (const auto& [position, cell] : cells) {
        if (cell.kind == Cell::Kind::Empty) {
            continue;
        }
        rows = std::max(rows, position.first);
        columns = std::max(columns, position.second);
    }
    return {rows, columns};
}

int Sheet::LastUsedRow() const {
    // Going backwards through cells sorted by row, the first one with a value lies in the last
    // used row.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        if (it->second.kind != Cell::Kind::Empty) {
            return it->first.first;
        }
    }
    return 0;
}

double Sheet::ColumnWidthPoints(int column) const {
    auto it = columnWidths.find(column);
    const double characters = it == columnWidths.end() ? kDefaultColumnWidth : it->second;
    return characters * kPointsPerCharacter + kColumnPadding;
}

double Sheet::RowHeightPoints(int row) const {
    auto it = rowHeights.find(row);
    return it == rowHeights.end() ? kDefaultRowHeight : it->second;
}

// Sums the columns before this one, so column 1 starts at 0 and column 3 after the widths of
// columns 1 and 2.
double Sheet::LeftOf(int column) const {
    double left = 0.0;
    for (int c = 1; c < column; ++c) {
        left += ColumnWidthPoints(c);
    }
    return left;
}

double Sheet::TopOf(int row) const {
    double top = 0.0;
    for (int r = 1; r < row; ++r) {
        top += RowHeightPoints(r);
    }
    return top;
}

int Sheet::TableWidth() const {
    int width = 0;
    // Starts at the first cell of row 1 and stops where row 2 begins. Gaps are included: headers
    // in columns 1 and 3 give a width of 3.
    for (auto it = cells.lower_bound({1, 0}); it != cells.end() && it->first.first == 1; ++it) {
        if (it->second.kind == Cell::Kind::Number || !it->second.text.empty()) {
            width = it->first.second;
        }
    }
    return width;
}

// Values right of lastColumn do not count. The header row does, so a table with headers alone
// gives 1, and a width of 0 gives 0.
int Sheet::LastUsedRowIn(int lastColumn) const {
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        if (it->first.second <= lastColumn && it->second.kind != Cell::Kind::Empty) {
            return it->first.first;
        }
    }
    return 0;
}

void Sheet::ClearValues(int lastColumn) {
    for (auto it = cells.begin(); it != cells.end();) {
        Cell& cell = it->second;
        if (it->first.second > lastColumn) {
            ++it;
            continue;
        }
        // A cell with no format or alignment is erased outright, while the others stay as Empty
        // cells to keep theirs. The iterator moves on through the result of erase, since the
        // erased position is no longer valid.
        if (cell.numberFormat.empty() && !cell.horizontal && !cell.vertical) {
            it = cells.erase(it);
            continue;
        }
        cell.kind = Cell::Kind::Empty;
        cell.text.clear();
        cell.number = 0.0;
        ++it;
    }
}

Sheet* Workbook::FindSheet(const std::string& name) {
    for (Sheet& sheet : sheets) {
        // The comparison is exact, including case, and the first match wins.
        if (sheet.name == name) {
            return &sheet;
        }
    }
    return nullptr;
}

const Sheet* Workbook::FindSheet(const std::string& name) const {
    // The other overload must go on changing nothing, because it is called here on a workbook that
    // may be const.
    return const_cast<Workbook*>(this)->FindSheet(name);
}

}  // namespace platform::sheets
