#include "media/recording/CDownloadMgr.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CDownloadMgr::CDownloadMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CDownloadMgr::OnInterfaceInstantiation));
    using Foundation::MakeComMethod;
    // Page method "StopDownload": stops the download requestID, whatever started it, and forgets the ID ("GetDownoadProgress" answers -1 for it); true when stopped or unknown.
    bindings_.RegisterMethod("StopDownload", 0,
                             MakeComMethod(this, &CDownloadMgr::StopDownload, "requestID"));
    // Page method "GetDownoadProgress": the progress of the download requestID in per mille: 1000 done (also when asked again), -1 failed, stopped or unknown.
    bindings_.RegisterMethod("GetDownoadProgress", 0,
                             MakeComMethod(this, &CDownloadMgr::GetDownoadProgress, "requestID"));
}

CDownloadMgr::~CDownloadMgr() {
    bindings_.Release();
}

void CDownloadMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IDownloadMgrSet>(&context_, "");
    if (!set) {
        return;
    }
    set->AddDownloadTask.bind(this, &CDownloadMgr::AddDownloadTask);
    set->RemoveDownloadTask.bind(this, &CDownloadMgr::RemoveDownloadTask);
}

unsigned int CDownloadMgr::AddDownloadTask(const ProgressCallback* progress, const StopCallback* stop) {
    ++counter_;
    Request request;
    if (progress != nullptr) {
        request.progress = *progress;
    }
    if (stop != nullptr) {
        request.stop = *stop;
    }
    // After the counter wrapped, an ID still in use keeps its first owner.
    requests_.emplace(counter_, request);
    return counter_;
}

bool CDownloadMgr::RemoveDownloadTask(unsigned int requestID) {
    requests_.erase(requestID);
    return true;
}

bool CDownloadMgr::StopDownload(unsigned int requestID) {
    auto found = requests_.find(requestID);
    if (found == requests_.end()) {
        return true;
    }
    // A copy: the owner may register or remove records while it stops.
    const StopCallback stop = found->second.stop;
    const bool stopped = !stop.empty() && stop(requestID);
    // The ID answers nothing any more: its progress is -1 from now on.
    requests_.erase(requestID);
    return stopped;
}

int CDownloadMgr::GetDownoadProgress(unsigned int requestID) {
    auto found = requests_.find(requestID);
    if (found == requests_.end()) {
        return -1;
    }
    const ProgressCallback progress = found->second.progress;
    return progress.empty() ? 0 : progress(requestID);
}

}  // namespace Avcore
