#pragma once
// Downloads of one file from an HTTPS link each: "DownloadByLink" starts a CLinkRequest and, once it
// runs, registers it with the download registry, whose request ID is the page's handle; progress
// comes only through "GetDownoadProgress". Component thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "interfaces/IDownloadMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/recording/CLinkRequest.h"

namespace Avcore {

class CLinkRequestCtrl {
  public:
    explicit CLinkRequestCtrl(const ComponentContext* context);
    CLinkRequestCtrl(const CLinkRequestCtrl&) = delete;
    CLinkRequestCtrl& operator=(const CLinkRequestCtrl&) = delete;
    ~CLinkRequestCtrl();

    // Page methods: the request ID, 0 when the download did not start.
    unsigned int DownloadByLink(const char* link, const Foundation::WritePath& fileName);
    bool StopDownloadByLink(unsigned int requestID);

    // The registry's questions.
    int Progress(unsigned int requestID);
    bool Stop(unsigned int requestID);
    bool Complete(unsigned int requestID);

  private:
    void OnImplComLoaded();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDownloadMgrSet> registry_;
    std::map<unsigned int, std::unique_ptr<CLinkRequest>> requests_;
    Partsdeck::IDownloadMgrSet::ProgressCallback progressCallback_;
    Partsdeck::IDownloadMgrSet::StopCallback stopCallback_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore
