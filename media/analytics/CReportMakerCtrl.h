#pragma once
// The page method "MakeReport": the page's statistics, as a JSON text, become one report file at
// the page's path (a chart picture or a row table), made by a report type chosen by name.
#include <memory>
#include <optional>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "media/analytics/IReport.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CReportMakerCtrl {
  public:
    static constexpr std::size_t kMaxPathLength = 260;

    explicit CReportMakerCtrl(const ComponentContext* context);
    CReportMakerCtrl(const CReportMakerCtrl&) = delete;
    CReportMakerCtrl& operator=(const CReportMakerCtrl&) = delete;
    ~CReportMakerCtrl();

    // Page method, and its form that answers later.
    bool MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* pchData,
                    const Foundation::WritePath& picturePath);
    void MakeReportLater(int nTimeType, int nDirectionStat, int nShapeType, const char* pchData,
                         const Foundation::WritePath& picturePath, int id);

    // The report type the data names: its "reportType" string, or (absent, null or empty) the
    // first of the searched names found anywhere in the text; empty when none is.
    static std::string ReportTypeOf(const char* data);

  private:
    // A report from its start on: what it needs of the component is taken when it starts (its sets,
    // through a context of its own), so that the rest may run on the page's worker.
    struct Started {
        std::shared_ptr<ComponentContext> context;
        std::shared_ptr<IReport> report;
        std::string path;
        std::string extension;
    };
    struct Layout {
        int timeType = 0;
        int directionStat = 0;
        int shapeType = 0;
    };

    void OnImplComLoaded();
    // The path checked and its folder made; false when refused.
    bool Accept(const Foundation::WritePath& picturePath, Started& started);
    // The report type the data names; none when the data is not JSON.
    static std::optional<std::string> NameOf(const std::string& data);
    // The report of that name made (on the component thread); false when there is none.
    bool MakeFor(const std::string& name, Started& started);
    // A view of the report's own for a chart drawn on the page's worker (its painter draws only into
    // the canvas it is given); none while the display has no view to draw with, or no view is made.
    static std::shared_ptr<Panekit::IView> ViewToDrawOn(const std::shared_ptr<ComponentContext>& context);
    // The data parsed and the file written, under the file's lock.
    static bool Finish(const Started& started, const Layout& layout, const std::string& data);
    static bool IsTable(const std::string& extension);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    LivenessFlag alive_ = MakeLivenessFlag();
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CReportMakerCtrl);
