#include "sheets/CXLSOperator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "framework/LogWriter.h"
#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/OdbcInstaller.h"
#include "platform/sheets/OdbcRecordset.h"
#include "sheets/CRowTable.h"

namespace Sheetio {

namespace {

constexpr std::size_t kDriverListBytes = 2000;

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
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
        return;
    }
    driver_ = FindDriver();
    // The driver makes a missing workbook when the connection opens; until a commit fills it, it is
    // this writer's to remove.
    madeFile_ = !FileExists(path);
    connect_ = "DRIVER={" + driver_ + "};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"" + path +
               "\";DBQ=" + path;
    if (ReadSheet() && backup_ && hasHeader_) {
        MakeBackup();
    }
}

CXLSOperator::~CXLSOperator() {
    if (database_) {
        database_->Close();
    }
    // A workbook this writer made and never wrote whole leaves no empty file under the report's name;
    // one that another writer has filled meanwhile stays.
    platform::sheets::Workbook workbook;
    if (madeFile_ && platform::sheets::BiffWorkbookFile::Read(path_, workbook) && workbook.sheets.empty()) {
        ::unlink(path_.c_str());
    }
}

std::string CXLSOperator::FindDriver() {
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
    database_ = std::make_unique<platform::sheets::OdbcDatabase>();
    if (!database_->OpenEx(connect_)) {
        database_.reset();
        return false;
    }
    platform::sheets::OdbcRecordset records;
    if (!records.Open(*database_, "SELECT * FROM [" + sheetName_ + "$A1:IV65536]")) {
        database_->Close();
        database_.reset();
        return false;
    }
    if (records.FieldCount() > 0) {
        for (int i = 0; i < records.FieldCount(); ++i) {
            headerNames_.push_back(records.FieldName(i));
        }
        columnCount_ = headerNames_.size();
        rows_.push_back(headerNames_);
        hasHeader_ = true;
        for (; !records.IsEOF(); records.MoveNext()) {
            std::vector<std::string> values(static_cast<std::size_t>(records.FieldCount()));
            for (int i = 0; i < records.FieldCount(); ++i) {
                records.GetFieldValue(i, values[static_cast<std::size_t>(i)]);
            }
            rows_.push_back(std::move(values));
        }
    }
    records.Close();
    database_->Close();
    database_.reset();
    return true;
}

void CXLSOperator::MakeBackup() {
    const std::string sheet = sheetName_;
    sheetName_ = kBackupSheet;
    hasHeader_ = false;
    // Fails when an earlier write made the backup already: then it stays as it was.
    if (!Commit()) {
        backup_ = false;
    }
    sheetName_ = sheet;
    hasHeader_ = true;
}

bool CXLSOperator::StoreHeaderRow(const std::vector<std::string>& names) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() || names.size() < columnCount_) {
        return false;
    }
    // Names go into statements between brackets.
    for (const std::string& name : names) {
        if (name.find(']') != std::string::npos) {
            return false;
        }
    }
    columnCount_ = names.size();
    headerNames_ = names;
    if (rows_.empty()) {
        rows_.push_back(names);
    } else {
        rows_.front() = names;
    }
    return true;
}

bool CXLSOperator::AddHeaders(const std::vector<std::string>& names) {
    if (!usable_) {
        return false;
    }
    if (!hasHeader_) {
        columnCount_ = names.size();
        if (!StoreHeaderRow(names)) {
            return false;
        }
        rows_.resize(1);
        return true;
    }
    std::vector<std::string> all = rows_.front();
    for (const std::string& name : names) {
        if (std::find(all.begin(), all.end(), name) != all.end()) {
            return false;
        }
    }
    const std::size_t oldCount = columnCount_;
    all.insert(all.end(), names.begin(), names.end());
    if (!StoreHeaderRow(all)) {
        return false;
    }
    columnCount_ = std::max(oldCount, all.size());
    return true;
}

bool CXLSOperator::AddRow(const std::vector<std::string>& values) {
    if (!usable_ || columnCount_ == 0 || values.size() > headerNames_.size()) {
        return false;
    }
    rows_.push_back(values);
    return holdBack_ || Commit();
}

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

bool CXLSOperator::RunCommit(platform::sheets::OdbcDatabase& database) {
    if (hasHeader_) {
        if (!database.ExecuteSQL("DROP TABLE [" + sheetName_ + "$A1:IV65536]") ||
            !database.ExecuteSQL("CREATE TABLE [" + sheetName_ + "$A1:IV65536] (" + ColumnList())) {
            return false;
        }
    } else {
        if (!database.ExecuteSQL("CREATE TABLE [" + sheetName_ + "] (" + ColumnList())) {
            return false;
        }
        columnCount_ = headerNames_.size();
        hasHeader_ = true;
    }
    int n = 1;
    for (std::size_t r = 1; r < rows_.size(); ++r) {
        const std::vector<std::string>& values = rows_[r];
        std::string columns;
        std::string marks;
        for (std::size_t i = 0; i < values.size() && i < headerNames_.size(); ++i) {
            columns += (i > 0 ? ", [" : "[") + headerNames_[i] + "]";
            marks += i > 0 ? ", ?" : "?";
        }
        const std::string table = "[" + sheetName_ + "$A1:IV" + std::to_string(n) + "]";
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

bool CXLSOperator::Commit() {
    if (!usable_) {
        return false;
    }
    database_ = std::make_unique<platform::sheets::OdbcDatabase>();
    if (!database_->OpenEx(connect_)) {
        database_.reset();
        return false;
    }
    const bool ran = RunCommit(*database_);
    // Closing writes the workbook, with the rows inserted before any failure.
    const bool closed = database_->Close();
    database_.reset();
    holdBack_ = false;
    if (ran && closed) {
        madeFile_ = false;
    }
    return ran && closed;
}

bool WriteXls(const std::string& path, const std::string& sheetName, const std::string& text) {
    CRowTable table;
    if (!table.Parse(text)) {
        return false;
    }
    CXLSOperator xls(path, sheetName, true);
    if (!xls.Usable()) {
        return false;
    }
    xls.HoldChangesUntilCommit();
    // Headers the sheet has already are refused and the rows go under them; other refused headers
    // show in the rows, which then do not fit.
    if (!xls.AddHeaders(table.Headers())) {
        LogRefusal(path, "the header list was refused, the sheet's headers stay");
    }
    std::size_t number = 0;
    while (std::optional<RowRecord> record = table.NextRow()) {
        ++number;
        std::vector<std::string> values;
        for (const std::optional<std::string>& slot : *record) {
            values.push_back(slot.value_or(""));
        }
        // A table of which a row cannot be written is written not at all: the workbook stays as it was.
        if (!xls.AddRow(values)) {
            LogRefusal(path, "row " + std::to_string(number) + " was refused, nothing written");
            return false;
        }
    }
    return xls.Commit();
}

}  // namespace Sheetio
