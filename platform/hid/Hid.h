#pragma once
// The machine's HID devices as the card reader reaches them: the device interfaces of the HID class,
// opening a device by path (for queries only, or for reading and writing with overlapped I/O), its
// capabilities and product string, and report reads and writes that may stay pending, with waits,
// their results and cancelling. Errors are kept per thread and read with LastError, as the system's
// own services do. Behind the functions lie the simulated devices of SimulatedBus.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Types.h"

namespace platform::hid {

using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// Error codes as the system gives them.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorNoMoreItems = 259;
constexpr std::uint32_t kErrorOperationAborted = 995;
constexpr std::uint32_t kErrorIoIncomplete = 996;
constexpr std::uint32_t kErrorIoPending = 997;
constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

// Access asked for when opening: none (queries such as capabilities and strings) or read and write.
enum class Access { Query, ReadWrite };

// The top-level collection of a device.
struct Capabilities {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
};

// The record of one overlapped read or write. `status` is 0 once the operation is done, the pending
// code while it runs, or the error it ended with; `transferred` counts its bytes. A write may carry
// an event that is set when it is done.
struct Overlapped {
    std::uint32_t status = 0;
    std::uint32_t transferred = 0;
    platform::Event* event = nullptr;
};

// The error of the last failed call on this thread (0 after a success that sets it).
std::uint32_t LastError();

// A snapshot of the device interfaces of present HID devices, in enumeration order.
class InterfaceList {
  public:
    static InterfaceList Present();
    // The path of interface `index`; false (kErrorNoMoreItems) past the end.
    bool Get(std::uint32_t index, std::string* path) const;
    std::uint32_t size() const { return static_cast<std::uint32_t>(paths_.size()); }

  private:
    std::vector<std::string> paths_;
};

// Opens the device at `path`; kInvalidHandle with the error set when it is absent (kErrorFileNotFound).
// `overlapped` makes reads and writes return at once while they are pending.
Handle OpenDevice(const std::string& path, Access access, bool overlapped);
bool CloseDevice(Handle handle);

// The capabilities of the device's top-level collection (its preparsed data read and freed).
bool GetCapabilities(Handle handle, Capabilities* capabilities);
// The product string as UTF-16 units with a terminating 0, cut to `bufferBytes`.
bool GetProductString(Handle handle, char16_t* buffer, std::uint32_t bufferBytes);

// Starts reading one input report of at most `length` bytes. True when it completed at once (with
// `*bytesRead` set); false with kErrorIoPending while it runs (the handle is signalled when it ends),
// or with another error. `buffer` must stay valid until the read is done or cancelled.
bool ReadFile(Handle handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesRead,
              Overlapped* overlapped);
// Starts writing one output report; as ReadFile, its event set when it is done.
bool WriteFile(Handle handle, const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesWritten,
               Overlapped* overlapped);
// Waits up to `timeoutMs` for the handle's pending read to end.
WaitResult WaitForDevice(Handle handle, std::uint32_t timeoutMs);
// The result of an overlapped operation: true with its byte count when it is done; false with
// kErrorIoIncomplete while it runs (when not waiting) or with the error it ended with.
bool GetOverlappedResult(Handle handle, Overlapped* overlapped, std::uint32_t* transferred, bool wait);
// Ends every operation of this thread pending on the handle (status kErrorOperationAborted).
bool CancelIo(Handle handle);

}  // namespace platform::hid
