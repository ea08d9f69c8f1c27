/*
 * Creates and destroys bus plugins through library exports looked up by name on each call, and
 * keeps a process-wide override that replaces this binder while it is not null.
 */
#include <atomic>

#include "bus/HublineExports.h"
#include "webservice/CLoadedModuleTable.h"
#include "webservice/IPluginBinder.h"

namespace HttpServer {
namespace {

class CHublineBinder final : public IPluginBinder {
  public:
    IPlugin* bind(const PluginCallbacks& callbacks) override {
        auto create = reinterpret_cast<CreatePluginFn>(
            CLoadedModuleTable::Instance().lookup(kHublineLibraryName, kCreatePluginExport));
        if (create == nullptr) {
            return nullptr;
        }
        return create(&callbacks);
    }

    void unbind(IPlugin* plugin) override {
        auto destroy = reinterpret_cast<DestroyPluginFn>(
            CLoadedModuleTable::Instance().lookup(kHublineLibraryName, kDestroyPluginExport));
        if (destroy == nullptr) {
            return;
        }
        destroy(plugin);
    }
};

}  // namespace

IPluginBinder& HublineBinder() {
    static CHublineBinder binder;
    return binder;
}

namespace {
std::atomic<IPluginBinder*> g_binder{nullptr};
}  // namespace

IPluginBinder& CurrentPluginBinder() {
    // One load serves both the test and the dereference, so a SetPluginBinder running in between
    // cannot turn the checked pointer into null.
    IPluginBinder* chosen = g_binder.load();
    return chosen != nullptr ? *chosen : HublineBinder();
}

void SetPluginBinder(IPluginBinder* binder) {
    // Stored without ownership: the binder must outlive its use.
    g_binder.store(binder);
}

}  // namespace HttpServer
