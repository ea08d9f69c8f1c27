/*
 * Converts between A1 text and row and column numbers counted from 1, reading the letters as base
 * 26 with digits 1 to 26 and no zero.
 */
#include "platform/sheets/CellReference.h"

#include <cctype>

namespace platform::sheets {

bool ParseCellReference(const std::string& text, int& row, int& column) {
    std::size_t i = 0;
    long letters = 0;
    // Stopping once the grid is passed keeps long input from overflowing; the check below then
    // refuses it.
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && letters <= kMaxColumns) {
        letters = letters * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        ++i;
    }
    long number = 0;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && number <= kMaxRows) {
        number = number * 10 + (text[i] - '0');
        ++i;
    }
    if (i != text.size() || digits == 0 || i == digits || letters > kMaxColumns || number < 1 ||
        number > kMaxRows) {
        return false;
    }
    row = static_cast<int>(number);
    column = static_cast<int>(letters);
    return true;
}

}  // namespace platform::sheets

namespace platform::sheets {

std::string FormatCellReference(int row, int column) {
    std::string letters;
    // Taking 1 off first makes up for the missing zero: 28 gives 27 % 26 = 1, "B", then 27 / 26 =
    // 1 gives "A".
    for (; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters + std::to_string(row);
}

}  // namespace platform::sheets
