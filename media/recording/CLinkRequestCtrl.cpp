#include "media/recording/CLinkRequestCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "media/recording/Permille.h"

namespace Avcore {

CLinkRequestCtrl::CLinkRequestCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CLinkRequestCtrl;
    progressCallback_.bind(this, &C::Progress);
    stopCallback_.bind(this, &C::Stop);
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    using Foundation::MakeComMethod;
    // Page method "DownloadByLink": downloads the https address link into fileName, written as
    // "fileName.part" until the whole body (of any length) has arrived; the request ID at once (progress in
    // thousandths through "GetDownoadProgress"), or 0 when the link cannot be asked for or the file cannot be
    // made. The server's certificate must be one the system's trusted certificates vouch for, for the address
    // of the link, unless the address is a logged-in device's; a server that cannot be reached or verified,
    // or a reply whose "Content-Length" is not one plain number, ends the request with "downloadLink"
    // {"success": false} and no file. The page's close and the launcher's stop leave only the ".part" of a
    // download they cut.
    bindings_.RegisterMethod("DownloadByLink", 0,
                             MakeComMethod(this, &C::DownloadByLink, "link", "fileName"));
    // Page method "StopDownloadByLink": stops the download requestID and deletes what it wrote unless it had
    // arrived whole; true when it existed.
    bindings_.RegisterMethod("StopDownloadByLink", 0,
                             MakeComMethod(this, &C::StopDownloadByLink, "requestID"));
}

CLinkRequestCtrl::~CLinkRequestCtrl() {
    bindings_.Release();
    requests_.clear();
}

void CLinkRequestCtrl::OnImplComLoaded() {
    registry_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDownloadMgrSet>(&context_, "");
}

unsigned int CLinkRequestCtrl::DownloadByLink(const char* link, const Foundation::WritePath& fileName) {
    if (!fileName) {
        return 0;
    }
    auto request = std::make_unique<CLinkRequest>(&context_);
    // A request that cannot be asked for gets no ID; one whose server cannot be reached or verified
    // has its ID at once and ends with "downloadLink" false, as any failed transfer does.
    const CLinkRequest::StartResult started = request->Start(fileName.c_str(), link);
    if (started == CLinkRequest::StartResult::Refused) {
        return 0;
    }
    const unsigned int id = registry_ && !registry_->AddDownloadTask.empty()
                                ? registry_->AddDownloadTask(&progressCallback_, &stopCallback_)
                                : 0;
    if (id == 0) {
        return 0;
    }
    requests_[id] = std::move(request);
    return id;
}

bool CLinkRequestCtrl::StopDownloadByLink(unsigned int requestID) {
    return Stop(requestID);
}

int CLinkRequestCtrl::Progress(unsigned int requestID) {
    auto found = requests_.find(requestID);
    if (found == requests_.end()) {
        return -1;
    }
    if (found->second->Failed()) {
        return -1;
    }
    const LinkStatus status = found->second->GetStatus();
    if (!status.started) {
        return 0;
    }
    if (status.bodyBytes == status.totalBytes) {
        return Complete(requestID) ? 1000 : -1;
    }
    return PermilleOf(status.bodyBytes, status.totalBytes);
}

// The body arrived: the request ends, whole only when its file could be completed.
bool CLinkRequestCtrl::Complete(unsigned int requestID) {
    auto found = requests_.find(requestID);
    if (found == requests_.end()) {
        return false;
    }
    std::unique_ptr<CLinkRequest> request = std::move(found->second);
    requests_.erase(found);
    return request->Finish();
}

bool CLinkRequestCtrl::Stop(unsigned int requestID) {
    auto found = requests_.find(requestID);
    if (found == requests_.end()) {
        return false;
    }
    std::unique_ptr<CLinkRequest> request = std::move(found->second);
    requests_.erase(found);
    request->Abandon();
    return true;
}

}  // namespace Avcore
