// The workbook object, its sheets collection, the worksheet, and the sheet's hyperlinks and shapes.
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/com/Utf16.h"
#include "platform/sheets/AutomationObjects.h"
#include "platform/sheets/CellReference.h"
#include "platform/sheets/WorkbookFiles.h"
#include "platform/sheets/XlsxWorkbookFile.h"

namespace platform::sheets {

namespace {

// Serves automation calls on a workbook and on the objects reached from it: the collection of
// sheets, a worksheet, and its hyperlinks and shapes. Each object shares ownership of one
// document, and those below a sheet also hold its id, which they look up again on each call
// because sheets can be added or deleted in between. A call is matched by member id, its arguments
// are checked, and only then is the document changed. Closing sets a flag in the shared document,
// after which the workbook and its collection refuse further calls.
constexpr std::size_t kMaxSheetName = 31;

// The flags are a bit mask, and automation clients may set the method and get bits together, so a
// bit is tested instead of comparing the whole value.
bool IsMethod(std::uint16_t flags) {
    return (flags & com::DISPATCH_METHOD) != 0;
}
bool IsGet(std::uint16_t flags) {
    return (flags & com::DISPATCH_PROPERTYGET) != 0;
}
bool IsPut(std::uint16_t flags) {
    return (flags & com::DISPATCH_PROPERTYPUT) != 0;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes of UTF-8 text can be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool ValidSheetName(const std::string& name) {
    // The length is counted in UTF-16 units, not bytes: 31 Cyrillic letters take 62 bytes in UTF-8
    // but still fit.
    const std::u16string units = com::Utf8ToUtf16(name);
    // The test for an empty name must come first, since front and back need at least one unit.
    if (units.empty() || units.size() > kMaxSheetName || units.front() == u'\'' || units.back() == u'\'') {
        return false;
    }
    // Searching the UTF-8 bytes is enough, because an ASCII character never occurs inside a
    // multi-byte sequence.
    return name.find_first_of("[]:*?/\\") == std::string::npos;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // Whatever stat finds counts as existing, a directory included.
    return ::stat(path.c_str(), &info) == 0;
}

class Hyperlinks final : public DispatchObject {
  public:
    Hyperlinks(std::shared_ptr<Document> document, int sheetId)
        : document_(std::move(document)), sheetId_(sheetId) {}

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params, com::Variant&) override {
        Sheet* sheet = document_->SheetById(sheetId_);
        if (sheet == nullptr) {
            return com::E_FAIL;
        }
        if (id != member::kAdd || !IsMethod(flags)) {
            return com::DISP_E_MEMBERNOTFOUND;
        }
        // Only the anchor and the address are read; further arguments have no effect.
        const com::Variant* anchor = Given(params, 0);
        const com::Variant* address = Given(params, 1);
        std::string text;
        int row = 0;
        int column = 0;
        if (anchor == nullptr || address == nullptr || !TextOf(*address, text) ||
            !RangeCorner(anchor->AsDispatch(), row, column)) {
            return com::DISP_E_TYPEMISMATCH;
        }
        // The link keeps the cell's position, not the range object. Adding a second link to the
        // same cell appends another entry.
        sheet->hyperlinks.push_back({row, column, text});
        return com::S_OK;
    }

  private:
    // The anchor's top-left cell, read through the range's own members.
    static bool RangeCorner(com::IDispatch* range, int& row, int& column) {
        // An anchor that yields no object is refused here, before it could be called through.
        if (range == nullptr) {
            return false;
        }
        com::DispParams none;
        com::Variant left;
        com::Variant top;
        // The chain stops at the first failure, so top and left are converted only after both
        // reads have succeeded. Going through Invoke means that any object answering these two
        // members can be the anchor.
        return com::Succeeded(
                   range->Invoke(member::kRow, com::kNullGuid, 0, com::DISPATCH_PROPERTYGET, none, &top)) &&
               com::Succeeded(range->Invoke(member::kColumn, com::kNullGuid, 0, com::DISPATCH_PROPERTYGET,
                                            none, &left)) &&
               IntegerOf(top, row) && IntegerOf(left, column);
    }

    std::shared_ptr<Document> document_;
    int sheetId_;
};

class Shapes final : public DispatchObject {
  public:
    Shapes(std::shared_ptr<Document> document, int sheetId)
        : document_(std::move(document)), sheetId_(sheetId) {}

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params, com::Variant&) override {
        Sheet* sheet = document_->SheetById(sheetId_);
        if (sheet == nullptr) {
            return com::E_FAIL;
        }
        if (id != member::kAddOLEObject || !IsMethod(flags)) {
            return com::DISP_E_MEMBERNOTFOUND;
        }
        // ClassType, Filename, Link, DisplayAsIcon, IconFileName, IconIndex, IconLabel, Left, Top,
        // Width, Height.
        const com::Variant* file = Given(params, 1);
        Picture picture;
        double left = 0.0;
        double top = 0.0;
        // The file is required, while the numbers may be left out. Positions count from 0, so 7 to
        // 10 are Left, Top, Width and Height.
        if (file == nullptr || !TextOf(*file, picture.file) || !Number(params, 7, left) ||
            !Number(params, 8, top) || !Number(params, 9, picture.width) ||
            !Number(params, 10, picture.height)) {
            return com::DISP_E_TYPEMISMATCH;
        }
        std::ifstream in(picture.file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        picture.data = bytes.str();
        int pixelsWide = 0;
        int pixelsHigh = 0;
        // The stream is in a failed state if the file could not be opened. The pixel size only
        // shows that the data is a picture; the size stored with it comes from the arguments.
        if (!in || !PictureSize(picture.data, pixelsWide, pixelsHigh)) {
            return com::E_FAIL;  // not a picture this program can embed
        }
        // Place fills in the cell and offset, so it has to run before the picture is moved into
        // the sheet.
        Place(*sheet, left, top, picture);
        sheet->pictures.push_back(std::move(picture));
        return com::S_OK;
    }

  private:
    static bool Number(const com::DispParams& params, std::size_t position, double& out) {
        const com::Variant* value = Given(params, position);
        // A number that is not given counts as 0 and succeeds; only one that is present but not
        // numeric fails.
        out = 0.0;
        return value == nullptr || DoubleOf(*value, out);
    }

    // The cell that holds the point (left, top) and the point's offset inside it.
    static void Place(const Sheet& sheet, double left, double top, Picture& picture) {
        picture.column = 1;
        // A negative position is treated as 0, so the walk starts at the sheet's edge.
        double x = std::max(left, 0.0);
        // Whole columns are taken off until the rest lies inside one. With columns 48 points wide,
        // a left of 100 ends in column 3 with offset 4. A point exactly on a border belongs to the
        // next column, which also steps over columns of width 0. The walk stops at the last
        // column, where the offset may then be larger than the width.
        while (picture.column < kMaxColumns && x >= sheet.ColumnWidthPoints(picture.column)) {
            x -= sheet.ColumnWidthPoints(picture.column);
            ++picture.column;
        }
        picture.row = 1;
        double y = std::max(top, 0.0);
        while (picture.row < kMaxRows && y >= sheet.RowHeightPoints(picture.row)) {
            y -= sheet.RowHeightPoints(picture.row);
            ++picture.row;
        }
        picture.offsetX = x;
        picture.offsetY = y;
    }

    std::shared_ptr<Document> document_;
    int sheetId_;
};

// Dispatches the members of one sheet; the objects it hands out get the document and the id, never
// the Sheet pointer found for the current call.
class Worksheet final : public DispatchObject {
  public:
    Worksheet(std::shared_ptr<Document> document, int sheetId)
        : document_(std::move(document)), sheetId_(sheetId) {}

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params,
                      com::Variant& result) override {
        Sheet* sheet = document_->SheetById(sheetId_);
        if (sheet == nullptr) {
            return com::E_FAIL;
        }
        switch (id) {
            case member::kName:
                // The comma expression sets the result and then yields S_OK, so both branches have
                // a status as their value.
                return IsPut(flags) ? Rename(*sheet, params)
                                    : (result = com::Variant::Text(com::Utf8ToUtf16(sheet->name)), com::S_OK);
            case member::kDelete:
                return Delete();
            case member::kRange:
                return RangeOf(params, result);
            case member::kUsedRange:
                return UsedRange(*sheet, result);
            case member::kHyperlinks:
                result = Handed(NewHyperlinks(document_, sheetId_));
                return com::S_OK;
            case member::kShapes:
                result = Handed(NewShapes(document_, sheetId_));
                return com::S_OK;
            default:
                return com::DISP_E_MEMBERNOTFOUND;
        }
    }

  private:
    com::HRESULT Rename(Sheet& sheet, com::DispParams& params) {
        const com::Variant* value = Given(params, 0);
        std::string name;
        if (value == nullptr || !TextOf(*value, name) || !ValidSheetName(name)) {
            return com::E_FAIL;
        }
        for (const Sheet& other : document_->workbook.sheets) {
            // The sheet itself is left out of the comparison, so a rename that changes only the
            // case, such as data to Data, is allowed.
            if (&other != &sheet && Lower(other.name) == Lower(name)) {
                return com::E_FAIL;  // names are unique regardless of case
            }
        }
        sheet.name = name;
        return com::S_OK;
    }

    com::HRESULT Delete() {
        if (document_->workbook.sheets.size() <= 1) {
            return com::E_FAIL;  // a workbook keeps at least one sheet
        }
        // Sheets and their ids are parallel lists, so the same index must go from both, and it is
        // looked up before either changes. With ids 1, 2, 3, deleting sheet 2 leaves 1, 3, and
        // position 2 then leads to id 3. Erasing also moves the later sheets, so no Sheet pointer
        // may be used after it.
        const int index = document_->IndexOf(sheetId_);
        document_->workbook.sheets.erase(document_->workbook.sheets.begin() + index);
        document_->sheetIds.erase(document_->sheetIds.begin() + index);
        return com::S_OK;
    }

    com::HRESULT RangeOf(com::DispParams& params, com::Variant& result) {
        const com::Variant* first = Given(params, 0);
        const com::Variant* second = Given(params, 1);
        std::string text;
        int row1 = 0;
        int column1 = 0;
        if (first == nullptr || !TextOf(*first, text) || !ParseCellReference(text, row1, column1)) {
            return com::E_FAIL;
        }
        // Without a second reference the range is the single cell of the first.
        int row2 = row1;
        int column2 = column1;
        if (second != nullptr && (!TextOf(*second, text) || !ParseCellReference(text, row2, column2))) {
            return com::E_FAIL;
        }
        // The two references may name any opposite corners, and NewRange needs them ordered: C5
        // with A2 gives rows 2 to 5 and columns 1 to 3.
        result = Handed(NewRange(document_, sheetId_, std::min(row1, row2), std::min(column1, column2),
                                 std::max(row1, row2), std::max(column1, column2)));
        return com::S_OK;
    }

    com::HRESULT UsedRange(const Sheet& sheet, com::Variant& result) {
        int firstRow = 0;
        int firstColumn = 0;
        int lastRow = 0;
        int lastColumn = 0;
        // Stored cells without a value do not widen the range. Positions start at 1, so 0 can mean
        // that nothing was found yet. Values in B3 and D2 give rows 2 to 3 and columns 2 to 4,
        // that is B2:D3, whose corners are both empty.
        for (const auto& [position, cell] : sheet.cells) {
            if (cell.kind == Cell::Kind::Empty) {
                continue;
            }
            firstRow = firstRow == 0 ? position.first : std::min(firstRow, position.first);
            firstColumn = firstColumn == 0 ? position.second : std::min(firstColumn, position.second);
            lastRow = std::max(lastRow, position.first);
            lastColumn = std::max(lastColumn, position.second);
        }
        if (lastRow == 0) {
            firstRow = firstColumn = lastRow = lastColumn = 1;  // a fresh sheet: just A1
        }
        result = Handed(NewRange(document_, sheetId_, firstRow, firstColumn, lastRow, lastColumn));
        return com::S_OK;
    }

    std::shared_ptr<Document> document_;
    int sheetId_;
};

class Sheets final : public DispatchObject {
  public:
    explicit Sheets(std::shared_ptr<Document> document) : document_(std::move(document)) {}

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params,
                      com::Variant& result) override {
        // The flag is shared through the document, so a collection obtained before the workbook
        // was closed fails as well.
        if (document_->closed) {
            return com::E_FAIL;
        }
        if (id == member::kCount && IsGet(flags)) {
            result = com::Variant::I4(static_cast<std::int32_t>(document_->workbook.sheets.size()));
            return com::S_OK;
        }
        if (id == member::kItem && IsGet(flags)) {
            const com::Variant* index = Given(params, 0);
            int i = 0;
            // Sheets are addressed by position, counting from 1. The bounds are checked before the
            // position is used as an index into the ids.
            if (index == nullptr || !IntegerOf(*index, i) || i < 1 ||
                i > static_cast<int>(document_->workbook.sheets.size())) {
                return com::E_FAIL;
            }
            // The worksheet gets the id behind the position, so it stays with its sheet when
            // others are deleted and positions shift.
            result = Handed(NewWorksheet(document_, document_->sheetIds[static_cast<std::size_t>(i - 1)]));
            return com::S_OK;
        }
        if (id == member::kAdd && IsMethod(flags)) {
            return Add(params, result);
        }
        return com::DISP_E_MEMBERNOTFOUND;
    }

  private:
    com::HRESULT Add(com::DispParams& params, com::Variant& result) {
        int count = 1;
        // Only the third argument, the number of sheets, is read. It must be at least 1, which
        // also makes sure that id is set by the loop below.
        const com::Variant* countArgument = Given(params, 2);
        if (countArgument != nullptr && (!IntegerOf(*countArgument, count) || count < 1)) {
            return com::E_FAIL;
        }
        int id = 0;
        for (int i = 0; i < count; ++i) {
            // The name is sought anew in each turn because the sheet just added has taken the
            // previous one. The caller receives the last sheet added.
            id = document_->AddSheet(UnusedName(), 0);
        }
        result = Handed(NewWorksheet(document_, id));
        return com::S_OK;
    }

    std::string UnusedName() const {
        // The search ends because a workbook with n sheets can occupy at most n of the first n + 1
        // names. Gaps are reused and case is ignored: beside sheet1 and Sheet3 the answer is
        // Sheet2.
        for (int n = 1;; ++n) {
            const std::string name = "Sheet" + std::to_string(n);
            bool used = false;
            for (const Sheet& sheet : document_->workbook.sheets) {
                used = used || Lower(sheet.name) == Lower(name);
            }
            if (!used) {
                return name;
            }
        }
    }

    std::shared_ptr<Document> document_;
};

class WorkbookObject final : public DispatchObject {
  public:
    explicit WorkbookObject(std::shared_ptr<Document> document) : document_(std::move(document)) {}

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params,
                      com::Variant& result) override {
        if (document_->closed) {
            return com::E_FAIL;
        }
        if ((id == member::kSheets || id == member::kWorksheets) && IsGet(flags)) {
            result = Handed(NewSheets(document_));
            return com::S_OK;
        }
        if (id == member::kSaveAs && IsMethod(flags)) {
            return SaveAs(params);
        }
        if (id == member::kClose && IsMethod(flags)) {
            return Close(params);
        }
        return com::DISP_E_MEMBERNOTFOUND;
    }

  private:
    // Filename, FileFormat, Password, WriteResPassword, ReadOnlyRecommended, CreateBackup, AccessMode, ...
    com::HRESULT SaveAs(com::DispParams& params) {
        const com::Variant* file = Given(params, 0);
        std::string path;
        if (file == nullptr || !TextOf(*file, path) || path.empty()) {
            return com::E_FAIL;
        }
        WorkbookFormat format = WorkbookFormat::OpenXml;
        const com::Variant* formatArgument = Given(params, 1);
        // Starting from the Open XML number lets a call without a format pass the checks below
        // unchanged. A format other than the two known ones is refused instead of being replaced
        // by the default.
        int number = kFileFormatOpenXml;
        if (formatArgument != nullptr && (!IntegerOf(*formatArgument, number) ||
                                          (number != kFileFormatOpenXml && number != kFileFormatBinary))) {
            return com::E_FAIL;
        }
        if (number == kFileFormatBinary) {
            format = WorkbookFormat::Binary;
        }
        // With alerts on, replacing a file needs an answer that nobody here gives.
        if (document_->application->displayAlerts && FileExists(path)) {
            return com::E_FAIL;
        }
        return WorkbookFiles::Save(path, document_->workbook, format) ? com::S_OK : com::E_FAIL;
    }

    // SaveChanges, Filename, RouteWorkbook.
    com::HRESULT Close(com::DispParams& params) {
        const com::Variant* save = Given(params, 0);
        double saveChanges = 0.0;
        // The comparison is with zero because automation's true is -1, not 1. If the argument is
        // left out or is not a number, the workbook closes without being saved.
        if (save != nullptr && DoubleOf(*save, saveChanges) && saveChanges != 0.0) {
            const com::Variant* file = Given(params, 1);
            std::string path;
            // Saving on close needs a file name. If it is missing or the save fails, the flag
            // below is not set and the workbook stays open for another try.
            if (file == nullptr || !TextOf(*file, path) ||
                !WorkbookFiles::Save(path, document_->workbook, WorkbookFormat::OpenXml)) {
                return com::E_FAIL;
            }
        }
        document_->closed = true;
        return com::S_OK;
    }

    std::shared_ptr<Document> document_;
};

}  // namespace

// The classes above are in an unnamed namespace, so other files can create these objects only
// through the functions from here on.
DispatchObject* NewWorkbook(std::shared_ptr<Document> document) {
    return new WorkbookObject(std::move(document));
}
DispatchObject* NewSheets(std::shared_ptr<Document> document) {
    return new Sheets(std::move(document));
}
// The id is not checked here; one without a sheet shows up as E_FAIL on the first call to the
// object.
DispatchObject* NewWorksheet(std::shared_ptr<Document> document, int sheetId) {
    return new Worksheet(std::move(document), sheetId);
}
DispatchObject* NewHyperlinks(std::shared_ptr<Document> document, int sheetId) {
    return new Hyperlinks(std::move(document), sheetId);
}
DispatchObject* NewShapes(std::shared_ptr<Document> document, int sheetId) {
    return new Shapes(std::move(document), sheetId);
}

}  // namespace platform::sheets
