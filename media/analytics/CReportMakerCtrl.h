#pragma once
// The page method "MakeReport": the page's statistics, as a JSON text, become one report file at
// the page's path (a chart picture or a row table), made by a report type chosen by name.
#include <string>

#include "framework/LocalPath.h"
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CReportMakerCtrl {
  public:
    static constexpr std::size_t kMaxPathLength = 260;

    explicit CReportMakerCtrl(const ComponentContext* context);
    CReportMakerCtrl(const CReportMakerCtrl&) = delete;
    CReportMakerCtrl& operator=(const CReportMakerCtrl&) = delete;
    ~CReportMakerCtrl();

    // Page method.
    bool MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* pchData,
                    const Foundation::WritePath& picturePath);

    // The report type the data names: its "reportType" string, or (absent, null or empty) the
    // first of the searched names found anywhere in the text; empty when none is.
    static std::string ReportTypeOf(const char* data);

  private:
    ComponentContext context_{};
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CReportMakerCtrl);
