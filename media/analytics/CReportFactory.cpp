/*
 * Ties each report name that page data can carry to the Create function of its class, so
 * CReportMakerCtrl makes reports without knowing their types.
 */
#include "media/analytics/CReportFactory.h"

#include "media/analytics/CCommmonReport.h"
#include "media/analytics/CPeriodReports.h"
#include "media/analytics/CTrafficCarReport.h"
#include "media/analytics/CTrafficFlowLaneReport.h"
#include "media/analytics/CTrafficFlowReport.h"

namespace Avcore {

CReportFactory& CReportFactory::Instance() {
    // The initializer runs once even when threads race here; the table is never deleted, so it
    // outlives static destruction.
    static CReportFactory* factory = [] {
        auto* made = new CReportFactory();
        // Absent from the names ReportTypeOf searches for, so only an explicit "reportType" string
        // selects it.
        made->Register("CommonReport", &CCommmonReport::Create);
        made->Register("ManNumDetection", &CManNumDetectionReport::Create);
        made->Register("NumberStat", &CNumberStatReport::Create);
        made->Register("objectDetect", &CObjectDetectReport::Create);
        made->Register("TrafficCar", &CTrafficCarReport::Create);
        made->Register("TrafficFlowLane", &CTrafficFlowLaneReport::Create);
        made->Register("TrafficFlow", &CTrafficFlowReport::Create);
        return made;
    }();
    return *factory;
}

}  // namespace Avcore
