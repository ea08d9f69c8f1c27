/*
 * Wraps the one SimulatedBus in free functions that report failure through a per-thread error
 * code. Most calls follow one path: the bus does the work and fills a local error, then Answer
 * stores it for LastError and passes the result on. A read or write that stays pending also comes
 * back false, so callers tell it from a failure by kErrorIoPending. GetOverlappedResult then reads
 * the outcome from the caller's Overlapped, which the bus updates in place.
 */
#include "platform/hid/Hid.h"

#include "platform/hid/SimulatedBus.h"
#include "platform/StaticTls.h"

namespace platform::hid {

namespace {

// Per thread, so a failing call on one thread cannot overwrite the code another is about to read.
PP_THREAD_LOCAL std::uint32_t tLastError = 0;

// Keeps the error of a call for LastError and answers the call's result.
bool Answer(bool result, std::uint32_t error) {
    // Success clears the code, so an error must be read before the next call that goes through
    // Answer.
    tLastError = result ? 0 : error;
    return result;
}

}  // namespace

std::uint32_t LastError() {
    return tLastError;
}

InterfaceList InterfaceList::Present() {
    InterfaceList list;
    list.paths_ = SimulatedBus::Instance().PresentPaths();
    return list;
}

bool InterfaceList::Get(std::uint32_t index, std::string* path) const {
    // A null path is reported as such even when the index is past the end too.
    if (index >= paths_.size() || path == nullptr) {
        return Answer(false, path == nullptr ? kErrorInvalidParameter : kErrorNoMoreItems);
    }
    *path = paths_[index];
    return Answer(true, 0);
}

Handle OpenDevice(const std::string& path, Access access, bool overlapped) {
    std::uint32_t error = 0;
    const Handle handle = SimulatedBus::Instance().Open(path, access, overlapped, &error);
    Answer(handle != kInvalidHandle, error);  // the call above has set the error
    return handle;
}

bool CloseDevice(Handle handle) {
    std::uint32_t error = 0;
    const bool result = SimulatedBus::Instance().Close(handle, &error);
    return Answer(result, error);
}

bool GetCapabilities(Handle handle, Capabilities* capabilities) {
    std::uint32_t error = 0;
    const bool result = SimulatedBus::Instance().GetCapabilities(handle, capabilities, &error);
    return Answer(result, error);
}

bool GetProductString(Handle handle, char16_t* buffer, std::uint32_t bufferBytes) {
    std::uint32_t error = 0;
    const bool result = SimulatedBus::Instance().GetProductString(handle, buffer, bufferBytes, &error);
    return Answer(result, error);
}

bool ReadFile(Handle handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesRead,
              Overlapped* overlapped) {
    std::uint32_t error = 0;
    const bool result = SimulatedBus::Instance().Read(handle, buffer, length, bytesRead, overlapped, &error);
    return Answer(result, error);
}

bool WriteFile(Handle handle, const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesWritten,
               Overlapped* overlapped) {
    std::uint32_t error = 0;
    const bool result =
        SimulatedBus::Instance().Write(handle, buffer, length, bytesWritten, overlapped, &error);
    return Answer(result, error);
}

WaitResult WaitForDevice(Handle handle, std::uint32_t timeoutMs) {
    // Leaves LastError untouched; the WaitResult alone tells how the wait went.
    return SimulatedBus::Instance().WaitForDevice(handle, timeoutMs);
}

bool GetOverlappedResult(Handle handle, Overlapped* overlapped, std::uint32_t* transferred, bool wait) {
    if (overlapped == nullptr) {
        return Answer(false, kErrorInvalidParameter);
    }
    // The wait completes the handle's pending read by writing into its Overlapped, which is why
    // the status is tested again below instead of being assumed done.
    if (overlapped->status == kErrorIoPending && wait) {
        SimulatedBus::Instance().WaitForDevice(handle, kInfinite);
    }
    if (overlapped->status == kErrorIoPending) {
        return Answer(false, kErrorIoIncomplete);
    }
    // The operation ended with an error, which becomes this call's error; the caller's byte count
    // is not written.
    if (overlapped->status != 0) {
        return Answer(false, overlapped->status);
    }
    if (transferred != nullptr) {
        *transferred = overlapped->transferred;
    }
    return Answer(true, 0);
}

bool CancelIo(Handle handle) {
    std::uint32_t error = 0;
    const bool result = SimulatedBus::Instance().Cancel(handle, &error);
    return Answer(result, error);
}

}  // namespace platform::hid
