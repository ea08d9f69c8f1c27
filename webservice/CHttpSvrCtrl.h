#pragma once
// The component object behind Partsdeck::IHttpSvrSet and Partsdeck::IServedFolderSet: lets other
// components start and stop plain HTTP servers of this service, set their root folders and have
// folders of their own served for a while.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/IServedFolderSet.h"

namespace HttpServer {

class CHttpSvrCtrl {
  public:
    explicit CHttpSvrCtrl(const ComponentContext* context);
    ~CHttpSvrCtrl();

    int start(const char* ip, int port);
    bool stop(int port);
    int setRootPath(int port, const char* folder);
    bool ServeFolder(const char* folder, const char* names);
    bool WithdrawFolder(const char* folder);

  private:
    void OnInterfaceInstantiation();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> set_;
    Foundation::CSharedPtr<Partsdeck::IServedFolderSet> folders_;
};

}  // namespace HttpServer

FOUNDATION_TYPE_NAME(class, HttpServer::CHttpSvrCtrl);
