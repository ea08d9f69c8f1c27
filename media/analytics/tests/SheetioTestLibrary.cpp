// A spreadsheet writer for the report tests, loaded as "Sheetio" from the tests' own folder. Every
// call is logged with its arguments in order; each export answers from a script the test sets, and
// without one behaves as the writer does: the write check, CSV files (integers "%d", unsigned values
// "%u", reals "%.2f", texts as they are, anything else an empty cell) and a table of open workbooks.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <json/json.h>

namespace {

// Guards the log, the script and the open set. Each export locks it once on entry and the helpers
// expect it held. std::mutex is not recursive, so a helper must not lock it and one export must
// not call another.
std::mutex g_mutex;
std::string g_log;
std::map<std::string, int> g_script;  // export name -> 0 or 1; absent: the writer's own answer
// Paths between a create or open and their close. Unscripted writes, saves and closes succeed only
// for a path in here.
std::set<std::string> g_open;

// The exports log before they look at the script, so a call scripted to fail still shows up.
void Log(const std::string& call) {
    g_log += call + "\n";
}

// Answers -1 when nothing is scripted for the name. Callers take any value from 0 up as scripted
// and compare it with 1, so a script of 2 answers false just as 0 does.
int Scripted(const char* name) {
    auto found = g_script.find(name);
    return found == g_script.end() ? -1 : found->second;
}

// The dot is part of the result and case counts: "a.csv" gives ".csv", while "a.CSV" gives ".CSV",
// which no caller accepts. A dot in a folder name alone gives something like ".d/file", which
// matches nothing either.
std::string Extension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// Null text answers false without reaching the reader. The parser's error text is collected only
// because parse takes a place for it, and is then dropped.
bool Parse(const char* text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    return text != nullptr && reader->parse(text, text + length, &root, &errors);
}

// The order of the tests matters, because jsoncpp counts integers as doubles too. 7 gives "7";
// 3000000000 is too big for an int and goes through the unsigned case; 5000000000 fits neither and
// becomes "5000000000.00". A real with a whole value, such as 2.0, passes isInt and gives "2".
// Null, booleans, arrays and objects give an empty cell.
std::string Cell(const Json::Value& value) {
    char text[64];
    if (value.isInt()) {
        std::snprintf(text, sizeof text, "%d", value.asInt());
        return text;
    }
    if (value.isUInt()) {
        std::snprintf(text, sizeof text, "%u", value.asUInt());
        return text;
    }
    if (value.isDouble()) {
        std::snprintf(text, sizeof text, "%.2f", value.asDouble());
        return text;
    }
    return value.isString() ? value.asString() : std::string();
}

// The extension is tested first, so JSON is not parsed for other kinds of file. isObject has to
// come before isMember, which jsoncpp allows only on objects and null. RowHeader need only be
// present and not null here; WriteCsv goes further and wants an array.
bool CheckWrite(const std::string& path, const char* json) {
    const std::string extension = Extension(path);
    Json::Value root;
    return (extension == ".xls" || extension == ".csv") && Parse(json, root) && root.isObject() &&
           root.isMember("RowHeader") && !root["RowHeader"].isNull();
}

bool WriteCsv(const std::string& path, const char* json) {
    Json::Value root;
    // The JSON is judged before the file is opened, because "wb" empties an existing file and
    // refused data must leave it as it was.
    if (!Parse(json, root) || !root.isObject() || !root["RowHeader"].isArray()) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const Json::Value& header = root["RowHeader"];
    std::string text;
    for (Json::ArrayIndex i = 0; i < header.size(); ++i) {
        text += (i == 0 ? "" : ",") + header[i].asString();
    }
    text += "\n";
    // A missing "RowInfomation" is added as null by this lookup and loops zero times, which leaves
    // a file with the header line only.
    for (const Json::Value& row : root["RowInfomation"]) {
        for (Json::ArrayIndex i = 0; i < header.size(); ++i) {
            // Cells follow the header's order, not the row's. Under Day,In,Rate the row
            // {"Day":"x","In":-3} gives "x,-3,": a missing key reads as null and becomes an empty
            // cell, and keys not in the header are left out.
            text += (i == 0 ? "" : ",") + Cell(row[header[i].asString()]);
        }
        text += "\n";
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands on the left of && so that the file is closed even after a short write. A
    // failed close counts as a failed write, since buffered data may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// Building a std::string from a null pointer is undefined, so null arguments are logged as a
// visible word.
std::string Text(const char* text) {
    return text == nullptr ? "(null)" : text;
}

}  // namespace

// Keeps the functions findable by name even when the library is built with hidden symbols; extern
// "C" below keeps those names unmangled.
#define SHEETIO_EXPORT __attribute__((visibility("default")))

extern "C" {

SHEETIO_EXPORT bool FileOperation_Check_Write(const char* path, const char* json) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("FileOperation_Check_Write(" + Text(path) + ", " + Text(json) + ")");
    const int scripted = Scripted("FileOperation_Check_Write");
    // The null test has to precede CheckWrite, whose path parameter is a std::string.
    return scripted >= 0 ? scripted == 1 : path != nullptr && CheckWrite(path, json);
}

SHEETIO_EXPORT bool FileOperation_Write(const char* path, const char* sheet, const char* json) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("FileOperation_Write(" + Text(path) + ", " + Text(sheet) + ", " + Text(json) + ")");
    const int scripted = Scripted("FileOperation_Write");
    // A scripted answer returns before any work: even a scripted 1 leaves no file behind.
    if (scripted >= 0) {
        return scripted == 1;
    }
    if (path == nullptr) {
        return false;
    }
    const std::string extension = Extension(path);
    if (extension == ".csv") {
        return WriteCsv(path, json);
    }
    // A workbook through the spreadsheet driver is not written here; its sheet is counted done.
    Json::Value root;
    return extension == ".xls" && Parse(json, root) && root.isObject() && root["RowHeader"].isArray();
}

SHEETIO_EXPORT bool FileOperation_CreateExcel(const char* path, const char* sheet) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("FileOperation_CreateExcel(" + Text(path) + ", " + Text(sheet) + ")");
    const int scripted = Scripted("FileOperation_CreateExcel");
    // A scripted create does not touch g_open. With create scripted to 1, an unscripted WriteExcel
    // on the same path still answers false.
    if (scripted >= 0) {
        return scripted == 1;
    }
    if (path != nullptr) {
        g_open.insert(path);
    }
    return path != nullptr;
}

// Behaves as the create does: no look at the disk is taken, and the sheet name goes only into the
// log.
SHEETIO_EXPORT bool FileOperation_OpenExcel(const char* path, const char* sheet) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("FileOperation_OpenExcel(" + Text(path) + ", " + Text(sheet) + ")");
    const int scripted = Scripted("FileOperation_OpenExcel");
    if (scripted >= 0) {
        return scripted == 1;
    }
    if (path != nullptr) {
        g_open.insert(path);
    }
    return path != nullptr;
}

SHEETIO_EXPORT bool FileOperation_WriteExcel(const char* path, const char* json) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("FileOperation_WriteExcel(" + Text(path) + ", " + Text(json) + ")");
    const int scripted = Scripted("FileOperation_WriteExcel");
    Json::Value root;
    // Any JSON that parses is accepted, and its content is kept nowhere but in the log.
    return scripted >= 0 ? scripted == 1 : path != nullptr && g_open.count(path) != 0 && Parse(json, root);
}

SHEETIO_EXPORT bool FileOperation_SaveExcel(const char* path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("FileOperation_SaveExcel(" + Text(path) + ")");
    const int scripted = Scripted("FileOperation_SaveExcel");
    // Saving leaves the path open, so it can be written and saved again before the close.
    return scripted >= 0 ? scripted == 1 : path != nullptr && g_open.count(path) != 0;
}

SHEETIO_EXPORT bool FileOperation_CloseExcel(const char* path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Log("FileOperation_CloseExcel(" + Text(path) + ")");
    const int scripted = Scripted("FileOperation_CloseExcel");
    if (scripted >= 0) {
        return scripted == 1;
    }
    // erase answers how many entries it removed, so closing a path twice, or one never opened, is
    // false.
    return path != nullptr && g_open.erase(path) != 0;
}

// The test's side: the log (copied into the buffer, its length answered), the script, a reset.
SHEETIO_EXPORT int SheetioTest_Log(char* buffer, int size) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (buffer != nullptr && size > 0) {
        // Copies at most size bytes and adds no terminator, yet answers the whole length: with a
        // log of 25 characters and a buffer of 10, 10 are copied and 25 is returned.
        const std::size_t n = std::min(g_log.size(), static_cast<std::size_t>(size));
        std::memcpy(buffer, g_log.data(), n);
    }
    return static_cast<int>(g_log.size());
}

SHEETIO_EXPORT void SheetioTest_Script(const char* name, int answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A negative answer takes the script away and gives the export its own behaviour back.
    // Otherwise the script holds for every later call until it is changed or reset.
    if (answer < 0) {
        g_script.erase(name);
    } else {
        g_script[name] = answer;
    }
}

SHEETIO_EXPORT void SheetioTest_Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.clear();
    g_script.clear();
    g_open.clear();
}

}  // extern "C"
