/*
 * Runs a small set of SQL statements against a workbook held in memory. OpenEx loads the file, or
 * starts empty when one is to be created, and the statements then change only that copy. The file
 * is written by CommitTrans or by Close, and only if something changed. A transaction keeps a full
 * copy of the workbook and of the changed mark, which Rollback puts back. Failures return false
 * through Fail, which stores the reason.
 */
#include "platform/sheets/OdbcDatabase.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/OdbcInstaller.h"
#include "platform/sheets/SqlStatement.h"

namespace platform::sheets {

namespace {

struct ConnectAttributes {
    std::string driver;
    std::string createDb;
    std::string dbq;
    bool readOnly = false;
};

// Takes off one outer pair only; a lone quote at either end stays part of the value.
std::string Unquoted(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// "KEY=value;KEY={braced value};..." with braces and quotes taken off.
ConnectAttributes ParseConnect(const std::string& connect) {
    ConnectAttributes attributes;
    std::size_t i = 0;
    while (i < connect.size()) {
        const std::size_t equals = connect.find('=', i);
        // Text with no further equals sign ends the parsing, and what was read so far counts.
        if (equals == std::string::npos) {
            break;
        }
        const std::string key = Upper(connect.substr(i, equals - i));
        std::size_t end = 0;
        std::string value;
        if (equals + 1 < connect.size() && connect[equals + 1] == '{') {
            // A braced value may contain semicolons: "DRIVER={A;B};DBQ=x.xls" gives "A;B". Without
            // a closing brace the value runs to the end, and the search for the next semicolon
            // then finds none. Text between the brace and the semicolon is dropped.
            end = connect.find('}', equals + 2);
            end = end == std::string::npos ? connect.size() : end;
            value = connect.substr(equals + 2, end - equals - 2);
            end = connect.find(';', end);
        } else {
            end = connect.find(';', equals + 1);
            value = Unquoted(
                connect.substr(equals + 1, (end == std::string::npos ? connect.size() : end) - equals - 1));
        }
        // A repeated key overwrites the earlier value, and unknown keys are passed over.
        if (key == "DRIVER") {
            attributes.driver = value;
        } else if (key == "CREATE_DB") {
            attributes.createDb = value;
        } else if (key == "DBQ") {
            attributes.dbq = value;
        } else if (key == "READONLY") {
            // Anything but FALSE or 0 turns it on, an empty value included.
            attributes.readOnly = Upper(value) != "FALSE" && value != "0";
        }
        if (end == std::string::npos) {
            break;
        }
        i = end + 1;
    }
    return attributes;
}

// True for whatever stat can find, directories included.
bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Column of each named header in row 1 of the sheet; false when a name is not there.
bool HeaderColumns(const Sheet& sheet, const std::vector<std::string>& names, std::vector<int>& columns) {
    // Cells are ordered by row, then column, so these two bounds enclose row 1 without a walk over
    // the whole sheet.
    const auto first = sheet.cells.lower_bound({1, 0});
    const auto end = sheet.cells.lower_bound({2, 0});
    for (const std::string& name : names) {
        // Columns count from 1, which leaves 0 free to mean not found. Names must match exactly,
        // letter case included, and the leftmost match wins.
        int found = 0;
        for (auto it = first; it != end && found == 0; ++it) {
            if (it->second.kind == Cell::Kind::Text && it->second.text == name) {
                found = it->first.second;
            }
        }
        if (found == 0) {
            return false;
        }
        columns.push_back(found);
    }
    return true;
}

}  // namespace

// Undoes an open transaction and writes earlier changes. A caller who needs the outcome of that
// write calls Close beforehand.
OdbcDatabase::~OdbcDatabase() {
    Close();
}

bool OdbcDatabase::Fail(const std::string& why) {
    error_ = why;
    return false;
}

bool OdbcDatabase::OpenEx(const std::string& connect) {
    // Comes first so that pending changes of the previous workbook go to its own path before path_
    // is replaced. It also means that a failed open leaves the object closed.
    Close();
    const ConnectAttributes attributes = ParseConnect(connect);
    const std::vector<std::string> drivers = OdbcInstaller::Drivers();
    if (attributes.driver.empty() ||
        std::find(drivers.begin(), drivers.end(), attributes.driver) == drivers.end()) {
        return Fail("data source name not found and no default driver specified");
    }
    // DBQ wins when both are given. CREATE_DB serves as the path otherwise, and its presence is
    // what permits a file that does not exist yet.
    const std::string path = attributes.dbq.empty() ? attributes.createDb : attributes.dbq;
    if (path.empty()) {
        return Fail("no workbook file named");
    }
    Workbook workbook;
    if (FileExists(path)) {
        if (!BiffWorkbookFile::Read(path, workbook)) {
            return Fail("the file is not a workbook");
        }
        // Writing back would lose what the engine does not hold: such a workbook is not changed.
        const std::string uncarried = attributes.readOnly ? "" : BiffWorkbookFile::Uncarried(path);
        if (!uncarried.empty()) {
            return Fail("the workbook holds " + uncarried + ", which this driver cannot write back");
        }
    } else if (attributes.createDb.empty()) {
        return Fail("the workbook file does not exist");
    }
    workbook_ = std::move(workbook);
    path_ = path;
    readOnly_ = attributes.readOnly;
    // Holds for a new workbook too: opening with CREATE_DB alone makes no file until a statement
    // changes something.
    changed_ = false;
    open_ = true;
    return true;
}

bool OdbcDatabase::Close() {
    if (!open_) {
        return true;
    }
    // Rolling back restores the changed mark as well, so the write below covers only what was done
    // outside the transaction.
    if (inTransaction_) {
        Rollback();
    }
    // Cleared whatever the write gives: after a failure the connection is closed and the workbook
    // in memory is gone.
    open_ = false;
    const bool written = !changed_ || BiffWorkbookFile::Write(path_, workbook_);
    changed_ = false;
    workbook_ = Workbook{};
    return written ? true : Fail("the workbook file cannot be written");
}

bool OdbcDatabase::BeginTrans() {
    if (!open_ || inTransaction_) {
        return Fail(open_ ? "a transaction is open already" : "the connection is closed");
    }
    // The whole workbook is copied, so the cost of a transaction grows with its size. The mark is
    // kept because earlier changes may still be unwritten.
    before_ = workbook_;
    changedBefore_ = changed_;
    inTransaction_ = true;
    return true;
}

bool OdbcDatabase::CommitTrans() {
    if (!inTransaction_) {
        return Fail("no transaction is open");
    }
    // Writes the entire workbook, including changes made before the transaction began. It must run
    // while inTransaction_ is still set, since Rollback refuses to work without it.
    if (changed_ && !BiffWorkbookFile::Write(path_, workbook_)) {
        Rollback();
        return Fail("the workbook file cannot be written");
    }
    inTransaction_ = false;
    before_ = Workbook{};
    changed_ = false;
    return true;
}

bool OdbcDatabase::Rollback() {
    if (!inTransaction_) {
        return Fail("no transaction is open");
    }
    workbook_ = std::move(before_);
    before_ = Workbook{};
    changed_ = changedBefore_;
    inTransaction_ = false;
    return true;
}

bool OdbcDatabase::ExecuteSQL(const std::string& sql) {
    // With no values given, an Insert that has placeholders fails on the parameter count.
    return ExecutePrepared(sql, {});
}

bool OdbcDatabase::ExecutePrepared(const std::string& sql, const std::vector<std::string>& parameters) {
    if (!open_) {
        return Fail("the connection is closed");
    }
    SqlStatement statement;
    if (!SqlStatement::Parse(sql, statement)) {
        return Fail("syntax error");
    }
    // Checked before dispatch, so Drop, Create and Insert need no test of their own.
    if (statement.kind != SqlStatement::Kind::Select && readOnly_) {
        return Fail("the workbook is read-only");
    }
    switch (statement.kind) {
        case SqlStatement::Kind::Drop:
            return Drop(statement);
        case SqlStatement::Kind::Create:
            return Create(statement);
        case SqlStatement::Kind::Insert:
            return Insert(statement, parameters);
        case SqlStatement::Kind::Select:
            // A Select falls through to the failure below; its sheet is obtained through
            // SelectedSheet.
            break;
    }
    return Fail("a query gives records: open a record set");
}

bool OdbcDatabase::Drop(const SqlStatement& statement) {
    Sheet* sheet = workbook_.FindSheet(statement.sheet);
    if (sheet == nullptr) {
        return Fail("no such table");
    }
    // A range loses its values but the sheet stays, so Create can later put headers into it again.
    // A whole sheet is removed.
    if (statement.range) {
        sheet->ClearValues(sheet->TableWidth());
    } else {
        // FindSheet points into the sheet list, so the distance from its start is the index: the
        // third sheet gives 2.
        workbook_.sheets.erase(workbook_.sheets.begin() + (sheet - workbook_.sheets.data()));
    }
    changed_ = true;
    return true;
}

bool OdbcDatabase::Create(const SqlStatement& statement) {
    std::vector<std::string> names = statement.columns;
    // Sorting puts equal names side by side for the duplicate test. It is done on a copy because
    // the statement's order decides the header columns.
    std::sort(names.begin(), names.end());
    if (names.empty() || std::adjacent_find(names.begin(), names.end()) != names.end() ||
        statement.columns.size() > static_cast<std::size_t>(kBiffColumns)) {
        return Fail("bad column list");
    }
    Sheet* sheet = workbook_.FindSheet(statement.sheet);
    if (sheet != nullptr && !statement.range) {
        return Fail("table already exists");
    }
    if (sheet == nullptr) {
        // The pointer is taken after the push, which may move the whole list.
        workbook_.sheets.push_back(Sheet{});
        sheet = &workbook_.sheets.back();
        sheet->name = statement.sheet;
    }
    for (std::size_t i = 0; i < statement.columns.size(); ++i) {
        // Headers fill row 1 from the left: two names go to A1 and B1. On an existing sheet this
        // overwrites only those cells.
        sheet->SetText(1, static_cast<int>(i) + 1, statement.columns[i]);
    }
    changed_ = true;
    return true;
}

bool OdbcDatabase::Insert(const SqlStatement& statement, const std::vector<std::string>& parameters) {
    if (parameters.size() != statement.parameters) {
        return Fail("wrong number of parameters");
    }
    Sheet* sheet = workbook_.FindSheet(statement.sheet);
    if (sheet == nullptr) {
        return Fail("no such table");
    }
    std::vector<int> columns;
    if (!HeaderColumns(*sheet, statement.columns, columns)) {
        return Fail("no such column");
    }
    const int width = sheet->TableWidth();
    // Row 1 is kept for headers, so data starts at row 2 even if nothing is used yet: max(0, 1) +
    // 1 = 2. With row 5 as the last used, the new one is 6.
    const int row = std::max(sheet->LastUsedRowIn(width), 1) + 1;
    if (row > kBiffRows) {
        return Fail("the sheet is full");
    }
    // Values go with columns by position, and each is stored as text, even one that looks like a
    // number.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sheet->SetText(row, columns[i], parameters[i]);
    }
    // A row of empty values still takes its place below the others.
    if (sheet->LastUsedRowIn(width) < row) {
        // Setting the kind is enough, since writing the file leaves out only cells of kind Empty.
        sheet->At(row, 1).kind = Cell::Kind::Text;
    }
    changed_ = true;
    return true;
}

// Gives null for a closed connection, a bad statement, one that is not a Select or an unknown
// sheet, and stores no reason. The pointer leads into workbook_, so it must not be kept across
// Close, Rollback or a statement that adds or removes sheets.
const Sheet* OdbcDatabase::SelectedSheet(const std::string& sql) const {
    SqlStatement statement;
    if (!open_ || !SqlStatement::Parse(sql, statement) || statement.kind != SqlStatement::Kind::Select) {
        return nullptr;
    }
    return workbook_.FindSheet(statement.sheet);
}

}  // namespace platform::sheets
