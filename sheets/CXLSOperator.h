#pragma once
// Writes a row table into one sheet of a workbook file through the database driver for spreadsheets.
// The sheet is a table whose first row holds the column names: a new sheet is created with the header
// row, an existing one keeps its header and gets the new rows appended, and before an existing sheet
// is rewritten its old content is copied once into the sheet "CSpreadSheetBackup".
#include <memory>
#include <string>
#include <vector>

#include "platform/sheets/OdbcDatabase.h"

namespace Sheetio {

class CXLSOperator {
  public:
    static constexpr const char* kBackupSheet = "CSpreadSheetBackup";

    // Finds the driver, reads the existing sheet and makes the backup when one is wanted.
    CXLSOperator(const std::string& path, const std::string& sheetName, bool backup);
    ~CXLSOperator();
    CXLSOperator(const CXLSOperator&) = delete;
    CXLSOperator& operator=(const CXLSOperator&) = delete;

    // False when the path could change the connection string (it holds ';', '"', '{' or '}') or the
    // sheet name holds "]": such an operator writes nothing.
    bool Usable() const { return usable_; }
    void HoldChangesUntilCommit() { holdBack_ = true; }
    bool AddHeaders(const std::vector<std::string>& names);
    bool AddRow(const std::vector<std::string>& values);
    // Writes the whole sheet: header row, then every stored row. False when the workbook cannot be
    // opened, a statement fails or the file cannot be written.
    bool Commit();

    // What was read or stored, for tests.
    const std::vector<std::string>& HeaderNames() const { return headerNames_; }
    std::size_t RowCount() const { return rows_.size(); }
    const std::string& ConnectionString() const { return connect_; }

  private:
    static std::string FindDriver();
    bool ReadSheet();
    void MakeBackup();
    bool StoreHeaderRow(const std::vector<std::string>& names);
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
    // The workbook was not there before this writer and no commit has filled it yet.
    bool madeFile_ = false;
    std::vector<std::string> headerNames_;
    std::size_t columnCount_ = 0;
    // Row 0 is the header row; each row keeps its values as they came, whatever text they hold.
    std::vector<std::vector<std::string>> rows_;
    std::unique_ptr<platform::sheets::OdbcDatabase> database_;
};

// The ".xls" branch of FileOperation_Write: false when the row table is rejected, the path or sheet
// name is refused, a row is refused (none of the table is then written) or the commit fails. A
// workbook the write made and could not fill is removed; an existing one stays as it was.
bool WriteXls(const std::string& path, const std::string& sheetName, const std::string& text);

}  // namespace Sheetio
