#pragma once
// The component's one loopback picture server of the local web service: started on the page's
// request (or the event reception's), its port kept for the other classes (IHttpSvrSet slot 3),
// stopped on request and at the host's shut-down only: the links it gave the page outlive a device
// logout. Component thread only.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IHttpSvrSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CHTTPServer {
  public:
    explicit CHTTPServer(const ComponentContext* context);
    CHTTPServer(const CHTTPServer&) = delete;
    CHTTPServer& operator=(const CHTTPServer&) = delete;

    unsigned int StartHttpServer();
    bool StopHttpServer();
    unsigned int getPort() { return serverPort_.load(); }

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnLocalFuncExit();

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> httpSvrSet_;
    std::atomic<unsigned int> serverPort_{0};
    bool methodsRegistered_ = false;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CHTTPServer);
