#pragma once
// Client releases and the one wrap per registered client factory.
#include "infra/tools/component/IClient.h"
#include "infra/tools/component/IFactoryUnknown.h"

namespace General::Component {

class IClientFactoryWrap;

namespace ClientFactory {

// A null client stops the process; otherwise the instance list releases it.
int releaseClientObject(IClient* client);
IClientFactoryWrap* findOrMakeWrap(IFactoryUnknown* factory);
// Drops the wrap of a factory that is being unregistered.
void forgetWrap(IFactoryUnknown* factory);

}  // namespace ClientFactory
}  // namespace General::Component
