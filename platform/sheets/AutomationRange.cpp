// The range object: a rectangle of cells of one sheet, seen as cells, rows or columns.
#include "platform/com/Utf16.h"
#include "platform/sheets/AutomationObjects.h"
#include "platform/sheets/CellReference.h"

namespace platform::sheets {

namespace {

// Answers automation calls on a rectangle of cells by finding the sheet again through its id and
// then reading or changing that sheet. A call flagged as a property put goes to the writing half,
// where the value is checked before anything is stored; any other call goes to the reading half.
// Moving the range or asking for its rows or columns makes a new object over the same shared
// document, so a range's own corners stay fixed. The view changes only what the count reports.
enum class View { Cells, Rows, Columns };

// Limits the program puts on sizes, in its units.
constexpr double kMaxRowHeight = 409.0;
constexpr double kMaxColumnWidth = 255.0;
// Formats are kept cell by cell: a range larger than this is refused as too much for the program's memory.
constexpr long kMaxFormattedCells = 1L << 18;

// Put asks this before it touches a cell, so a refused alignment changes nothing. The plain 1 is
// accepted beside the three named constants.
bool KnownHorizontal(int value) {
    return value == kAlignLeft || value == kAlignCenter || value == kAlignRight || value == 1;
}
bool KnownVertical(int value) {
    return value == kAlignTop || value == kAlignCenter || value == kAlignBottom;
}

class Range final : public DispatchObject {
  public:
    Range(std::shared_ptr<Document> document, int sheetId, int row1, int column1, int row2, int column2,
          View view)
        : document_(std::move(document)),
          sheetId_(sheetId),
          row1_(row1),
          column1_(column1),
          row2_(row2),
          column2_(column2),
          view_(view) {}

  protected:
    com::HRESULT Call(com::DispId id, std::uint16_t flags, com::DispParams& params,
                      com::Variant& result) override {
        // The range keeps an id, not a pointer, because deleting a sheet shifts the others in the
        // workbook's vector. When the lookup gives null, the call ends in E_FAIL.
        Sheet* sheet = document_->SheetById(sheetId_);
        if (sheet == nullptr) {
            return com::E_FAIL;
        }
        // The same id serves for reading and writing Value2, so the flag has to decide before the
        // switch on the id.
        const bool put = (flags & com::DISPATCH_PROPERTYPUT) != 0;
        if (put) {
            return Put(*sheet, id, params);
        }
        switch (id) {
            case member::kOffset:
                return Offset(params, result);
            case member::kValue2:
                result = Value(*sheet);
                return com::S_OK;
            case member::kRows:
            case member::kColumns:
                // The new object covers the same rectangle and differs only in what Count returns:
                // A1:C4 counts 12 as cells, 4 as rows and 3 as columns.
                result = Handed(new Range(document_, sheetId_, row1_, column1_, row2_, column2_,
                                          id == member::kRows ? View::Rows : View::Columns));
                return com::S_OK;
            case member::kCount:
                result = com::Variant::I4(Count());
                return com::S_OK;
            case member::kLeft:
                result = com::Variant::R8(sheet->LeftOf(column1_));
                return com::S_OK;
            case member::kTop:
                result = com::Variant::R8(sheet->TopOf(row1_));
                return com::S_OK;
            case member::kRow:
                result = com::Variant::I4(row1_);
                return com::S_OK;
            case member::kColumn:
                result = com::Variant::I4(column1_);
                return com::S_OK;
            default:
                return com::DISP_E_MEMBERNOTFOUND;
        }
    }

  private:
    // Widened before the multiplication, so the product compared with the cell limit is formed in
    // long.
    long CellCount() const { return static_cast<long>(Rows()) * Columns(); }
    // Both corners belong to the range, hence the + 1: rows 2 to 5 are 4 rows. This relies on
    // row1_ not exceeding row2_, which the constructor does not check.
    int Rows() const { return row2_ - row1_ + 1; }
    int Columns() const { return column2_ - column1_ + 1; }
    std::int32_t Count() const {
        if (view_ == View::Rows) {
            return Rows();
        }
        if (view_ == View::Columns) {
            return Columns();
        }
        return Rows() * Columns();
    }

    com::HRESULT Offset(com::DispParams& params, com::Variant& result) {
        // An offset that is not given stays 0 and leaves that direction unmoved.
        int rows = 0;
        int columns = 0;
        const com::Variant* rowOffset = Given(params, 0);
        const com::Variant* columnOffset = Given(params, 1);
        if ((rowOffset != nullptr && !IntegerOf(*rowOffset, rows)) ||
            (columnOffset != nullptr && !IntegerOf(*columnOffset, columns))) {
            return com::DISP_E_TYPEMISMATCH;
        }
        // All four edges are checked before they are narrowed to int. B2:C3 moved by -1 rows and 2
        // columns becomes D1:E2; moved by -2 rows its top would be 0, which is refused rather than
        // clipped.
        const long top = static_cast<long>(row1_) + rows;
        const long left = static_cast<long>(column1_) + columns;
        const long bottom = static_cast<long>(row2_) + rows;
        const long right = static_cast<long>(column2_) + columns;
        if (top < 1 || left < 1 || bottom > kMaxRows || right > kMaxColumns) {
            return com::E_FAIL;
        }
        // The moved range counts cells again, even when this one was a rows or columns view.
        result = Handed(new Range(document_, sheetId_, static_cast<int>(top), static_cast<int>(left),
                                  static_cast<int>(bottom), static_cast<int>(right), View::Cells));
        return com::S_OK;
    }

    static com::Variant CellValue(const Cell* cell) {
        // A cell that was never stored and one that is stored but empty look the same to the
        // caller.
        if (cell == nullptr || cell->kind == Cell::Kind::Empty) {
            return com::Variant();
        }
        if (cell->kind == Cell::Kind::Number) {
            return com::Variant::R8(cell->number);
        }
        return com::Variant::Text(com::Utf8ToUtf16(cell->text));
    }

    com::Variant Value(const Sheet& sheet) const {
        // One cell gives a plain value and a larger range gives an array, so callers must expect
        // both shapes.
        if (Rows() == 1 && Columns() == 1) {
            return CellValue(sheet.Find(row1_, column1_));
        }
        com::VariantGrid grid;
        grid.rows = static_cast<std::size_t>(Rows());
        grid.columns = static_cast<std::size_t>(Columns());
        // Values are appended row by row, the order PutValue reads them in. In B2:D3 the cell C3
        // lands at index 1 * 3 + 1 = 4.
        for (int r = row1_; r <= row2_; ++r) {
            for (int c = column1_; c <= column2_; ++c) {
                grid.values.push_back(CellValue(sheet.Find(r, c)));
            }
        }
        return com::Variant::Array(std::move(grid));
    }

    // Returns false, with the cell untouched, for a type it cannot store; PutValue turns that into
    // a type mismatch.
    static bool StoreValue(Sheet& sheet, int row, int column, const com::Variant& value) {
        double number = 0.0;
        if (value.Type() == com::VT_EMPTY) {
            sheet.SetText(row, column, "");
            return true;
        }
        if (value.Type() == com::VT_BSTR) {
            sheet.SetText(row, column, com::Utf16ToUtf8(value.AsText()));
            return true;
        }
        // Booleans are kept away from DoubleOf, so a true value is refused instead of being stored
        // as a number.
        if (value.Type() != com::VT_BOOL && DoubleOf(value, number)) {
            Cell& cell = sheet.At(row, column);
            // Kind, number and text change together; otherwise the old text would remain beside
            // the new number.
            cell.kind = Cell::Kind::Number;
            cell.number = number;
            cell.text.clear();
            return true;
        }
        return false;
    }

    com::HRESULT PutValue(Sheet& sheet, const com::Variant& value) {
        const com::VariantGrid* grid = value.AsArray();
        // A value that is not an array fills the whole range, so here the size of the range sets
        // the work and has to be limited.
        if (grid == nullptr) {
            if (CellCount() > kMaxFormattedCells) {
                return com::E_OUTOFMEMORY;
            }
            for (int r = row1_; r <= row2_; ++r) {
                for (int c = column1_; c <= column2_; ++c) {
                    if (!StoreValue(sheet, r, c, value)) {
                        return com::DISP_E_TYPEMISMATCH;
                    }
                }
            }
            return com::S_OK;
        }
        // The array is laid from the top-left corner and clipped to the range. A grid of 3 rows by
        // 2 columns put into a range of 2 by 4 fills the first two columns of both rows and leaves
        // the other cells as they were.
        for (std::size_t i = 0; i < grid->rows && static_cast<int>(i) < Rows(); ++i) {
            for (std::size_t j = 0; j < grid->columns && static_cast<int>(j) < Columns(); ++j) {
                if (!StoreValue(sheet, row1_ + static_cast<int>(i), column1_ + static_cast<int>(j),
                                grid->values[i * grid->columns + j])) {
                    return com::DISP_E_TYPEMISMATCH;
                }
            }
        }
        return com::S_OK;
    }

    template <class Change>
    void EachCell(Sheet& sheet, Change change) {
        for (int r = row1_; r <= row2_; ++r) {
            for (int c = column1_; c <= column2_; ++c) {
                change(sheet.At(r, c));
            }
        }
    }

    com::HRESULT Put(Sheet& sheet, com::DispId id, com::DispParams& params) {
        const com::Variant* value = Given(params, 0);
        if (value == nullptr) {
            return com::DISP_E_BADPARAMCOUNT;
        }
        // These properties are written to each cell, so the cell count is limited: 1000 rows by
        // 262 columns is 262000 and passes, by 263 columns it exceeds 262144. Row heights are
        // limited by rows alone, and Value2 is checked in PutValue, where the shape of the value
        // is known.
        const bool cellByCell = id == member::kHorizontalAlignment || id == member::kVerticalAlignment ||
                                id == member::kNumberFormat;
        if ((cellByCell && CellCount() > kMaxFormattedCells) ||
            (id == member::kRowHeight && Rows() > kMaxFormattedCells)) {
            return com::E_OUTOFMEMORY;
        }
        double number = 0.0;
        int integer = 0;
        std::string text;
        switch (id) {
            case member::kValue2:
                return PutValue(sheet, *value);
            case member::kRowHeight:
                // Both bounds are included, so 0 and 409 are accepted. The check comes before the
                // loop, so a refused height changes no row.
                if (!DoubleOf(*value, number) || number < 0.0 || number > kMaxRowHeight) {
                    return com::E_FAIL;
                }
                for (int r = row1_; r <= row2_; ++r) {
                    sheet.rowHeights[r] = number;
                }
                return com::S_OK;
            case member::kColumnWidth:
                if (!DoubleOf(*value, number) || number < 0.0 || number > kMaxColumnWidth) {
                    return com::E_FAIL;
                }
                for (int c = column1_; c <= column2_; ++c) {
                    sheet.columnWidths[c] = number;
                }
                return com::S_OK;
            case member::kHorizontalAlignment:
                if (!IntegerOf(*value, integer) || !KnownHorizontal(integer)) {
                    return com::E_FAIL;
                }
                EachCell(sheet, [integer](Cell& cell) { cell.horizontal = integer; });
                return com::S_OK;
            case member::kVerticalAlignment:
                if (!IntegerOf(*value, integer) || !KnownVertical(integer)) {
                    return com::E_FAIL;
                }
                EachCell(sheet, [integer](Cell& cell) { cell.vertical = integer; });
                return com::S_OK;
            case member::kNumberFormat:
                if (!TextOf(*value, text)) {
                    return com::DISP_E_TYPEMISMATCH;
                }
                // Capturing the text by reference is sound because EachCell runs the change before
                // it returns.
                EachCell(sheet, [&text](Cell& cell) { cell.numberFormat = text; });
                return com::S_OK;
            default:
                return com::DISP_E_MEMBERNOTFOUND;
        }
    }

    // Shared ownership keeps the document alive for as long as a range on it exists.
    std::shared_ptr<Document> document_;
    int sheetId_;
    // Corners count from 1 and are inclusive.
    int row1_;
    int column1_;
    int row2_;
    int column2_;
    View view_;
};

}  // namespace

// The corners are taken as given, so the caller must pass the upper left one first.
DispatchObject* NewRange(std::shared_ptr<Document> document, int sheetId, int row1, int column1, int row2,
                         int column2) {
    return new Range(std::move(document), sheetId, row1, column1, row2, column2, View::Cells);
}

}  // namespace platform::sheets
