/*
 * Writes a table into a sheet of an .xls file through ODBC by rewriting the whole sheet. The
 * constructor reads the existing sheet into rows_, AddHeaders and AddRow extend that memory, and
 * Commit puts everything back in one transaction, so new rows end up below the old ones. When the
 * constructor meets a bad path, a refused connection or an unusable header row, it clears usable_,
 * which blocks the later steps, and refusal_ keeps the reason for the log. WriteXls runs the
 * sequence for one JSON table.
 */
#include "sheets/CXLSOperator.h"

#include <algorithm>
#include <utility>

#include "framework/LogWriter.h"
#include "platform/sheets/OdbcInstaller.h"
#include "platform/sheets/OdbcRecordset.h"
#include "sheets/CRowTable.h"

namespace Sheetio {

namespace {

constexpr std::size_t kDriverListBytes = 2000;

// Names go into statements between brackets.
bool ValidNames(const std::vector<std::string>& names) {
    // Sorting a copy brings equal names together wherever they stand, so b, a, b is caught as a,
    // b, b while the caller's order stays. A "]" is refused because it would end the bracketed
    // name early.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    if (names.empty() || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return false;
    }
    return std::none_of(names.begin(), names.end(), [](const std::string& name) {
        return name.empty() || name.find(']') != std::string::npos;
    });
}

void LogRefusal(const std::string& path, const std::string& what) {
    Foundation::WriteLogLevel3("Sheetio", path + ": " + what, __FILE__, __LINE__, "Sheetio::WriteXls");
}

}  // namespace

CXLSOperator::CXLSOperator(const std::string& path, const std::string& sheetName, bool backup)
    : path_(path), sheetName_(sheetName), backup_(backup) {
    // The path goes into the connection string as it is: characters that end or quote an attribute
    // there would let it add or change attributes.
    if (path.find_first_of(";\"{}") != std::string::npos || sheetName.find(']') != std::string::npos) {
        usable_ = false;
        refusal_ = "the path or the sheet name holds a character the connection cannot take";
        return;
    }
    driver_ = FindDriver();
    connect_ = "DRIVER={" + driver_ + "};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"" + path +
               "\";DBQ=" + path;
    ReadSheet();
}

CXLSOperator::~CXLSOperator() = default;

std::string CXLSOperator::FindDriver() {
    // The list holds names that each end in a zero byte, with an empty name after the last one.
    // The walk steps over each name and its zero byte and takes the first that contains "Excel".
    char list[kDriverListBytes] = {};
    if (!platform::sheets::OdbcInstaller::GetInstalledDrivers(list, sizeof(list))) {
        return "";
    }
    for (const char* name = list; *name != '\0'; name += std::char_traits<char>::length(name) + 1) {
        if (std::string_view(name).find("Excel") != std::string_view::npos) {
            return name;
        }
    }
    return "";
}

bool CXLSOperator::ReadSheet() {
    platform::sheets::OdbcDatabase database;
    if (!database.OpenEx(connect_)) {
        // Nothing can be written: every commit would meet the same refusal.
        usable_ = false;
        refusal_ = database.error();
        return false;
    }
    platform::sheets::OdbcRecordset records;
    if (!records.Open(database, "SELECT * FROM [" + sheetName_ + "$A1:IV65536]")) {
        return true;  // no such sheet yet
    }
    if (records.FieldCount() == 0) {
        return true;
    }
    for (int i = 0; i < records.FieldCount(); ++i) {
        headerNames_.push_back(records.FieldName(i));
    }
    // Statements name each column: a sheet whose header row has a name they cannot address is not
    // rewritten.
    if (!ValidNames(headerNames_)) {
        usable_ = false;
        refusal_ = "the sheet's header row has an empty, repeated or \"]\" name";
        return false;
    }
    columnCount_ = headerNames_.size();
    // The header becomes row 0 of rows_, so data starts at index 1, which is where the InsertRows
    // calls begin.
    rows_.push_back(headerNames_);
    hasHeader_ = true;
    for (; !records.IsEOF(); records.MoveNext()) {
        std::vector<std::string> values(static_cast<std::size_t>(records.FieldCount()));
        for (int i = 0; i < records.FieldCount(); ++i) {
            records.GetFieldValue(i, values[static_cast<std::size_t>(i)]);
        }
        rows_.push_back(std::move(values));
    }
    // Marks where the file's own rows end: a header and three rows give 4, so the backup takes
    // indexes 1 to 3 even after more rows are added.
    readRows_ = rows_.size();
    return true;
}

bool CXLSOperator::StoreHeaderRow(const std::vector<std::string>& names) {
    if (!ValidNames(names)) {
        return false;
    }
    columnCount_ = names.size();
    headerNames_ = names;
    rows_.assign(1, names);
    return true;
}

bool CXLSOperator::AddHeaders(const std::vector<std::string>& names) {
    if (!usable_) {
        return false;
    }
    // Rows go under the sheet's columns by name: another list would file them under other headers.
    if (hasHeader_) {
        return names == headerNames_;
    }
    return StoreHeaderRow(names);
}

// Headers must be set first. A row may be shorter than the header list but not longer. Without a
// hold, each accepted row rewrites the whole sheet in its own transaction.
bool CXLSOperator::AddRow(const std::vector<std::string>& values) {
    if (!usable_ || columnCount_ == 0 || values.size() > headerNames_.size()) {
        return false;
    }
    rows_.push_back(values);
    return holdBack_ || Commit();
}

// The text ends with the closing parenthesis but has no opening one, which the callers write.
// Names A and B give "[A] char(255), [B] char(255))".
std::string CXLSOperator::ColumnList() const {
    std::string list;
    for (const std::string& name : headerNames_) {
        list += "[" + name + "] char(255), ";
    }
    if (list.size() >= 2) {
        list.replace(list.size() - 2, 2, ")");
    } else {
        list += ")";
    }
    return list;
}

bool CXLSOperator::InsertRows(platform::sheets::OdbcDatabase& database, const std::string& sheet,
                              std::size_t first, std::size_t end) {
    int n = 1;
    for (std::size_t r = first; r < end; ++r) {
        const std::vector<std::string>& values = rows_[r];
        std::string columns;
        std::string marks;
        // Columns and marks are built as a pair, so a row with two values under three headers
        // names the first two columns and binds two parameters.
        for (std::size_t i = 0; i < values.size() && i < headerNames_.size(); ++i) {
            columns += (i > 0 ? ", [" : "[") + headerNames_[i] + "]";
            marks += i > 0 ? ", ?" : "?";
        }
        // The count starts at 1 in each call, so the first insert names $A1:IV1 and the second
        // $A1:IV2, whatever index the row has in rows_.
        const std::string table = "[" + sheet + "$A1:IV" + std::to_string(n) + "]";
        // Values are bound as parameters, so quotes in them need no escaping. Their number must
        // equal the number of marks, hence the same limit as in the loop.
        const std::vector<std::string> bound(
            values.begin(),
            values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), headerNames_.size())));
        if (!database.ExecutePrepared("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")",
                                      bound)) {
            return false;
        }
        ++n;
    }
    return true;
}

bool CXLSOperator::RunBackup(platform::sheets::OdbcDatabase& database) {
    // A backup an earlier write made stays as it was: its sheet exists and the CREATE is refused.
    platform::sheets::OdbcRecordset existing;
    if (existing.Open(database, std::string("SELECT * FROM [") + kBackupSheet + "$A1:IV65536]")) {
        return true;
    }
    return database.ExecuteSQL(std::string("CREATE TABLE [") + kBackupSheet + "] (" + ColumnList()) &&
           InsertRows(database, kBackupSheet, 1, readRows_);
}

bool CXLSOperator::RunCommit(platform::sheets::OdbcDatabase& database) {
    // readRows_ is 0 when no existing sheet was read, so there is nothing to back up. Running the
    // backup first means that its failure returns before the old sheet is dropped.
    if (backup_ && readRows_ > 0 && !RunBackup(database)) {
        return false;
    }
    // An existing sheet is dropped and made again; rows_ still holds its content, which the
    // inserts put back along with the new rows.
    const bool created =
        hasHeader_ ? database.ExecuteSQL("DROP TABLE [" + sheetName_ + "$A1:IV65536]") &&
                         database.ExecuteSQL("CREATE TABLE [" + sheetName_ + "$A1:IV65536] (" + ColumnList())
                   : database.ExecuteSQL("CREATE TABLE [" + sheetName_ + "] (" + ColumnList());
    return created && InsertRows(database, sheetName_, 1, rows_.size());
}

bool CXLSOperator::Commit() {
    if (!usable_) {
        return false;
    }
    if (headerNames_.empty()) {
        refusal_ = "the table has no header list";
        return false;
    }
    platform::sheets::OdbcDatabase database;
    if (!database.OpenEx(connect_) || !database.BeginTrans()) {
        refusal_ = database.error();
        return false;
    }
    // From here on AddRow commits by itself, even if this commit fails.
    holdBack_ = false;
    // The backup, the table and its rows reach the file together or not at all.
    if (!RunCommit(database)) {
        // The error text is taken before Rollback, so that it describes the step that failed.
        refusal_ = database.error();
        database.Rollback();
        return false;
    }
    if (!database.CommitTrans()) {
        refusal_ = database.error();
        return false;
    }
    // The sheet now exists, so a later Commit on this object drops and recreates it, without
    // another backup.
    hasHeader_ = true;
    backup_ = false;
    return true;
}

bool WriteXls(const std::string& path, const std::string& sheetName, const std::string& text) {
    CRowTable table;
    if (!table.Parse(text)) {
        return false;
    }
    CXLSOperator xls(path, sheetName, true);
    if (!xls.Usable()) {
        LogRefusal(path, xls.Refusal() + ", nothing written");
        return false;
    }
    // Without the hold AddRow would commit row by row, and a refusal in the middle would leave the
    // earlier rows in the file.
    xls.HoldChangesUntilCommit();
    if (!xls.AddHeaders(table.Headers())) {
        LogRefusal(path, "the header list is not the sheet's, nothing written");
        return false;
    }
    std::size_t number = 0;
    while (std::optional<RowRecord> record = table.NextRow()) {
        ++number;
        std::vector<std::string> values;
        for (const std::optional<std::string>& slot : *record) {
            // An empty slot becomes "", which keeps one value per header, because AddRow matches
            // values to columns by position.
            values.push_back(slot.value_or(""));
        }
        // A table of which a row cannot be written is written not at all: the workbook stays as it was.
        if (!xls.AddRow(values)) {
            LogRefusal(path, "row " + std::to_string(number) + " was refused, nothing written");
            return false;
        }
    }
    if (!xls.Commit()) {
        LogRefusal(path, xls.Refusal() + ", nothing written");
        return false;
    }
    return true;
}

}  // namespace Sheetio
