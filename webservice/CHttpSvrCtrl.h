#pragma once
// The component object behind Partsdeck::IHttpSvrSet: lets other components start and stop plain
// HTTP servers of this service and set their root folders.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IHttpSvrSet.h"

namespace HttpServer {

class CHttpSvrCtrl {
  public:
    explicit CHttpSvrCtrl(const ComponentContext* context);
    ~CHttpSvrCtrl();

    int start(const char* ip, int port);
    bool stop(int port);
    int setRootPath(int port, const char* folder);

  private:
    void OnInterfaceInstantiation();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> set_;
};

}  // namespace HttpServer

FOUNDATION_TYPE_NAME(class, HttpServer::CHttpSvrCtrl);
