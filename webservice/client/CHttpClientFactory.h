#pragma once
// The component object behind Partsdeck::IHttpClientFactorySet: makes HTTP clients for device
// requests.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IHttpClientFactorySet.h"

namespace HttpServer {

class CHttpClientFactory {
  public:
    explicit CHttpClientFactory(const ComponentContext* context);
    ~CHttpClientFactory();

    // A new client owned by the caller until its close(); null when network pool 0 is not running.
    Partsdeck::IHttpClient* createHttpClient(Partsdeck::IHttpClient::SocketType type);

  private:
    void OnInterfaceInstantiation();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IHttpClientFactorySet> set_;
};

}  // namespace HttpServer

FOUNDATION_TYPE_NAME(class, HttpServer::CHttpClientFactory);
