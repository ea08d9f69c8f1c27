// The two plain exports through which the launcher runs the web service.
#include <atomic>

#include "bus/HublineExports.h"
#include "framework/ComponentContext.h"
#include "infra/base/PrintLog.h"
#include "infra/net/CNetThread.h"
#include "webservice/CLoadedModuleTable.h"
#include "webservice/CServiceConfig.h"
#include "webservice/ServerControl.h"

namespace {

// Pool references taken by starts that opened a server; all are given back by the stop that
// leaves no server running, so repeated starts (the launcher's port search) stay balanced.
std::atomic<int> g_poolReferences{0};

void ReleasePoolReferences() {
    int held = g_poolReferences.exchange(0);
    for (; held > 0; --held) {
        General::NetFramework::CNetThread::DestroyThreadPool();
    }
}

}  // namespace

PP_EXPORT int StartHttpSvr(const char* ip, int port, int tls) {
    using namespace HttpServer;
    General::Infra::setPrintLogLevel(0);
    General::NetFramework::CNetThread::CreateThreadPool(4, false);
    auto& modules = CLoadedModuleTable::Instance();
    auto init = reinterpret_cast<InitHublineFn>(modules.lookup(kHublineLibraryName, kInitHublineExport));
    if (modules.load(kHublineLibraryName) == nullptr) {
        General::NetFramework::CNetThread::DestroyThreadPool();
        return 0;
    }
    if (init != nullptr) {
        init();
    }
    SetServiceConfig(CServiceConfig::Load(modules.folder()));
    const int opened = StartServerOnPort(ip, port, tls != 0);
    if (opened == 0) {
        General::NetFramework::CNetThread::DestroyThreadPool();
        return 0;
    }
    ++g_poolReferences;
    return opened;
}

PP_EXPORT bool StopHttpSvr(int port) {
    using namespace HttpServer;
    auto& modules = CLoadedModuleTable::Instance();
    if (modules.load(kHublineLibraryName) == nullptr) {
        return false;
    }
    // Servers first: closing them tears every plugin down while the component libraries are
    // still loaded; only then may the bus unload them.
    StopServerOnPort(port);
    auto clear = reinterpret_cast<ClearHublineFn>(modules.lookup(kHublineLibraryName, kClearHublineExport));
    if (clear != nullptr) {
        clear();
    }
    if (NoServerRuns()) {
        ReleasePoolReferences();
    }
    return true;
}
