// What Devlink puts in the registrar at load time: its loaders in the order the objects must be
// created, the two init callbacks and the clear callback. One file, so the order is fixed.
#include "device/CDeviceDectorMgr.h"
#include "device/CIntercomManager.h"
#include "device/CPTZControl.h"
#include "device/CRealtimeStreamMgr.h"
#include "device/CRemoteComSerialMgr.h"
#include "device/CRemoteDeviceMgr.h"
#include "device/CRemoteFileDownloadMgr.h"
#include "device/CRemoteFileManager.h"
#include "device/CRemoteInfoQueryingMgr.h"
#include "device/CRemoteRecordStreamMgr.h"
#include "device/CSdkContext.h"
#include "device/CSnapManager.h"
#include "device/CreateSvrObject.h"
#include "framework/ModuleRegistrar.h"

namespace Devlink {

namespace {

bool RegisterModule() {
    ModuleRegistrar& registrar = ModuleRegistrar::Instance();
    // The objects are created in this order; only the intercom is registered under "". The
    // snapshot manager, Sidegate::CSnapManager ("Protocol2"), takes its place last.
    registrar.AddLoader(&LoadUnderProtocol2<CDeviceDectorMgr>);
    registrar.AddLoader(&LoadUnderEmptyName<CIntercomManager>);
    registrar.AddLoader(&LoadUnderProtocol2<CPTZControl>);
    registrar.AddLoader(&LoadUnderProtocol2<CRealtimeStreamMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<CRemoteComSerialMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<CRemoteDeviceMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<CRemoteFileDownloadMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<CRemoteFileManager>);
    registrar.AddLoader(&LoadUnderProtocol2<CRemoteInfoQueryingMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<CRemoteRecordStreamMgr>);
    registrar.AddLoader(&LoadUnderProtocol2<Sidegate::CSnapManager>);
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
