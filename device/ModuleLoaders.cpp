// What Devlink puts in the registrar at load time: its loaders in the order the objects must be
// created, the two init callbacks and the clear callback. One file, so the order is fixed.
#include "device/CDeviceDectorMgr.h"
#include "device/CRealtimeStreamMgr.h"
#include "device/CRemoteDeviceMgr.h"
#include "device/CSdkContext.h"
#include "device/CreateSvrObject.h"
#include "framework/ModuleRegistrar.h"

namespace Devlink {

namespace {

bool RegisterModule() {
    ModuleRegistrar& registrar = ModuleRegistrar::Instance();
    // The objects are created in this order; each further class of the device client takes its
    // place in the list: CIntercomManager ("") and CPTZControl after the detector, CRemoteComSerialMgr
    // after the live streams, then CRemoteFileDownloadMgr, CRemoteFileManager, CRemoteInfoQueryingMgr,
    // CRemoteRecordStreamMgr and Sidegate::CSnapManager after the device manager (all "Protocol2").
    registrar.AddLoader(&LoadUnderProtocol2<CDeviceDectorMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<CRealtimeStreamMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<CRemoteDeviceMgr>);
    registrar.AddInitCallback(&InitSdkContext);
    registrar.AddInitCallback(&CRemoteDeviceMgr::SetAutoReconnect);
    registrar.AddClearCallback(&ClearSdkContext);
    return true;
}

[[maybe_unused]] const bool kRegistered = RegisterModule();

}  // namespace

}  // namespace Devlink

// The plugin log's folder, from the host's settings.
PP_EXPORT void Devlink_SetPluginLogFolder(const char* folder) {
    Devlink::CDeviceDectorMgr::SetPluginLogFolder(folder == nullptr ? "" : folder);
}
