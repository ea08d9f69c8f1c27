#pragma once
// Everything the device client keeps about one device: its address and account, the login handle,
// the device information and the user-rights table of the last login, and its subscriptions.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "device/DeviceSubscription.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Devlink {

class CDeviceDectorMgr;
class DeviceWorker;

struct DeviceRecord {
    static constexpr int kTextSize = 128;

    const ComponentContext* context = nullptr;
    char ip[kTextSize] = {};
    char user[kTextSize] = {};
    char password[kTextSize] = {};
    char reserved[kTextSize] = {};
    uint32_t port = 0;
    std::atomic<int32_t> loginHandle{0};  // read by other classes from SDK threads
    // The SDK reported the login's connection lost and not yet back; written on the SDK's event thread.
    std::atomic<bool> connectionLost{false};
    Foundation::CSharedPtr<CDeviceDectorMgr> detector;
    WirelinkApi::DeviceInfo deviceInfo = {};
    WirelinkApi::UserRightsBlock rights = {};
    // True only after a successful login filled the rights table: a failed login grants nothing.
    bool rightsValid = false;
    std::list<DeviceSubscription> subscriptions;  // guarded by mutex; SDK threads read it
    std::mutex mutex;
    // Held across an attach, so that one attach at a time waits for its handle (see DeviceLine).
    std::mutex attachMutex;
    int32_t tlsType = 0;
    // Counts the logins and logouts asked on the component thread: a login that finishes on the
    // worker after another one was asked is not the record's (component thread only). The handle
    // itself is ended in the worker's sequence, after the calls queued before the logout.
    uint64_t loginGeneration = 0;
    // A login the worker made that the component thread has not taken yet (guarded by mutex; see
    // DeviceLoginOutcome::Park).
    uint64_t parkedGeneration = 0;
    int32_t parkedLogin = 0;
    // The sequence of this record's calls that wait on the device.
    std::shared_ptr<DeviceWorker> worker;
};

}  // namespace Devlink
