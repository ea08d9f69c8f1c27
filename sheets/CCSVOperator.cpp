#include "sheets/CCSVOperator.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/WholeFile.h"
#include "sheets/CRowTable.h"

namespace Sheetio {

namespace {

constexpr std::size_t kWriteBuffer = 16 * 1024;

// Whether `text` is a decimal number as a spreadsheet program reads one: a sign, digits with at most
// one point among or before them, and an exponent.
bool IsNumber(const std::string& text) {
    std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const auto digits = [&text, &i] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        return i - from;
    };
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

// A text a spreadsheet program would take for a formula ("=", "+", "-" or "@" first, and no
// number): it is given a leading "'", so that the program shows the text and runs nothing.
bool ReadsAsFormula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@").find(text[0]) != std::string_view::npos &&
           !IsNumber(text);
}

// A field between quotes, each quote inside doubled, so that quotes, commas and line breaks in a
// text stay inside their cell.
void PutField(std::string& out, const std::string& text) {
    out.push_back('"');
    if (ReadsAsFormula(text)) {
        out.push_back('\'');
    }
    for (char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

void CCSVOperator::Size(int rows, int columns) {
    grid_.clear();
    rows_ = rows;
    columns_ = columns;
    for (int r = 1; r <= rows; ++r) {
        std::map<int, std::string>& row = grid_[r];
        for (int c = 1; c <= columns; ++c) {
            row.emplace(c, std::string(1, ' '));
        }
    }
}

bool CCSVOperator::SetCell(int row, int column, const std::string& text) {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        return false;
    }
    grid_[row][column] = text;
    return true;
}

bool CCSVOperator::Write(const std::string& path) {
    path_ = path;
    platform::WholeFile file(path);
    if (!file.Open()) {
        return false;
    }
    std::setvbuf(file.Handle(), nullptr, _IOFBF, kWriteBuffer);
    std::string line = "\xEF\xBB\xBF";
    bool written = true;
    for (const auto& [number, row] : grid_) {
        bool first = true;
        for (const auto& [column, text] : row) {
            if (!first) {
                line.push_back(',');
            }
            first = false;
            PutField(line, text);
        }
        line += "\r\n";
        written = written && file.Write(line.data(), line.size());
        line.clear();
    }
    line += "\r\n";
    if (!note_.empty()) {
        PutField(line, note_);
    }
    written = written && file.Write(line.data(), line.size());
    return written && file.Commit();
}

bool WriteCsv(const std::string& path, const std::string& text) {
    CRowTable table;
    if (!table.Parse(text)) {
        return false;
    }
    const int columns = static_cast<int>(table.Headers().size());
    CCSVOperator csv;
    csv.Size(static_cast<int>(table.RowCount()) + 1, columns);
    for (int c = 0; c < columns; ++c) {
        csv.SetCell(1, c + 1, table.Headers()[static_cast<std::size_t>(c)]);
    }
    int row = 2;
    while (std::optional<RowRecord> record = table.NextRow()) {
        for (int c = 0; c < columns; ++c) {
            const std::optional<std::string>& slot = (*record)[static_cast<std::size_t>(c)];
            if (slot) {
                csv.SetCell(row, c + 1, *slot);
            }
        }
        ++row;
    }
    csv.SetNote(table.Note());
    return csv.Write(path);
}

}  // namespace Sheetio
