#pragma once
// The workbook engine's data: sheets of cells with their formats, the column widths and row heights
// set on them, hyperlinks and pictures floating over them. Rows and columns count from 1.
// Both faces of the spreadsheet stand-in (the database driver and the automation program) keep their
// workbooks in this form and read and write it through WorkbookFiles.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::sheets {

// Alignment constants as the automation program names them.
constexpr int kAlignLeft = -4131;
constexpr int kAlignCenter = -4108;
constexpr int kAlignRight = -4152;
constexpr int kAlignTop = -4160;
constexpr int kAlignBottom = -4107;

// Width of a column and height of a row that nobody set, in the program's units (characters and
// points), and what they measure in points.
constexpr double kDefaultColumnWidth = 8.43;
constexpr double kDefaultRowHeight = 15.0;

struct Cell {
    enum class Kind { Empty, Text, Number };
    Kind kind = Kind::Empty;
    std::string text;  // UTF-8
    double number = 0.0;
    std::string numberFormat;  // "" is the general format
    std::optional<int> horizontal;
    std::optional<int> vertical;
};

struct Hyperlink {
    int row = 1;
    int column = 1;
    std::string address;
};

// A picture floating over the sheet: its top-left corner lies in the anchor cell, moved right and down
// by the offsets (points); its size in points, 0 for the picture's own size.
struct Picture {
    std::string file;  // where it came from
    std::string data;  // the embedded bytes: the file may go once it is embedded
    int row = 1;
    int column = 1;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double width = 0.0;
    double height = 0.0;
};

struct Sheet {
    using Position = std::pair<int, int>;  // (row, column)

    std::string name;
    std::map<Position, Cell> cells;
    std::map<int, double> columnWidths;
    std::map<int, double> rowHeights;
    std::vector<Hyperlink> hyperlinks;
    std::vector<Picture> pictures;

    // The cell at (row, column), made empty when absent.
    Cell& At(int row, int column) { return cells[{row, column}]; }
    // Null when the cell was never touched.
    const Cell* Find(int row, int column) const;
    void SetText(int row, int column, const std::string& text);
    // The last row and column that hold a value (0 when none).
    std::pair<int, int> UsedExtent() const;
    // The last row that holds a value (0 when none), found from the end without a full scan.
    int LastUsedRow() const;
    // Distance of a column's left edge and a row's top edge from the sheet's corner, in points.
    double LeftOf(int column) const;
    double TopOf(int row) const;
    double ColumnWidthPoints(int column) const;
    double RowHeightPoints(int row) const;
    // Removes every value of columns 1 to `lastColumn` (formats and sizes stay).
    void ClearValues(int lastColumn = kAllColumns);
    // The columns of the sheet's table: up to the last cell of row 1 that holds a value (0 when none).
    int TableWidth() const;
    // The last row that holds a value in columns 1 to `lastColumn` (0 when none).
    int LastUsedRowIn(int lastColumn) const;

    static constexpr int kAllColumns = 1 << 30;
};

struct Workbook {
    std::vector<Sheet> sheets;

    // Null when no sheet has that name (exact comparison).
    Sheet* FindSheet(const std::string& name);
    const Sheet* FindSheet(const std::string& name) const;
};

}  // namespace platform::sheets
