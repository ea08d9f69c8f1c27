#pragma once
// Listen servers for devices that register themselves: one entry per registering address with the
// text it sent, reports of first connections and disconnections to the listener, the registration
// text for their logins, and the device client's plugin log.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "device/CompletionGate.h"
#include "device/DeviceWorker.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceDetectorSet.h"
#include "interfaces/ILocalFileSystemSet.h"

namespace Devlink {

struct DetectedDevice {
    std::string ip;
    uint16_t port;
    std::string registration;
};

class CDeviceDectorMgr {
  public:
    using Listener = Partsdeck::IDeviceDetectorSet::Listener;

    explicit CDeviceDectorMgr(const ComponentContext* context);
    CDeviceDectorMgr(const CDeviceDectorMgr&) = delete;
    CDeviceDectorMgr& operator=(const CDeviceDectorMgr&) = delete;
    ~CDeviceDectorMgr();

    // Slots of the set.
    int StartListen(const char* ip, int port, const Listener* listener);
    bool StopListen(int listenID);
    bool StartListenLater(const char* ip, int port, const Listener* listener,
                          const Partsdeck::LaterAnswer* answer);

    // The text the device at ip sent when it registered; "" when it has not.
    std::string GetRegistrationText(const char* ip) const;

    // Appends text to the plugin log (no line end added); nothing when the file cannot be opened.
    void WritePluginLog(const std::string& text);
    // The folder of the plugin log: a setting, by default below the user's data folder.
    static void SetPluginLogFolder(const std::string& folder);
    static std::string PluginLogFolder();

    // The SDK's listen callback gets this as its user: events reach the detector while it lives, and a
    // server started on the worker after the detector went reaches nobody until it is stopped.
    struct ListenSink {
        std::mutex mutex;
        CDeviceDectorMgr* owner = nullptr;
    };
    static int32_t OnListenEvent(int32_t listenHandle, const char* ip, int32_t port, int32_t command,
                                 const char* registration, int32_t registrationLength, void* user);

  private:
    void OnPluginInitialized();
    void OnImplComPreRelease() {}
    void HandleListenEvent(int32_t listenHandle, const char* ip, int32_t port, int32_t command,
                           const char* registration);
    // The listen ID of a started server, 0 for none.
    int TakeListen(int32_t handle, const Listener* listener);

    const ComponentContext* context_;
    // The tables are changed by SDK threads and by the component thread.
    mutable std::mutex mutex_;
    std::map<std::string, DetectedDevice> devices_;
    std::map<int, int32_t> listenHandles_;  // listen ID -> handle
    std::map<int32_t, int> listenIDs_;      // handle -> listen ID
    std::map<int, Listener> listeners_;
    int listenCounter_ = 0;
    std::mutex logMutex_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSystem_;
    const std::shared_ptr<ListenSink> sink_ = std::make_shared<ListenSink>();
    std::shared_ptr<DeviceWorker> worker_;  // made by the first later start
    std::shared_ptr<CompletionGate> gate_;
    // Lowered when the detector goes: a server started later that comes back after it is stopped.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CDeviceDectorMgr);
