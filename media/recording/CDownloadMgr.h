#pragma once
// The one issuer of download request IDs: each download class registers a progress and a stop
// callback under a new ID (Partsdeck::IDownloadMgrSet), and the page asks "GetDownoadProgress" and
// "StopDownload" by that ID. The registry holds no download of its own. Component thread only.
#include <cstdint>
#include <map>

#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "interfaces/IDownloadMgrSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CDownloadMgr {
  public:
    using ProgressCallback = Partsdeck::IDownloadMgrSet::ProgressCallback;
    using StopCallback = Partsdeck::IDownloadMgrSet::StopCallback;

    explicit CDownloadMgr(const ComponentContext* context);
    CDownloadMgr(const CDownloadMgr&) = delete;
    CDownloadMgr& operator=(const CDownloadMgr&) = delete;
    ~CDownloadMgr();

    // Set slots.
    unsigned int AddDownloadTask(const ProgressCallback* progress, const StopCallback* stop);
    bool RemoveDownloadTask(unsigned int requestID);

    // Page methods.
    bool StopDownload(unsigned int requestID);
    int GetDownoadProgress(unsigned int requestID);

  private:
    struct Request {
        ProgressCallback progress;
        StopCallback stop;
    };

    void OnInterfaceInstantiation();

    ComponentContext context_{};
    std::map<uint32_t, Request> requests_;
    uint32_t counter_ = 0;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDownloadMgr);
