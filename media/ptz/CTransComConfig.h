#pragma once
// The page's transparent serial channels through a device: up to ten open channels (one per slot,
// the upper 16 bits of the comType; only this page's handles are answered, and a logout or a loss of
// the device frees its slots), text sent in the
// ANSI code page or as hexadecimal bytes, and received bytes handed back to the page as UTF-8 once
// they end on a character boundary (a chunk that ends with the lead byte of a double-byte character
// is held back until the rest arrives). Received data comes on the device client's thread; the
// channel table and the held-back texts are shared with it under one lock, and the page event goes
// out on the component thread. A page's channel opens on the worker of the device's record and its
// call answers later; while it opens, the slot waits (a second call for it answers with the first), and
// a logout or a loss of the device answers 0.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteComSerialMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/PendingStart.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CTransComConfig {
  public:
    static constexpr int kSlots = 10;
    // What a character other than a hexadecimal digit counts in hexadecimal mode.
    static constexpr int kNotADigit = 48;

    explicit CTransComConfig(const ComponentContext* context);
    CTransComConfig(const CTransComConfig&) = delete;
    CTransComConfig& operator=(const CTransComConfig&) = delete;
    ~CTransComConfig();

    // Page methods.
    long CreateTransComChannel(long comType, unsigned baudrate, unsigned databits, unsigned stopbits,
                               unsigned parity);
    void CreateTransComChannelLater(long comType, unsigned baudrate, unsigned databits, unsigned stopbits,
                                    unsigned parity, int id);
    bool DestroyTransComChannel(long handle);
    bool SendTransComData(long handle, const char* pBuf, long nLen);

    // The device client's data delegate: 0 taken, -1 for a text that is not JSON.
    int OnSerialData(int channelHandle, const char* text);

    // Pairs of hexadecimal digits as bytes, first digit high; an odd count gets a "0" before its
    // last digit.
    static std::string HexToBytes(const std::string& digits);
    // Whether the bytes end on a character boundary of the double-byte code page, starting inside a
    // character when the text held back before them ended with a lead byte.
    static bool EndsOnBoundary(bool startsInside, const std::string& bytes);

    // The handle in a slot, 0 when free; for tests.
    int HandleOfSlot(int slot);
    // Whether a slot's channel is being opened; for tests.
    bool Opening(int slot) const { return opening_.count(slot) != 0; }
    // Closes every channel still open ("ImplComPreRelease" and destruction).
    void CloseAll();
    // Closes the channels of the device (its pre-logout and its loss): their slots open again.
    void CloseDevice(unsigned int deviceID);

  private:
    void OnImplComLoaded();
    void RegisterMethods();
    void SendData(int channel, const std::string& ansi);
    // The slot that holds the handle, -1 when none of this page's slots does; under the lock.
    int SlotOfHandle(long handle) const;
    // Empties the slots `close` picks and destroys their channels outside the lock.
    template <class Pick>
    void CloseSlots(Pick close);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IRemoteComSerialMgrSet> serial_;
    std::mutex mutex_;  // the handles and the held-back texts
    int handles_[kSlots] = {};
    int devices_[kSlots] = {};  // the login each open channel goes through
    std::string held_[kSlots];
    Partsdeck::IRemoteComSerialMgrSet::SerialDataHandler dataHandler_;
    // A slot whose channel opens on the device's worker: the login it goes through, the calls
    // waiting for it; component thread only.
    struct OpeningSlot {
        int device = 0;
        std::unique_ptr<PendingStart> start;
        std::vector<int> ids;
    };
    std::map<int, OpeningSlot> opening_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTransComConfig);
