#pragma once
// Creation of HTTP clients of the web service.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/IHttpClient.h"

namespace Partsdeck {

struct IHttpClientFactorySet {
    // 0: the caller owns it until close()
    fastdelegate::FastDelegate1<IHttpClient::SocketType, IHttpClient*> createHttpClient;
};
static_assert(sizeof(IHttpClientFactorySet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IHttpClientFactorySet);
