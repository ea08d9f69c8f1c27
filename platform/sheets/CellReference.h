#pragma once
// A1 references as the automation program reads them: column letters, then the row number.
#include <string>

namespace platform::sheets {

// The program's grid.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// "AB12" (letters in either case) as row 12, column 28; false outside the grid or for other text.
bool ParseCellReference(const std::string& text, int& row, int& column);
// Row 12, column 28 as "AB12".
std::string FormatCellReference(int row, int column);

}  // namespace platform::sheets
