#pragma once
// The format of a sheet description's column (or of the whole written area): widths, height,
// alignment, and what a special cell holds (picture, hyperlink, date).
#include <json/json.h>

#include <limits>

namespace Sheetio {

struct FormatRecord {
    double width = -1;
    double height = -1;
    int hAlignment = -1;
    int vAlignment = 0;
    bool isPic = false;
    bool isHyperlink = false;
    bool isDateFormat = false;
    bool renamePic = false;
    bool deletePic = false;
    double picWidth = 0;
    double picHeight = 0;
    double picLeftOffset = 0;
    double picTopOffset = 0;
    int columnIndex = -1;
    // Set as soon as any member was taken.
    bool valid = false;

    // Takes the members of a format object (anything else is ignored). False when an integer member
    // does not fit a 32-bit signed integer.
    bool Overlay(const Json::Value& format);
    // The column of the special cell, from 1: the named one, else `position` + 1.
    int ColumnFor(int position) const { return OneBased(columnIndex >= 0 ? columnIndex : position); }
    // index + 1 without overflow: the largest index stays the largest number, which no sheet holds.
    static int OneBased(int index) { return index == std::numeric_limits<int>::max() ? index : index + 1; }
    // The alignment members as the program's constants.
    int HorizontalConstant() const;
    int VerticalConstant() const;
};

// A number or a boolean (false 0, true 1) as a double; false for other kinds.
bool NumericMember(const Json::Value& value, double& out);
// The same, truncated to a 32-bit signed integer; `fits` is false when it does not fit.
bool IntegerMember(const Json::Value& value, int& out, bool& fits);

}  // namespace Sheetio
