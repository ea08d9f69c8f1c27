/*
 * Copies a sheet's whole table into text when opened and then steps through that copy. Open lets
 * the database resolve the SELECT to a sheet and fills the names and records; reading and moving
 * use these alone, so later changes to the workbook do not show until Open is called again.
 */
#include "platform/sheets/OdbcRecordset.h"

#include <cmath>
#include <cstdio>

#include "platform/sheets/OdbcDatabase.h"

namespace platform::sheets {

namespace {

std::string FieldText(const Cell* cell) {
    if (cell == nullptr) {
        return "";
    }
    if (cell->kind == Cell::Kind::Number) {
        // Fifteen significant digits hide binary rounding: 0.1 reads as "0.1" and 3.0 as "3".
        char text[64];
        std::snprintf(text, sizeof(text), "%.15g", cell->number);
        return text;
    }
    return cell->text;
}

}  // namespace

bool OdbcRecordset::Open(const OdbcDatabase& database, const std::string& sql) {
    Close();
    const Sheet* sheet = database.SelectedSheet(sql);
    if (sheet == nullptr) {
        return false;
    }
    // The table ends at its last header and at its last row with a value under them.
    const int width = sheet->TableWidth();
    const int rows = sheet->LastUsedRowIn(width);
    for (int c = 1; c <= width; ++c) {
        names_.push_back(FieldText(sheet->Find(1, c)));
    }
    // A blank row between used ones still becomes a record of empty texts. A sheet without headers
    // gives an open set that is already at its end.
    for (int r = 2; r <= rows && width > 0; ++r) {
        std::vector<std::string> record;
        for (int c = 1; c <= width; ++c) {
            record.push_back(FieldText(sheet->Find(r, c)));
        }
        records_.push_back(std::move(record));
    }
    open_ = true;
    return true;
}

void OdbcRecordset::Close() {
    open_ = false;
    names_.clear();
    records_.clear();
    current_ = 0;
}

bool OdbcRecordset::GetFieldValue(int index, std::string& value) const {
    if (IsEOF() || index < 0 || index >= FieldCount()) {
        return false;
    }
    value = records_[current_][static_cast<std::size_t>(index)];
    return true;
}

bool OdbcRecordset::MoveNext() {
    if (IsEOF()) {
        return false;
    }
    ++current_;
    return true;
}

}  // namespace platform::sheets
