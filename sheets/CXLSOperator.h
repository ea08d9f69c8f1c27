#pragma once
// Writes a row table into one sheet of a workbook file through the database driver for spreadsheets.
// The sheet is a table whose first row holds the column names: a new sheet is created with the header
// row, an existing one keeps its header and gets the new rows appended, and before an existing sheet
// is rewritten its old content is copied once into the sheet "CSpreadSheetBackup". Each commit (the
// backup, the table's rewrite and its rows) is one transaction: it reaches the file whole or not at
// all, and a new workbook is made only by the first commit that passes.
#include <string>
#include <vector>

#include "platform/sheets/OdbcDatabase.h"

namespace Sheetio {

class CXLSOperator {
  public:
    static constexpr const char* kBackupSheet = "CSpreadSheetBackup";

    // Finds the driver and reads the existing sheet; the backup, when wanted, goes with the first commit.
    CXLSOperator(const std::string& path, const std::string& sheetName, bool backup);
    ~CXLSOperator();
    CXLSOperator(const CXLSOperator&) = delete;
    CXLSOperator& operator=(const CXLSOperator&) = delete;

    // False when the path could change the connection string (it holds ';', '"', '{' or '}'), the
    // sheet name holds "]", the driver refuses the workbook (not one, or holding what it cannot write
    // back), or the sheet's header row has a name statements cannot address: such an operator writes
    // nothing, and Refusal() says why.
    bool Usable() const { return usable_; }
    void HoldChangesUntilCommit() { holdBack_ = true; }
    // A sheet that has headers takes only its own list, name for name in the same order; a new sheet
    // takes names that are not empty, not repeated and hold no "]".
    bool AddHeaders(const std::vector<std::string>& names);
    bool AddRow(const std::vector<std::string>& values);
    // Writes the whole sheet: header row, then every stored row. False when the workbook cannot be
    // opened, a statement fails or the file cannot be written.
    bool Commit();

    // What was read or stored, for tests.
    const std::vector<std::string>& HeaderNames() const { return headerNames_; }
    std::size_t RowCount() const { return rows_.size(); }
    const std::string& ConnectionString() const { return connect_; }
    // Why the workbook was not read or the last commit failed, for the log.
    const std::string& Refusal() const { return refusal_; }

  private:
    static std::string FindDriver();
    bool ReadSheet();
    bool RunBackup(platform::sheets::OdbcDatabase& database);
    bool StoreHeaderRow(const std::vector<std::string>& names);
    bool InsertRows(platform::sheets::OdbcDatabase& database, const std::string& sheet, std::size_t first,
                    std::size_t end);
    std::string ColumnList() const;
    bool RunCommit(platform::sheets::OdbcDatabase& database);

    std::string path_;
    std::string sheetName_;
    std::string connect_;
    std::string driver_;
    bool usable_ = true;
    bool hasHeader_ = false;
    bool holdBack_ = false;
    bool backup_ = false;
    // The rows the sheet held when read (with its header row): what the backup copies.
    std::size_t readRows_ = 0;
    std::string refusal_;
    std::vector<std::string> headerNames_;
    std::size_t columnCount_ = 0;
    // Row 0 is the header row; each row keeps its values as they came, whatever text they hold.
    std::vector<std::vector<std::string>> rows_;
};

// The ".xls" branch of FileOperation_Write: false when the row table is rejected, the path or sheet
// name is refused, the headers are not the sheet's, a row is refused, the workbook holds what the
// driver cannot write back, or the commit fails; then the workbook stays byte for byte and a new one
// is not made. Each refusal is logged with its reason.
bool WriteXls(const std::string& path, const std::string& sheetName, const std::string& text);

}  // namespace Sheetio
