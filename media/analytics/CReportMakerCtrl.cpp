#include "media/analytics/CReportMakerCtrl.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/MethodRegistry.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "media/analytics/CReportBkDrawer.h"
#include "media/analytics/CReportFactory.h"
#include "media/core/utils/PathParts.h"
#include "media/players/PanekitLibrary.h"
#include "platform/FileUtf8.h"
#include "platform/PathLock.h"

namespace Avcore {

CReportMakerCtrl::CReportMakerCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CReportMakerCtrl::OnImplComLoaded));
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
    // path outside those folders or one that cannot be written. Answered later: a table is written, and a
    // chart drawn and written, on the page's worker.
    bindings_.RegisterMethod(
        "MakeReport", Foundation::kIdInParamsLevel,
        Foundation::MakeComMethod(this, &C::MakeReportLater, "nTimeType", "nDirectionStat", "nShapeType",
                                  "pchData", "pchPicturePath", "id"));
    // Page method "MakeReport" (nTimeType, nDirectionStat, nShapeType, pchData, pchPicturePath): the same for
    // a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("MakeReport", 0,
                             Foundation::MakeComMethod(this, &C::MakeReport, "nTimeType", "nDirectionStat",
                                                       "nShapeType", "pchData", "pchPicturePath"));
}

CReportMakerCtrl::~CReportMakerCtrl() {
    alive_->store(false);
    bindings_.Release();
}

void CReportMakerCtrl::OnImplComLoaded() {
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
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

bool CReportMakerCtrl::Accept(const Foundation::WritePath& picturePath, Started& started) {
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
    started.path = pchPicturePath;
    std::vector<char> path(pchPicturePath, pchPicturePath + std::strlen(pchPicturePath) + 1);
    const char* extension = GetFileExtensionPart(path.data());
    started.extension = extension == nullptr ? "" : extension;
    return true;
}

std::optional<std::string> CReportMakerCtrl::NameOf(const std::string& data) {
    Json::Value root;
    if (!Foundation::ParseJson(data.c_str(), root)) {
        return std::nullopt;
    }
    // A "reportType" that is not a string counts as absent.
    return ReportTypeOf(data.c_str());
}

bool CReportMakerCtrl::MakeFor(const std::string& name, Started& started) {
    // The report takes the sets it uses now, through a context of its own that lives as long as it.
    started.context = std::make_shared<ComponentContext>();
    ComponentContext::CopyFrom(*started.context, context_);
    started.report.reset(CReportFactory::Instance().Create(name, started.context.get()));
    return started.report != nullptr;
}

bool CReportMakerCtrl::Finish(const Started& started, const Layout& layout, const std::string& data) {
    platform::PathLock lock(started.path);
    // Every failure of a report, also one its parser did not foresee, is the answer false.
    try {
        return started.report->ParseData(data.c_str()) &&
               started.report->MakeReport(layout.timeType, layout.directionStat, layout.shapeType,
                                          started.path.c_str(), started.extension.c_str());
    } catch (...) {
        return false;
    }
}

bool CReportMakerCtrl::IsTable(const std::string& extension) {
    std::string lower = extension;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower == ".csv" || lower == ".xls" || lower == ".xlsx";
}

bool CReportMakerCtrl::MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* pchData,
                                  const Foundation::WritePath& picturePath) {
    Started started;
    if (!Accept(picturePath, started) || pchData == nullptr) {
        return false;
    }
    const std::string data = pchData;
    const std::optional<std::string> name = NameOf(data);
    return name && MakeFor(*name, started) &&
           Finish(started, Layout{nTimeType, nDirectionStat, nShapeType}, data);
}

std::shared_ptr<Panekit::IView> CReportMakerCtrl::ViewToDrawOn(
    const std::shared_ptr<ComponentContext>& context) {
    const auto display =
        Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context.get(), "");
    if (CReportBkDrawer::FirstViewPainter(display.get()) == nullptr) {
        return nullptr;
    }
    Panekit::IView* view = PanekitLibrary::CreateView(*context, "report");
    if (view == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<Panekit::IView>(
        view, [context](Panekit::IView* made) { PanekitLibrary::DestroyView(*context, made); });
}

// The data's JSON is read on the worker, the report is made here (it takes the component's sets), and
// the table is written, or the chart drawn and written, on the worker. The chart draws with a view of
// its own, which lives as long as the work: the display's views are the component thread's.
void CReportMakerCtrl::MakeReportLater(int nTimeType, int nDirectionStat, int nShapeType, const char* pchData,
                                       const Foundation::WritePath& picturePath, int id) {
    Started started;
    if (!Accept(picturePath, started) || pchData == nullptr) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    const Layout layout{nTimeType, nDirectionStat, nShapeType};
    auto data = std::make_shared<const std::string>(pchData);
    auto named = [this, id, started, layout, data](std::optional<std::string> name) mutable {
        if (!name || !MakeFor(*name, started)) {
            Foundation::SendLaterAnswer(&context_, id, false);
            return;
        }
        std::shared_ptr<Panekit::IView> view;
        if (!IsTable(started.extension)) {
            // With no view to draw on, the chart fails here as it does at once.
            view = ViewToDrawOn(started.context);
            if (view == nullptr) {
            Foundation::SendLaterAnswer(&context_, id, Finish(started, layout, *data));
            return;
        }
            started.report->DrawWith(view->GetRenderer(nullptr));
        }
        auto run = [started, layout, data, view] { return Finish(started, layout, *data); };
        auto done = [this, id](bool made) { Foundation::SendLaterAnswer(&context_, id, made); };
        if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
            Foundation::SendLaterAnswer(&context_, id, false);
        }
    };
    if (!PostPageWork(
            pageWorker_.get(), alive_, [data] { return NameOf(*data); }, std::move(named))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

}  // namespace Avcore
