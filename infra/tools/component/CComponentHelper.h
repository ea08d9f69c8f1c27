#pragma once
// The factory registry of the component model and the look-up that components use to reach a
// factory, making and logging in the client of a remote server on the way.
#include "infra/tools/component/ComponentTypes.h"
#include "infra/tools/component/IClient.h"
#include "infra/tools/component/IFactoryUnknown.h"

namespace General::Component::Detail {

class CComponentHelper {
  public:
    // Null when nothing is registered for (iid, class name up to its first "."); the thread's last
    // error then tells why. outClient gets the client the look-up used, if any.
    static IFactoryUnknown* getComponentFactory(const char* iid, const ClassID* classId,
                                                const ServerInfo* server, IClient** outClient);

    // The registry itself. No part of the system registers a factory; providers and tests do.
    static bool registerComponentFactory(const char* iid, const char* className, IFactoryUnknown* factory);
    static bool unregisterComponentFactory(const char* iid, const char* className);

    // The value that the last look-up through a client stored for the calling thread.
    static void* currentClientValue();
};

}  // namespace General::Component::Detail
