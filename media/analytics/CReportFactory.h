#pragma once
// The report types by name: "MakeReport" asks for a new report of the name the data gives.
#include "framework/ComponentContext.h"
#include "media/analytics/IReport.h"
#include "media/core/utils/CNamedFactory.h"

namespace Avcore {

class CReportFactory : public CNamedFactory<IReport, const ComponentContext*> {
  public:
    // The process-wide table, filled with the built report types on first use.
    static CReportFactory& Instance();
};

}  // namespace Avcore
