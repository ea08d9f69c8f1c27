#pragma once
// A connection to a workbook file through the spreadsheet driver: opened with a connection string
// ("DRIVER={name};...;CREATE_DB="path";DBQ=path"), it runs the statements of SqlStatement on the
// workbook's sheets and writes the workbook back to its file when closed, or at the end of a
// transaction, which writes all of its statements or none. Values reach INSERT only as bound
// parameters. A table is the sheet's columns up to its last header in row 1: cells right of them are
// no part of it and stay. One connection is used from one thread.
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
    // a missing file is taken as an empty workbook when the string asks for it with CREATE_DB, and
    // made at the first write. A writable connection refuses a workbook that holds what this driver
    // cannot write back (a formula, a merged range, a number format, a note, a picture, a link):
    // error() says what.
    bool OpenEx(const std::string& connect);
    bool IsOpen() const { return open_; }
    // Statements without parameters: DROP TABLE and CREATE TABLE.
    bool ExecuteSQL(const std::string& sql);
    // INSERT with one text per placeholder.
    bool ExecutePrepared(const std::string& sql, const std::vector<std::string>& parameters);
    // Writes the workbook when it changed; false when that write fails. Closing a closed connection
    // is true; an open transaction is rolled back first.
    bool Close();

    // Statements after BeginTrans change the workbook only in memory: CommitTrans writes them to the
    // file at once (false, and the statements undone, when that write fails); Rollback undoes them.
    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();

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
    bool inTransaction_ = false;
    bool changedBefore_ = false;
    Workbook before_;
    bool readOnly_ = false;
    std::string path_;
    Workbook workbook_;
    std::string error_;
};

}  // namespace platform::sheets
