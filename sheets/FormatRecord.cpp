/*
 * Fills a format record from loosely typed JSON and translates its alignment codes for the
 * spreadsheet program. Overlay looks up each member by name and keeps the field's present value
 * when the member is absent or of the wrong kind, so several formats can be laid over one another.
 */
#include "sheets/FormatRecord.h"

#include <cmath>

#include "platform/sheets/Workbook.h"

namespace Sheetio {

bool NumericMember(const Json::Value& value, double& out) {
    if (value.isBool()) {
        out = value.asBool() ? 1.0 : 0.0;
        return true;
    }
    if (value.isNumeric()) {
        out = value.asDouble();
        return true;
    }
    return false;
}

// The return value tells whether the member was a number at all, `fits` whether it was in range.
// 2147483647.9 is truncated to 2147483647 and fits; 2147483648 does not, so `out` becomes 0 while
// the result is still true.
bool IntegerMember(const Json::Value& value, int& out, bool& fits) {
    double number = 0.0;
    if (!NumericMember(value, number)) {
        return false;
    }
    // Truncating before the range test matters at the edges, and casting an out-of-range double to
    // int would be undefined.
    const double truncated = std::trunc(number);
    fits = truncated >= -2147483648.0 && truncated <= 2147483647.0;
    out = fits ? static_cast<int>(truncated) : 0;
    return true;
}

bool FormatRecord::Overlay(const Json::Value& format) {
    if (!format.isObject()) {
        return true;
    }
    bool fits = true;
    const auto number = [&](const char* name, double& field) {
        if (NumericMember(format[name], field)) {
            valid = true;
        }
    };
    const auto integer = [&](const char* name, int& field) {
        bool memberFits = true;
        if (IntegerMember(format[name], field, memberFits)) {
            valid = true;
            // One integer that does not fit makes the whole overlay return false, but the
            // remaining members are still taken.
            fits = fits && memberFits;
        }
    };
    const auto flag = [&](const char* name, bool& field) {
        if (format[name].isBool()) {
            field = format[name].asBool();
            valid = true;
        }
    };
    number("Width", width);
    number("Height", height);
    integer("HAlignment", hAlignment);
    integer("VAlignment", vAlignment);
    flag("IsPic", isPic);
    flag("IsHyperlink", isHyperlink);
    flag("IsDateFormat", isDateFormat);
    flag("RenamePic", renamePic);
    flag("DeletePic", deletePic);
    number("PicWidth", picWidth);
    number("PicHeight", picHeight);
    number("PicLeftOffset", picLeftOffset);
    number("PicTopOffset", picTopOffset);
    integer("ColumnIndex", columnIndex);
    // Every negative index means "not named": -5 becomes -1, and ColumnFor(2) then gives column 3.
    if (columnIndex < 0) {
        columnIndex = -1;
    }
    return fits;
}

// Codes other than 0 and 1, the default -1 among them, mean left.
int FormatRecord::HorizontalConstant() const {
    if (hAlignment == 0) {
        return platform::sheets::kAlignCenter;
    }
    if (hAlignment == 1) {
        return platform::sheets::kAlignRight;
    }
    return platform::sheets::kAlignLeft;
}

// Here -1 means top, the default 0 centre, and any other code bottom.
int FormatRecord::VerticalConstant() const {
    if (vAlignment == -1) {
        return platform::sheets::kAlignTop;
    }
    if (vAlignment == 0) {
        return platform::sheets::kAlignCenter;
    }
    return platform::sheets::kAlignBottom;
}

}  // namespace Sheetio
