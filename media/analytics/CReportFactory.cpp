#include "media/analytics/CReportFactory.h"

namespace Avcore {

CReportFactory& CReportFactory::Instance() {
    static CReportFactory* factory = [] {
        auto* made = new CReportFactory();
        return made;
    }();
    return *factory;
}

}  // namespace Avcore
