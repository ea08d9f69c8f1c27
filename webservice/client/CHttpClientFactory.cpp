#include "webservice/client/CHttpClientFactory.h"

#include "framework/ComponentHelpers.h"
#include "framework/ImplObjectLoader.h"
#include "infra/net/CNetThread.h"
#include "webservice/client/CHttpClient.h"

namespace HttpServer {

CHttpClientFactory::CHttpClientFactory(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(
        &context_, "InterfaceInstantiationSignal",
        fastdelegate::MakeDelegate(this, &CHttpClientFactory::OnInterfaceInstantiation));
}

CHttpClientFactory::~CHttpClientFactory() {
    // The set outlives this object in the host's registry: leave no slot pointing at it.
    if (set_) {
        set_->createHttpClient.clear();
    }
}

void CHttpClientFactory::OnInterfaceInstantiation() {
    set_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpClientFactorySet>(&context_, "");
    if (!set_) {
        return;
    }
    set_->createHttpClient = fastdelegate::MakeDelegate(this, &CHttpClientFactory::createHttpClient);
}

Partsdeck::IHttpClient* CHttpClientFactory::createHttpClient(Partsdeck::IHttpClient::SocketType type) {
    // A network handler cannot exist without its pool (the base would end the process).
    if (General::NetFramework::CNetThread::GetPool(0) == nullptr) {
        return nullptr;
    }
    return new CHttpClient(type);
}

}  // namespace HttpServer

FOUNDATION_REGISTER_IMPL_OBJECT(HttpServer::CHttpClientFactory);
