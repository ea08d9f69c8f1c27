/*
 * Drives a spreadsheet program through late-bound automation to create, read, fill and save a
 * workbook. Create or Open starts the program and leaves application_, workbooks_, workbook_,
 * sheets_ and sheet_ attached, each obtained from an earlier one; the cell methods then work on
 * sheet_ with rows and columns counted from 1. Changes reach the disk through Save, which has to
 * come before Close, since Close discards what is unsaved. A method that fails midway leaves the
 * program running until Close, the destructor or the next start.
 */
#include "sheets/CExcelAutomation.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/com/Apartment.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Utf16.h"
#include "platform/sheets/SpreadsheetProgram.h"
#include "sheets/DispatchIds.h"

namespace Sheetio {

namespace member = dispid;
using platform::com::Variant;

namespace {

// In the spreadsheet's own format notation, unlike the strftime pattern in DateText.
constexpr const char* kDateFormat = "yyyy/m/d h:mm:ss";
// Days between the automation calendar's day 0 (30 December 1899) and the Unix epoch.
constexpr double kEpochDays = 25569.0;

std::string DateText(double days) {
    // Days become seconds since the Unix epoch: 25570.5 gives 1.5 * 86400 = 129600, which is noon
    // on 2 January 1970 in UTC. The time of day is then dropped by the format, which prints the
    // date in local time.
    const auto seconds = static_cast<std::time_t>((days - kEpochDays) * 86400.0);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return "";
    }
    char text[32];
    // strftime returns 0 when the text does not fit, and the buffer's content is then undefined,
    // so an empty text is returned instead.
    return std::strftime(text, sizeof(text), "%Y-%m-%d", &local) == 0 ? "" : text;
}

bool Readable(const std::string& file) {
    // The stream closes on return, so the file is not held open when the spreadsheet program reads
    // it.
    std::ifstream in(file, std::ios::binary);
    return in.good();
}

}  // namespace

std::string ColumnLetters(int column) {
    std::string letters;
    // Letters run from A to Z without a zero digit, so 1 is taken off before each division. For
    // 28: 27 % 26 = 1 gives "B", 27 / 26 = 1 goes round again and gives "A" in front, so "AB"; 26
    // gives "Z". Zero or a negative column gives an empty text.
    while (column > 0) {
        --column;
        letters.insert(letters.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return letters;
}

std::string CellReference(int row, int column) {
    return ColumnLetters(column) + std::to_string(row);
}

CExcelAutomation::CExcelAutomation() {
    platform::com::OleInitialize();
}

CExcelAutomation::~CExcelAutomation() {
    // The objects must be released while the automation library is still initialised. Close
    // empties all five drivers, so their own destructors, which run after this body, have nothing
    // left to release.
    Close();
    platform::com::OleUninitialize();
}

bool CExcelAutomation::StartProgram() {
    // Ends an earlier session first, so one instance never holds two programs; this also clears
    // path_.
    Close();
    // The second program is tried only when the first cannot be created.
    if (!application_.CreateDispatch(platform::sheets::kSpreadsheetProgId) &&
        !application_.CreateDispatch(platform::sheets::kOtherSpreadsheetProgId)) {
        return false;
    }
    // The window is hidden, so a prompt would wait for an answer nobody can give; alerts are
    // turned off before any sheet is deleted or file saved.
    return application_.Put(member::kVisible, Variant::Bool(false)) &&
           application_.Put(member::kDisplayAlerts, Variant::Bool(false)) &&
           application_.GetObject(member::kWorkbooks, {}, workbooks_);
}

bool CExcelAutomation::Create(const std::string& path, const std::string& sheetName) {
    if (!StartProgram()) {
        return false;
    }
    Variant book;
    Variant added;
    // A new workbook brings sheets of its own. One more is added and becomes sheet_, and it has to
    // exist before the others are deleted, because a workbook cannot be without a sheet.
    if (!workbooks_.Method(member::kAdd, {CDispatchDriver::Missing()}, &book) || !workbook_.Attach(book) ||
        !workbook_.GetObject(member::kSheets, {}, sheets_) ||
        !sheets_.Method(member::kAdd,
                        {CDispatchDriver::Missing(), CDispatchDriver::Missing(), Variant::I4(1),
                         CDispatchDriver::Missing()},
                        &added) ||
        !sheet_.Attach(added)) {
        return false;
    }
    // The name is set before the loop below, which recognises the sheet to keep by it.
    if (!sheetName.empty() && !sheet_.Put(member::kName, CDispatchDriver::Text(sheetName))) {
        return false;
    }
    Variant count;
    int sheets = 0;
    if (!sheets_.Get(member::kCount, {}, count) || !CDispatchDriver::ToInt(count, sheets)) {
        return false;
    }
    // Runs from the last sheet to the first, because a deletion moves the later sheets down by
    // one. With four sheets, deleting number 4 leaves 1 to 3 where they were; going upward would
    // skip one after each deletion.
    for (int i = sheets; i >= 1; --i) {
        CDispatchDriver sheet;
        Variant name;
        std::string text;
        if (!sheets_.GetObject(member::kItem, {Variant::I4(i)}, sheet) ||
            !sheet.Get(member::kName, {}, name)) {
            return false;
        }
        text = CDispatchDriver::ToText(name);
        if (text != sheetName && !sheet.Method(member::kDelete, {})) {
            return false;
        }
    }
    // Set once all steps have succeeded; after a failure the path stays empty. The file itself is
    // not written until Save.
    path_ = path;
    created_ = true;
    return true;
}

bool CExcelAutomation::Open(const std::string& path) {
    error_.clear();
    if (!StartProgram()) {
        return false;
    }
    Variant book;
    std::u16string reason;
    // Takes away a description left by an earlier call, so that the one read after a failure
    // belongs to this Add.
    platform::com::TakeErrorDescription(reason);
    // Add with a file name makes a new workbook with that file as its template, so the program
    // does not hold the file itself open as the workbook; Save later writes to the same path.
    if (!workbooks_.Method(member::kAdd, {CDispatchDriver::Text(path)}, &book)) {
        if (platform::com::TakeErrorDescription(reason)) {
            error_ = platform::com::Utf16ToUtf8(reason);
        }
        return false;
    }
    // Worksheets, unlike the Sheets used in Create, leaves out chart sheets, so item 1 is the
    // first sheet that has cells.
    if (!workbook_.Attach(book) || !workbook_.GetObject(member::kWorksheets, {}, sheets_) ||
        !sheets_.GetObject(member::kItem, {Variant::I4(1)}, sheet_)) {
        return false;
    }
    path_ = path;
    created_ = false;
    return true;
}

bool CExcelAutomation::Save() {
    const Variant missing = CDispatchDriver::Missing();
    // The arguments count by position: the placeholders keep the 0 in seventh place. Without an
    // open workbook the call returns false.
    return workbook_.Method(member::kSaveAs,
                            {CDispatchDriver::Text(path_), missing, missing, missing, missing, missing,
                             Variant::I4(0), missing, missing, missing, missing, missing});
}

void CExcelAutomation::Close() {
    // Goes from the inside out: the workbook, the collection, then the program. Results are
    // ignored so that a failed step does not keep the program from being told to quit, and empty
    // drivers are skipped, so a repeated Close does nothing more.
    if (!workbook_.Empty()) {
        // The first argument, 0, closes without saving. path_ is still needed here, so it is
        // cleared only at the end.
        workbook_.Method(member::kClose,
                         {Variant::I2(0), CDispatchDriver::Text(path_), CDispatchDriver::Missing()});
    }
    if (!workbooks_.Empty()) {
        workbooks_.Method(member::kClose, {});
    }
    if (!application_.Empty()) {
        application_.Method(member::kQuit, {});
    }
    // References are given up after Quit, children before parents; a program with references
    // outstanding may stay in memory.
    sheet_.Release();
    sheets_.Release();
    workbook_.Release();
    workbooks_.Release();
    application_.Release();
    // error_ is not cleared, so the reason of a failed Open can still be read after Close.
    path_.clear();
    created_ = false;
}

bool CExcelAutomation::Cell(int row, int column, CDispatchDriver& cell) {
    CDispatchDriver corner;
    // Offset counts from 0, hence the 1 taken off: row 3, column 2 is two down and one to the
    // right of A1, which is B3.
    return sheet_.GetObject(member::kRange, {CDispatchDriver::Text("A1"), CDispatchDriver::Missing()},
                            corner) &&
           corner.GetObject(member::kOffset, {Variant::I4(row - 1), Variant::I4(column - 1)}, cell);
}

bool CExcelAutomation::Range(int row1, int column1, int row2, int column2, CDispatchDriver& range) {
    return sheet_.GetObject(member::kRange,
                            {CDispatchDriver::Text(CellReference(row1, column1)),
                             CDispatchDriver::Text(CellReference(row2, column2))},
                            range);
}

bool CExcelAutomation::UsedSize(int& rows, int& columns) {
    CDispatchDriver used;
    CDispatchDriver usedRows;
    CDispatchDriver usedColumns;
    Variant rowCount;
    Variant columnCount;
    if (!sheet_.GetObject(member::kUsedRange, {}, used) || !used.GetObject(member::kRows, {}, usedRows) ||
        !usedRows.Get(member::kCount, {}, rowCount) || !used.GetObject(member::kColumns, {}, usedColumns) ||
        !usedColumns.Get(member::kCount, {}, columnCount) || !CDispatchDriver::ToInt(rowCount, rows) ||
        !CDispatchDriver::ToInt(columnCount, columns)) {
        return false;
    }
    // A sheet with nothing in it still reports A1 as its used range. Size 1 by 1 is therefore
    // ambiguous, and the text of A1 decides between one cell and none.
    if (rows == 1 && columns == 1) {
        std::string text;
        if (!CellText(1, 1, text)) {
            return false;
        }
        if (text.empty()) {
            rows = 0;
            columns = 0;
        }
    }
    return true;
}

bool CExcelAutomation::CellText(int row, int column, std::string& text) {
    CDispatchDriver cell;
    Variant value;
    if (!Cell(row, column, cell) || !cell.Get(member::kValue2, {}, value)) {
        return false;
    }
    char number[64];
    switch (value.Type()) {
        case platform::com::VT_R8:
            // Numbers are written without a fraction: 3.7 becomes "4". Text that would overrun the
            // buffer is cut by snprintf.
            std::snprintf(number, sizeof(number), "%0.0f", value.AsR8());
            text = number;
            break;
        case platform::com::VT_DATE:
            text = DateText(value.AsDate());
            break;
        case platform::com::VT_BSTR:
            text = platform::com::Utf16ToUtf8(value.AsText());
            break;
        case platform::com::VT_INT:
            text = std::to_string(value.AsI4());
            break;
        // An empty cell, or a type without a case above, gives an empty text and still counts as a
        // successful read; false means that a call failed.
        default:
            text.clear();
            break;
    }
    return true;
}

bool CExcelAutomation::SetRowHeight(int firstRow, int lastRow, double height) {
    // A negative height means "leave as it is" and is not an error; SetColumnWidth treats its
    // width the same way.
    if (height < 0) {
        return true;
    }
    CDispatchDriver range;
    // One cell in each row is enough, since the height applies to the whole row.
    return Range(firstRow, 1, lastRow, 1, range) && range.Put(member::kRowHeight, Variant::R8(height));
}

bool CExcelAutomation::SetColumnWidth(int firstColumn, int lastColumn, double width) {
    if (width < 0) {
        return true;
    }
    CDispatchDriver range;
    return Range(1, firstColumn, 1, lastColumn, range) && range.Put(member::kColumnWidth, Variant::R8(width));
}

bool CExcelAutomation::SetAlignment(int firstRow, int firstColumn, int lastRow, int lastColumn,
                                    int horizontal, int vertical) {
    CDispatchDriver range;
    return Range(firstRow, firstColumn, lastRow, lastColumn, range) &&
           range.Put(member::kHorizontalAlignment, Variant::I4(horizontal)) &&
           range.Put(member::kVerticalAlignment, Variant::I4(vertical));
}

bool CExcelAutomation::PutDateFormat(int row, int column) {
    std::string text;
    if (!CellText(row, column, text)) {
        return false;
    }
    if (!text.empty()) {
        return true;  // a cell that holds anything keeps its format
    }
    CDispatchDriver cell;
    return Cell(row, column, cell) && cell.Put(member::kNumberFormat, CDispatchDriver::Text(kDateFormat));
}

bool CExcelAutomation::PutHyperlink(int row, int column, const std::string& text) {
    std::string current;
    CDispatchDriver cell;
    if (!CellText(row, column, current) || !Cell(row, column, cell)) {
        return false;
    }
    // An empty cell shows the link's own address; one that already has text keeps it and just
    // gains the link.
    if (current.empty() && !cell.Put(member::kValue2, CDispatchDriver::Text(text))) {
        return false;
    }
    CDispatchDriver links;
    const Variant missing = CDispatchDriver::Missing();
    return sheet_.GetObject(member::kHyperlinks, {}, links) &&
           links.Method(member::kAdd,
                        {cell.AsArgument(), CDispatchDriver::Text(text), missing, missing, missing});
}

CExcelAutomation::PictureResult CExcelAutomation::PutPicture(int row, int column, const std::string& file,
                                                             double width, double height, double leftOffset,
                                                             double topOffset) {
    // Tested before any call to the program, so that a file that cannot be read is told apart from
    // a failed call.
    if (!Readable(file)) {
        return PictureResult::NotEmbedded;
    }
    CDispatchDriver shapes;
    CDispatchDriver cell;
    Variant left;
    Variant top;
    double x = 0.0;
    double y = 0.0;
    // A shape is placed by sheet coordinates, not by cell, so the cell's left and top edges are
    // read first. With a left edge of 48 and an offset of 2 the picture starts at 50.
    if (!sheet_.GetObject(member::kShapes, {}, shapes) || !Cell(row, column, cell) ||
        !cell.Get(member::kLeft, {}, left) || !cell.Get(member::kTop, {}, top) ||
        !CDispatchDriver::ToDouble(left, x) || !CDispatchDriver::ToDouble(top, y)) {
        return PictureResult::Failed;
    }
    const Variant missing = CDispatchDriver::Missing();
    const bool added = shapes.Method(
        member::kAddOLEObject,
        {missing, CDispatchDriver::Text(file), missing, missing, missing, missing, missing,
         Variant::R8(x + leftOffset), Variant::R8(y + topOffset), Variant::R8(width), Variant::R8(height)});
    return added ? PictureResult::Embedded : PictureResult::Failed;
}

bool CExcelAutomation::WriteBlock(int firstRow, const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) {
        return true;
    }
    // The first row that is not empty sets the width for the block: longer rows are cut to it and
    // shorter ones leave their remaining slots at the default value. If all rows are empty,
    // nothing is written and the call succeeds.
    std::size_t width = 0;
    for (const auto& row : rows) {
        if (!row.empty()) {
            width = row.size();
            break;
        }
    }
    if (width == 0) {
        return true;
    }
    platform::com::VariantGrid grid;
    grid.rows = rows.size();
    grid.columns = width;
    grid.values.resize(grid.rows * grid.columns);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < rows[i].size() && j < width; ++j) {
            // The grid is stored row by row: with a width of 3, the third text of the second row
            // goes to 1 * 3 + 2 = 5.
            grid.values[i * width + j] = CDispatchDriver::Text(rows[i][j]);
        }
    }
    CDispatchDriver range;
    // The whole block goes over in one assignment, which saves a call into the program for each
    // cell. The range must have the grid's shape: three rows from row 2 end at 2 + 3 - 1 = 4.
    return Range(firstRow, 1, firstRow + static_cast<int>(rows.size()) - 1, static_cast<int>(width), range) &&
           range.Put(member::kValue2, Variant::Array(std::move(grid)));
}

}  // namespace Sheetio
