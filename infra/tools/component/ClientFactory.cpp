/*
 * Keeps one wrap for each factory pointer in a process-wide map under its own mutex, and passes
 * client releases on to the shared instance list.
 */
#include "infra/tools/component/ClientFactory.h"

#include <map>

#include "infra/base/CGuard.h"
#include "infra/base/CustomAbort.h"
#include "infra/tools/component/CClientInstanceList.h"
#include "infra/tools/component/IClientFactoryWrap.h"

namespace General::Component::ClientFactory {

namespace {

struct WrapMap {
    Infra::CMutex mutex;
    std::map<IFactoryUnknown*, IClientFactoryWrap*> wraps;
};

WrapMap& wrapMap() {
    static WrapMap* map = new WrapMap();
    return *map;
}

}  // namespace

int releaseClientObject(IClient* client) {
    if (client == nullptr) {
        custom_abort("client != NULL", __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__);
    }
    return CClientInstanceList::instance()->releaseClientInstance(client);
}

// Search and insertion share one hold, so two threads asking for the same factory get the same
// wrap.
IClientFactoryWrap* findOrMakeWrap(IFactoryUnknown* factory) {
    WrapMap& map = wrapMap();
    Infra::CGuard hold(map.mutex);
    auto found = map.wraps.find(factory);
    if (found != map.wraps.end()) {
        return found->second;
    }
    auto* wrap = new IClientFactoryWrap(factory);
    map.wraps[factory] = wrap;
    return wrap;
}

// Deletes the wrap, so pointers to it from findOrMakeWrap are invalid afterwards. A factory that
// has no wrap is ignored.
void forgetWrap(IFactoryUnknown* factory) {
    WrapMap& map = wrapMap();
    Infra::CGuard hold(map.mutex);
    auto found = map.wraps.find(factory);
    if (found == map.wraps.end()) {
        return;
    }
    delete found->second;
    map.wraps.erase(found);
}

}  // namespace General::Component::ClientFactory
