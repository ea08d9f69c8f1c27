#include "device/CSdkContext.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceWorker.h"
#include "device/LiveDeviceClients.h"
#include "device/SdkBinding.h"

namespace Devlink {

namespace {

constexpr int32_t kSdkInitVersion = 22;
constexpr WirelinkApi::NetworkParam kModuleNetworkParam = {
    {0, 3000, 2, 0, 0, 2097152, 5000, 8000, 0, 0, 0, 0}};

// Constant-initialised, so it is destroyed after every other static object of this library: the
// context outlives everything that may still use it, and is freed when the library unloads.
std::unique_ptr<CSdkContext> g_instance;

}  // namespace

CSdkContext& CSdkContext::Instance() {
    static CSdkContext* instance = [] {
        g_instance.reset(new CSdkContext());
        return g_instance.get();
    }();
    return *instance;
}

namespace {

// A device call still inside the library when the host unloads its libraries at its stop returns into
// it: the library stays mapped until the process ends.
void KeepLoaded(void* function) {
    Dl_info info{};
    if (function != nullptr && ::dladdr(function, &info) != 0 && info.dli_fname != nullptr) {
        ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace

void CSdkContext::InitSdk() {
    WirelinkApi::InitParam init;
    std::memset(&init, 0, sizeof(init));
    init.size = sizeof(init);
    init.version = kSdkInitVersion;
    if (auto initEx = DEVLINK_SDK(&context_, InitEx)) {
        KeepLoaded(reinterpret_cast<void*>(initEx));
        initEx(&OnSdkConnectionEvent, &context_, &init);
    }
    if (auto setNetworkParam = DEVLINK_SDK(&context_, SetNetworkParam)) {
        setNetworkParam(&kModuleNetworkParam);
    }
}

void CSdkContext::CleanupSdk() {
    if (auto setAutoReconnect = DEVLINK_SDK(&context_, SetAutoReconnect)) {
        setAutoReconnect(nullptr, &context_);
    }
    if (auto setMessCallBack = DEVLINK_SDK(&context_, SetDVRMessCallBack)) {
        setMessCallBack(nullptr, &context_);
    }
    // A worker still inside the library (a device that never answered, a page's logouts) would have
    // it torn down under it: the process's exit takes what is left instead.
    if (DeviceWorker::JobsRunning() > 0) {
        return;
    }
    if (auto cleanup = DEVLINK_SDK(&context_, Cleanup)) {
        cleanup();
    }
}

void InitSdkContext(const ComponentContext* context) {
    CSdkContext& sdk = CSdkContext::Instance();
    if (context != nullptr) {
        sdk.CopyFrom(*context);
    }
    sdk.InitSdk();
}

void ClearSdkContext(const ComponentContext* /*context*/) {
    CSdkContext::Instance().CleanupSdk();
}

void OnSdkConnectionEvent(int32_t loginHandle, int32_t event, int32_t /*port*/, intptr_t /*user*/) {
    if (event != WirelinkApi::kConnectionLost && event != WirelinkApi::kConnectionRestored) {
        return;
    }
    // The user pointer names no page: every page's device client looks for the login handle.
    const bool lost = event == WirelinkApi::kConnectionLost;
    LiveDeviceClients::ForEach([&](CRemoteDeviceMgr& client) { client.ReportConnection(loginHandle, lost); });
}

}  // namespace Devlink
