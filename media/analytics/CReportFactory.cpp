#include "media/analytics/CReportFactory.h"

#include "media/analytics/CCommmonReport.h"
#include "media/analytics/CPeriodReports.h"

namespace Avcore {

CReportFactory& CReportFactory::Instance() {
    static CReportFactory* factory = [] {
        auto* made = new CReportFactory();
        made->Register("CommonReport", &CCommmonReport::Create);
        made->Register("ManNumDetection", &CManNumDetectionReport::Create);
        made->Register("NumberStat", &CNumberStatReport::Create);
        made->Register("objectDetect", &CObjectDetectReport::Create);
        return made;
    }();
    return *factory;
}

}  // namespace Avcore
