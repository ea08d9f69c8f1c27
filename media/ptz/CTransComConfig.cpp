#include "media/ptz/CTransComConfig.h"

#include <json/json.h>

#include <cstring>
#include <memory>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "framework/SaturatedInt.h"
#include "media/core/TextHelpers.h"

namespace Avcore {
namespace {

// Lead bytes of the double-byte code page start at 0x81.
constexpr unsigned char kFirstLeadByte = 0x81;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return CTransComConfig::kNotADigit;
}

// A new[] text owned here.
std::string TakeText(char* text) {
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

// The slot a comType names: its upper 16 bits.
unsigned SlotOf(long comType) {
    return static_cast<unsigned>(static_cast<unsigned long>(comType) >> 16);
}

}  // namespace

CTransComConfig::CTransComConfig(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    dataHandler_.bind(this, &CTransComConfig::OnSerialData);
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CTransComConfig::OnImplComLoaded));
    // The host releases the device client before this object: the channels close while it is there.
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &CTransComConfig::CloseAll));
    RegisterMethods();
}

CTransComConfig::~CTransComConfig() {
    bindings_.Release();
    alive_->store(false);
    CloseAll();
}

template <class Pick>
void CTransComConfig::CloseSlots(Pick close) {
    int handles[kSlots] = {};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int slot = 0; slot < kSlots; ++slot) {
            if (handles_[slot] == 0 || !close(slot)) {
                continue;
            }
            handles[slot] = handles_[slot];
            handles_[slot] = 0;
            devices_[slot] = 0;
            held_[slot].clear();
        }
    }
    // Outside the lock: closing waits for data in flight, whose delegate takes the lock.
    for (int handle : handles) {
        if (handle != 0 && serial_ && !serial_->DestroyChannel.empty()) {
            serial_->DestroyChannel(handle);
        }
    }
}

void CTransComConfig::CloseAll() {
    // The page goes: a channel still opening answers nobody and is closed when it comes.
    opening_.clear();
    CloseSlots([](int) { return true; });
}

void CTransComConfig::CloseDevice(unsigned int deviceID) {
    std::vector<PendingStart*> ended;
    for (auto& [slot, opening] : opening_) {
        if (opening.device == static_cast<int>(deviceID)) {
            ended.push_back(opening.start.get());
        }
    }
    // Each answers its calls 0 and leaves the table.
    for (PendingStart* start : ended) {
        start->Cancel(0);
    }
    CloseSlots([&](int slot) { return devices_[slot] == static_cast<int>(deviceID); });
}

int CTransComConfig::SlotOfHandle(long handle) const {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (handle != 0 && handles_[slot] == handle) {
            return slot;
        }
    }
    return -1;
}

void CTransComConfig::RegisterMethods() {
    using C = CTransComConfig;
    using Foundation::MakeComMethod;
    // Page method "CreateTransComChannel" (comType, baudrate, databits, stopbits, parity, id): answers later
    // with the same value as without id, once the device opened the channel or refused (0 also after a
    // logout or a loss of the device meanwhile). The synchronous sibling after it serves the page host and
    // the older interface, whose calls wait.
    bindings_.RegisterMethod("CreateTransComChannel", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::CreateTransComChannelLater, "comType", "baudrate",
                                           "databits", "stopbits", "parity", "id"));
    // Page method "CreateTransComChannel": opens a serial port of the last login's device with baudrate, databits, stopbits and parity (values above 2147483647 go as 2147483647), its data sent as "TransComDataInfo"; the upper 16 bits of comType choose one of ten slots (so 232 and 485 both name slot 0) and the whole comType goes to the device; the channel handle, the slot's open channel again when it has one, or 0.
    bindings_.RegisterMethod("CreateTransComChannel", 0,
                             MakeComMethod(this, &C::CreateTransComChannel, "comType", "baudrate", "databits",
                                           "stopbits", "parity"));
    // Page method "DestroyTransComChannel": closes the serial channel Trans232Handle of this page and frees its slot (even when the device does not answer); true when this page held it.
    bindings_.RegisterMethod("DestroyTransComChannel", 0,
                             MakeComMethod(this, &C::DestroyTransComChannel, "Trans232Handle"));
    // Page method "SendTransComData": sends pBuf to this page's serial channel Trans232Handle as text (nLen not 0) or as hexadecimal bytes (nLen 0); true when the device took it, false for a handle this page does not hold.
    bindings_.RegisterMethod("SendTransComData", 0,
                             MakeComMethod(this, &C::SendTransComData, "Trans232Handle", "pBuf", "nLen"));
}

void CTransComConfig::OnImplComLoaded() {
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    serial_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteComSerialMgrSet>(&context_, "Protocol2");
    for (const char* signal : {"RemoteDevicePreLogoutSignal", "RemoteDeviceDisconnectSignal"}) {
        bindings_.Connect(signal,
                          fastdelegate::FastDelegate1<unsigned int>(this, &CTransComConfig::CloseDevice));
    }
}

int CTransComConfig::HandleOfSlot(int slot) {
    if (slot < 0 || slot >= kSlots) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_[slot];
}

long CTransComConfig::CreateTransComChannel(long comType, unsigned baudrate, unsigned databits,
                                            unsigned stopbits, unsigned parity) {
    const unsigned slot = SlotOf(comType);
    if (slot >= static_cast<unsigned>(kSlots)) {
        return 0;  // no slot holds such a channel: nothing is opened
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handles_[slot] != 0) {
            return handles_[slot];
        }
    }
    using Foundation::SaturatedInt;
    int handle = 0;
    if (serial_ && !serial_->CreateChannel.empty()) {
        handle = serial_->CreateChannel(0, static_cast<int>(comType), SaturatedInt(baudrate),
                                        SaturatedInt(databits), SaturatedInt(stopbits), SaturatedInt(parity),
                                        &dataHandler_);
    }
    const int device =
        deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    handles_[slot] = handle;
    devices_[slot] = handle == 0 ? 0 : device;
    held_[slot].clear();
    return handle;
}

void CTransComConfig::CreateTransComChannelLater(long comType, unsigned baudrate, unsigned databits,
                                                 unsigned stopbits, unsigned parity, int id) {
    const unsigned slot = SlotOf(comType);
    if (slot >= static_cast<unsigned>(kSlots) || !serial_ || serial_->CreateChannelLater.empty()) {
        Foundation::SendLaterAnswer(
            &context_, id,
            static_cast<int>(CreateTransComChannel(comType, baudrate, databits, stopbits, parity)));
        return;
    }
    const int key = static_cast<int>(slot);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handles_[slot] != 0) {
            Foundation::SendLaterAnswer(&context_, id, handles_[slot]);
            return;
        }
    }
    // The slot's channel is on its way: this call answers with it.
    if (auto found = opening_.find(key); found != opening_.end()) {
        found->second.ids.push_back(id);
        return;
    }
    const int device =
        deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
    OpeningSlot& opening = opening_[key];
    opening.device = device;
    opening.ids.push_back(id);
    opening.start = std::make_unique<PendingStart>([this, key, device](int handle, const char*) {
        auto found = opening_.find(key);
        if (found == opening_.end()) {
            return;
        }
        const std::vector<int> ids = std::move(found->second.ids);
        // The pending start itself goes once its answer is done.
        std::unique_ptr<PendingStart> done = std::move(found->second.start);
        opening_.erase(found);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handles_[key] = handle;
            devices_[key] = handle == 0 ? 0 : device;
            held_[key].clear();
        }
        for (int waiting : ids) {
            Foundation::SendLaterAnswer(&context_, waiting, handle);
        }
    });
    using Foundation::SaturatedInt;
    if (!serial_->CreateChannelLater(device, static_cast<int>(comType), SaturatedInt(baudrate),
                                     SaturatedInt(databits), SaturatedInt(stopbits), SaturatedInt(parity),
                                     &dataHandler_, opening.start->Answer())) {
        opening.start->Cancel(0);
    }
}

bool CTransComConfig::DestroyTransComChannel(long handle) {
    bool held = false;
    CloseSlots([&](int slot) {
        held = held || handles_[slot] == handle;
        return handles_[slot] == handle;
    });
    return held;
}

std::string CTransComConfig::HexToBytes(const std::string& digits) {
    std::string even = digits;
    if (even.size() % 2 == 1) {
        even.insert(even.size() - 1, 1, '0');
    }
    std::string bytes;
    bytes.reserve(even.size() / 2);
    for (size_t i = 0; i + 1 < even.size(); i += 2) {
        bytes.push_back(static_cast<char>(((HexValue(even[i]) << 4) | HexValue(even[i + 1])) & 0xFF));
    }
    return bytes;
}

bool CTransComConfig::SendTransComData(long handle, const char* pBuf, long nLen) {
    if (pBuf == nullptr || handle == 0) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (SlotOfHandle(handle) < 0) {
            return false;  // another page's channel, or one that has closed
        }
    }
    const std::string ansi = TakeText(Utf8ToAnsiDup(pBuf));
    const std::string bytes = nLen != 0 ? ansi : HexToBytes(ansi);
    if (!serial_ || serial_->SendData.empty()) {
        return false;
    }
    return serial_->SendData(static_cast<int>(handle), bytes.data(), static_cast<int>(bytes.size()));
}

bool CTransComConfig::EndsOnBoundary(bool startsInside, const std::string& bytes) {
    bool inside = startsInside;
    for (char byte : bytes) {
        inside = inside ? false : static_cast<unsigned char>(byte) >= kFirstLeadByte;
    }
    return !inside;
}

int CTransComConfig::OnSerialData(int, const char* text) {
    Json::Value data;
    if (!Foundation::ParseJson(text, data) || !data.isObject()) {
        return -1;
    }
    const Json::Value& channel = data["channel"];
    const Json::Value& buffer = data["buffer"];
    const Json::Value& size = data["buffersize"];
    if (!channel.isIntegral() || !buffer.isIntegral() || !size.isIntegral() || size.asInt64() <= 0 ||
        buffer.asInt64() == 0) {
        return 0;
    }
    // The device client's bytes, valid during this call only.
    const auto* bytes = reinterpret_cast<const char*>(static_cast<intptr_t>(buffer.asInt64()));
    // Up to the first zero byte, as a zero-terminated copy reads them.
    const std::string received(bytes, strnlen(bytes, static_cast<size_t>(size.asInt64())));
    std::string complete;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int slot = SlotOfHandle(static_cast<long>(channel.asInt64()));
        std::string held = slot >= 0 ? held_[slot] : std::string();
        if (!EndsOnBoundary(!held.empty(), std::string(bytes, static_cast<size_t>(size.asInt64())))) {
            if (slot >= 0) {
                held_[slot] = held + received;
            }
            return 0;
        }
        complete = held + received;
        if (slot >= 0) {
            held_[slot].clear();
        }
    }
    SendData(channel.asInt(), TakeText(AnsiToUtf8Dup(complete.c_str())));
    return 0;
}

void CTransComConfig::SendData(int channel, const std::string& utf8) {
    Json::Value params;
    params["channel"] = channel;
    params["data"] = utf8;
    // Page event "TransComDataInfo" {channel, data}: text the device's serial port received.
    FirePageEventWhileAlive(context_, alive_, "TransComDataInfo", params);
}

}  // namespace Avcore
