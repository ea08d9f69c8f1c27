#include "media/analytics/CTrafficCarReport.h"

#include <new>

#include "framework/JsonText.h"
#include "media/analytics/SheetExport.h"
#include "platform/FileUtf8.h"
#include "platform/WholeFile.h"

namespace Avcore {
namespace {

constexpr const char* kWorkbookExtension = ".xlsx";

}  // namespace

IReport* CTrafficCarReport::Create(const ComponentContext* context) {
    return new (std::nothrow) CTrafficCarReport(context);
}

bool CTrafficCarReport::ParseData(const char* data) {
    Json::Value root;
    if (data == nullptr || !Foundation::ParseJson(data, root) || !root.isObject()) {
        return false;
    }
    if (root.isMember("RowHeader")) {
        columns_.clear();
        for (const Json::Value& name : root["RowHeader"]) {
            const bool scalar = !name.isArray() && !name.isObject() && !name.isNull();
            columns_.push_back(scalar ? name.asString() : std::string());
        }
    }
    if (root.isMember("RowInformation")) {
        rows_ = root["RowInformation"];
        mode_ = 1;
    } else {
        mode_ = 2;
    }
    sheet_ = root["Title"].isString() ? root["Title"].asString() : "Default";
    input_ = data;
    return true;
}

bool CTrafficCarReport::MakeReport(int /*nTimeType*/, int /*nDirectionStat*/, int nShapeType,
                                   const char* path, const char* extension) {
    const std::string kind = extension == nullptr ? "" : extension;
    if (path == nullptr || (kind.find("xls") == std::string::npos && kind.find("csv") == std::string::npos)) {
        return false;
    }
    // A cell table goes through the workbook calls, which write an Open XML workbook: a path that
    // names another format (".csv", ".xls") would hold a file its readers cannot read.
    if (mode_ == 2 && kind != kWorkbookExtension) {
        return false;
    }
    if (FileExists(path) && IsFileInUse(path)) {
        return false;
    }
    if (nShapeType == 0) {
        return ExportTable(path);
    }
    // A report that replaces the earlier one is made as a new file beside it, and takes its place
    // only when whole: a failure leaves the earlier report.
    platform::WholeFile replacement(path, true);
    return replacement.CommitWritten(ExportTable(replacement.TemporaryPath().c_str()));
}

bool CTrafficCarReport::ExportTable(const char* path) const {
    if (mode_ == 1) {
        Json::Value table(Json::objectValue);
        table["RowHeader"] = Json::Value(Json::arrayValue);
        for (const std::string& column : columns_) {
            table["RowHeader"].append(column);
        }
        table["RowInfomation"] = rows_;
        return ExportCsvFile(context_, path, sheet_, Foundation::WriteFastJson(table));
    }
    if (mode_ == 2) {
        return ExportSheetFile(context_, path, sheet_, input_);
    }
    return false;
}

}  // namespace Avcore
