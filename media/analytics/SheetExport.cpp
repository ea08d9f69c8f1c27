/*
 * Exports report data through a spreadsheet library whose functions are looked up by name at each
 * call. CImportExcelFile takes the page's JSON in SetData, reshapes it for its kind and keeps the
 * text; WriteFile then passes that text to ExportCsvFile or ExportSheetFile. Both of these go
 * through the CallSheetio helpers, which answer false when a function is not found. SetData must
 * therefore come before WriteFile. CImportFactory registers a maker for each of the two kinds.
 */
#include "media/analytics/SheetExport.h"

#include "framework/JsonText.h"
#include "platform/FileUtf8.h"

namespace Avcore {
namespace {

using Export1 = bool (*)(const char*);
using Export2 = bool (*)(const char*, const char*);
using Export3 = bool (*)(const char*, const char*, const char*);

// `Export` must match the real signature of the function called `name`: the cast is unchecked, and
// a call through a wrong type is undefined behaviour.
template <class Export>
Export Find(const Foundation::ResolveFunctionSlot& resolver, const char* name) {
    if (resolver.empty() || name == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Export>(resolver(kSheetModule, name));
}

// Returns a reference, so the empty resolver for a null context has to be static. Find answers
// null for it, and every library call then fails without a special case.
const Foundation::ResolveFunctionSlot& ResolverOf(const ComponentContext* context) {
    static const Foundation::ResolveFunctionSlot none;
    return context == nullptr ? none : context->ResolveFunction;
}

}  // namespace

bool CallSheetioCheckWrite(const Foundation::ResolveFunctionSlot& resolver, const char* path,
                           const char* json) {
    return CallSheetio2(resolver, "FileOperation_Check_Write", path, json);
}

bool CallSheetioWrite(const Foundation::ResolveFunctionSlot& resolver, const char* path, const char* sheet,
                      const char* json) {
    const Export3 write = Find<Export3>(resolver, "FileOperation_Write");
    return write != nullptr && write(path, sheet, json);
}

// Serves any library function that takes two texts and returns bool; `name` picks the operation.
bool CallSheetio2(const Foundation::ResolveFunctionSlot& resolver, const char* name, const char* first,
                  const char* second) {
    const Export2 call = Find<Export2>(resolver, name);
    return call != nullptr && call(first, second);
}

bool CallSheetio1(const Foundation::ResolveFunctionSlot& resolver, const char* name, const char* first) {
    const Export1 call = Find<Export1>(resolver, name);
    return call != nullptr && call(first);
}

// The platform's code page for the library's texts is UTF-8, so the texts go on as they are.
bool ExportCsvFile(const ComponentContext* context, const std::string& path, const std::string& sheet,
                   const std::string& json) {
    const Foundation::ResolveFunctionSlot& resolver = ResolverOf(context);
    // The library's check gets the same path and JSON as the write, and a refusal ends the export
    // before anything is written.
    if (!CallSheetioCheckWrite(resolver, path.c_str(), json.c_str())) {
        return false;
    }
    return CallSheetioWrite(resolver, path.c_str(), sheet.c_str(), json.c_str());
}

bool ExportSheetFile(const ComponentContext* context, const std::string& path, const std::string& sheet,
                     const std::string& json) {
    const Foundation::ResolveFunctionSlot& resolver = ResolverOf(context);
    // An existing file is opened and a missing one created; both functions take the path and the
    // sheet name, so one call covers them.
    const bool opened = CallSheetio2(
        resolver, FileExists(path.c_str()) ? "FileOperation_OpenExcel" : "FileOperation_CreateExcel",
        path.c_str(), sheet.c_str());
    // Only a write that passed is saved: a half-written workbook never replaces the user's file.
    const bool written =
        opened && CallSheetio2(resolver, "FileOperation_WriteExcel", path.c_str(), json.c_str());
    const bool saved = written && CallSheetio1(resolver, "FileOperation_SaveExcel", path.c_str());
    // Close is called whatever happened before, even after a failed open, so that no early exit
    // leaves the workbook open. Its own failure makes the export fail too.
    const bool closed = CallSheetio1(resolver, "FileOperation_CloseExcel", path.c_str());
    return opened && written && saved && closed;
}

CImportExcelFile::CImportExcelFile(const ComponentContext* context, std::string kind)
    : context_(context), kind_(std::move(kind)) {}

// Text that does not parse to an object leaves sheet name and data as they were. A missing or null
// "sheetName" likewise keeps the earlier name.
void CImportExcelFile::SetData(std::string text) {
    Json::Value input;
    if (!Foundation::ParseJson(text.c_str(), input) || !input.isObject()) {
        return;
    }
    if (input.isMember("sheetName") && !input["sheetName"].isNull()) {
        sheet_ = input["sheetName"].asString();
    }
    if (kind_ == "xls") {
        Json::Value output;
        const Json::Value& header = input["RowHeader"];
        const Json::Value& rows = input["Data"];
        if (header.isArray() && !rows.isNull()) {
            // The header is copied first because the row loop takes its column names from the copy
            // in `output`.
            for (Json::ArrayIndex i = 0; i < header.size(); ++i) {
                output["RowHeader"][i] = header[i].asString();
            }
            // Counts the rows left out so far, so that the stored rows stay without gaps.
            int skipped = 0;
            for (Json::ArrayIndex j = 0; rows.isArray() && j < rows.size(); ++j) {
                const Json::Value& content = rows[j]["Content"];
                for (Json::ArrayIndex i = 0; content.isArray() && i < content.size(); ++i) {
                    const std::string cell = content[i].asString();
                    // The index is tested first because operator[] on a non-const Json::Value
                    // would add the missing element to RowHeader.
                    const std::string name = output["RowHeader"].isValidIndex(i)
                                                 ? output["RowHeader"][i].asString()
                                                 : std::string();
                    // A cell equal to its column's name marks a repeated header and ends the row.
                    // If row 0 starts that way, `skipped` becomes 1 and row 1 is stored at index 1
                    // - 1 = 0.
                    if (cell == name) {
                        ++skipped;
                        break;
                    }
                    output["RowInfomation"][static_cast<Json::ArrayIndex>(static_cast<int>(j) - skipped)]
                          [name] = cell;
                }
            }
        }
        data_ = Foundation::WriteFastJson(output);
        return;
    }
    // Both members are needed; without either, the data kept so far stays. They are passed on
    // unchanged, and other members are dropped.
    if (kind_ == "xlsx" && !input["CellFormat"].isNull() && !input["Data"].isNull()) {
        Json::Value output(Json::objectValue);
        output["CellFormat"] = input["CellFormat"];
        output["Data"] = input["Data"];
        data_ = Foundation::WriteFastJson(output);
    }
}

// Refuses an empty path, and also an object that holds no data or no sheet name yet.
bool CImportExcelFile::WriteFile(std::string path) {
    if (path.empty() || data_.empty() || sheet_.empty()) {
        return false;
    }
    // Only an existing file can be in use, so a new path skips that test.
    if (FileExists(path.c_str()) && IsFileInUse(path.c_str())) {
        return false;
    }
    if (kind_ == "xls") {
        // The "xls" kind goes through the check-and-write pair, not through the workbook calls
        // that "xlsx" uses.
        return ExportCsvFile(context_, path, sheet_, data_);
    }
    if (kind_ == "xlsx") {
        return ExportSheetFile(context_, path, sheet_, data_);
    }
    return false;
}

CImportFactory& CImportFactory::Instance() {
    // The static initialiser runs once, even with several threads calling, so both kinds are
    // registered before anyone gets the factory. The object is never deleted and so stays usable
    // while other statics are destroyed at exit.
    static CImportFactory* factory = [] {
        auto* made = new CImportFactory();
        made->Register("xls", [](const ComponentContext* context) -> ImportMultiFile* {
            return new CImportExcelFile(context, "xls");
        });
        made->Register("xlsx", [](const ComponentContext* context) -> ImportMultiFile* {
            return new CImportExcelFile(context, "xlsx");
        });
        return made;
    }();
    return *factory;
}

}  // namespace Avcore
