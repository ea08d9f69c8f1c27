#include "media/analytics/CReportMakerCtrl.h"

#include <cstring>
#include <memory>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/JsonText.h"
#include "media/analytics/CReportFactory.h"
#include "framework/LocalPath.h"
#include "media/core/utils/PathParts.h"
#include "platform/FileUtf8.h"

namespace Avcore {

CReportMakerCtrl::CReportMakerCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CReportMakerCtrl;
    // Page method "MakeReport": draws the report of pchData (a JSON text of counts) by nTimeType,
    // nDirectionStat and nShapeType into the picture or table pchPicturePath (its folder made) inside a
    // folder a page may use; in a ".csv" table a text that begins with "=", "+", "-" or "@" and is not a
    // number is written with a leading "'", which a program reading the file sees, so that a spreadsheet
    // program opens it as text (numbers such as "-5" stay as they are); a ".xls" or ".xlsx" table that names
    // an existing workbook is added to it only when the workbook holds nothing the writer cannot keep (texts
    // and numbers, and in ".xlsx" also number formats, alignments, widths and heights) and, in ".xls", the
    // table's sheet is new or its header row is the table's header list in the same order; a workbook with a
    // formula, a merged range, another number format, a note, a picture or a link answers false, and any
    // report that fails leaves an existing workbook byte for byte and makes no new one; false for bad data, a
    // path outside those folders or one that cannot be written.
    bindings_.RegisterMethod("MakeReport", 0,
                             Foundation::MakeComMethod(this, &C::MakeReport, "nTimeType", "nDirectionStat",
                                                       "nShapeType", "pchData", "pchPicturePath"));
}

CReportMakerCtrl::~CReportMakerCtrl() {
    bindings_.Release();
}

std::string CReportMakerCtrl::ReportTypeOf(const char* data) {
    if (data == nullptr) {
        return "";
    }
    Json::Value root;
    if (Foundation::ParseJson(data, root) && root.isObject() && root.isMember("reportType") &&
        root["reportType"].isString() && !root["reportType"].asString().empty()) {
        return root["reportType"].asString();
    }
    static const char* const kSearched[] = {"AnalogAlarm",       "TrafficFlow", "objectDetect",
                                            "regionPeopleCount", "NumberStat",  "ManNumDetection",
                                            "TrafficFlowLane",   "TrafficCar"};
    for (const char* name : kSearched) {
        if (std::strstr(data, name) != nullptr) {
            return name;
        }
    }
    return "";
}

bool CReportMakerCtrl::MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* pchData,
                                  const Foundation::WritePath& picturePath) {
    // Checked as it became the parameter, before any folder is made for it: a refused path leaves
    // nothing behind.
    if (!picturePath || picturePath.Path().size() > kMaxPathLength) {
        return false;
    }
    const char* pchPicturePath = picturePath.c_str();
    // The folder of the path, made level by level when missing.
    // A path without any separator names a file in the current folder: nothing is made for it.
    std::vector<char> folder(pchPicturePath, pchPicturePath + std::strlen(pchPicturePath) + 1);
    if (std::strpbrk(pchPicturePath, "\\/") != nullptr) {
        SplitPathInPlace(folder.data());
        if (folder[0] != '\0' && !MakeDirectoryPath(folder.data())) {
            return false;
        }
    }
    Json::Value root;
    if (pchData == nullptr || !Foundation::ParseJson(pchData, root)) {
        return false;
    }
    // A "reportType" that is not a string counts as absent.
    const std::string name = ReportTypeOf(pchData);
    std::unique_ptr<IReport> report(CReportFactory::Instance().Create(name, &context_));
    if (!report) {
        return false;
    }
    std::vector<char> path(pchPicturePath, pchPicturePath + std::strlen(pchPicturePath) + 1);
    const char* extension = GetFileExtensionPart(path.data());
    // Every failure of a report, also one its parser did not foresee, is the answer false.
    try {
        return report->ParseData(pchData) &&
               report->MakeReport(nTimeType, nDirectionStat, nShapeType, pchPicturePath,
                                  extension == nullptr ? "" : extension);
    } catch (...) {
        return false;
    }
}

}  // namespace Avcore
