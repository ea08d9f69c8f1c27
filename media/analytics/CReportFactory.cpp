#include "media/analytics/CReportFactory.h"

#include "media/analytics/CCommmonReport.h"

namespace Avcore {

CReportFactory& CReportFactory::Instance() {
    static CReportFactory* factory = [] {
        auto* made = new CReportFactory();
        made->Register("CommonReport", &CCommmonReport::Create);
        return made;
    }();
    return *factory;
}

}  // namespace Avcore
