#pragma once
// A connection to a workbook file through the spreadsheet driver: opened with a connection string
// ("DRIVER={name};...;CREATE_DB="path";DBQ=path"), it runs the statements of SqlStatement on the
// workbook's sheets and writes the workbook back to its file when closed. Values reach INSERT only as
// bound parameters. One connection is used from one thread.
#include <string>
#include <vector>

#include "platform/sheets/Workbook.h"

namespace platform::sheets {

class OdbcDatabase {
  public:
    OdbcDatabase() = default;
    OdbcDatabase(const OdbcDatabase&) = delete;
    OdbcDatabase& operator=(const OdbcDatabase&) = delete;
    // Closes, writing what changed.
    ~OdbcDatabase();

    // False when the driver is not installed, the string names no file, or the file is not a workbook;
    // a missing file is created (empty) when the string asks for it with CREATE_DB.
    bool OpenEx(const std::string& connect);
    bool IsOpen() const { return open_; }
    // Statements without parameters: DROP TABLE and CREATE TABLE.
    bool ExecuteSQL(const std::string& sql);
    // INSERT with one text per placeholder.
    bool ExecutePrepared(const std::string& sql, const std::vector<std::string>& parameters);
    // Writes the workbook when it changed; false when that write fails. Closing a closed connection
    // is true.
    bool Close();

    // For the record set: the sheet a SELECT names, null when it is no valid SELECT of a sheet.
    const Sheet* SelectedSheet(const std::string& sql) const;
    // The last error text, for diagnostics.
    const std::string& error() const { return error_; }

  private:
    bool Fail(const std::string& why);
    bool Drop(const struct SqlStatement& statement);
    bool Create(const struct SqlStatement& statement);
    bool Insert(const struct SqlStatement& statement, const std::vector<std::string>& parameters);

    bool open_ = false;
    bool changed_ = false;
    bool readOnly_ = false;
    std::string path_;
    Workbook workbook_;
    std::string error_;
};

}  // namespace platform::sheets
