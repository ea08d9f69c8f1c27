/*
 * Lists matching HID devices in a table and does the I/O with the one that is open.
 * EnumerateReaders fills the table, and the other calls name a device by its index there, which
 * holds only until the next enumeration. OpenReader stores the handle that ReadReport and
 * WriteReport use until CloseReader gives it up. Both transfers start overlapped and, if left
 * pending, are waited for up to kReportWaitMs and then cancelled, so a silent device delays the
 * caller but does not block it for good.
 */
#include "cardreader/HidDeviceModule.h"

#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/hid/Hid.h"

namespace CardIssuer {

namespace {

namespace hid = platform::hid;

constexpr std::uint16_t kReaderUsagePage = 0xFF00;
constexpr std::uint16_t kReaderUsage = 0x0001;
constexpr int kProductStringUnits = 128;

struct ReaderEntry {
    std::string path;  // the interface's device path
    int inputLength = 0;
    int outputLength = 0;
    int featureLength = 0;
};

// Process-wide, as the manager and its operator are; used from the component thread only.
struct ModuleState {
    std::vector<ReaderEntry> entries;
    int openIndex = -1;
    hid::Handle device = hid::kInvalidHandle;
    // The two records live here rather than on the stack because a pending transfer still refers
    // to its record after the starting call returns.
    hid::Overlapped readRecord;
    hid::Overlapped writeRecord;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

bool ValidIndex(int index) {
    return index >= 0 && index < static_cast<int>(State().entries.size());
}

// Whether the device at `path` is a card reader by its collection; its report lengths when it is.
bool ReadEntry(const std::string& path, ReaderEntry* entry) {
    // Query access is enough to read the capabilities; the device is not opened for reports here.
    const hid::Handle query = hid::OpenDevice(path, hid::Access::Query, false);
    if (query == hid::kInvalidHandle) {
        return false;
    }
    hid::Capabilities caps;
    // The capabilities are looked at only if they could be read. The query handle is closed below
    // whether or not the device matches.
    const bool reader = hid::GetCapabilities(query, &caps) && caps.usagePage == kReaderUsagePage &&
                        caps.usage == kReaderUsage;
    hid::CloseDevice(query);
    if (!reader) {
        return false;
    }
    *entry = ReaderEntry{path, caps.inputReportByteLength, caps.outputReportByteLength,
                         caps.featureReportByteLength};
    return true;
}

}  // namespace

int EnumerateReaders() {
    ModuleState& state = State();
    const hid::InterfaceList interfaces = hid::InterfaceList::Present();
    // Copied before the table is cleared, because the path is what finds the open device again at
    // its new position.
    const std::string openPath = ValidIndex(state.openIndex) ? state.entries[state.openIndex].path : "";
    state.entries.clear();
    state.openIndex = -1;
    std::string path;
    // Here i counts all interfaces, while the table counts only readers: if interfaces 1 and 3
    // match, they become entries 0 and 1. The loop ends when Get has no more interfaces or the
    // table is full.
    for (std::uint32_t i = 0; interfaces.Get(i, &path) && state.entries.size() < kMaxReaderEntries; ++i) {
        ReaderEntry entry;
        if (!ReadEntry(path, &entry)) {
            continue;
        }
        if (!openPath.empty() && entry.path == openPath) {
            // If the open device is no longer listed, openIndex stays -1. The handle is left
            // alone, and CloseReader goes by the handle, not by this index.
            state.openIndex = static_cast<int>(state.entries.size());
        }
        state.entries.push_back(entry);
    }
    return static_cast<int>(state.entries.size());
}

bool GetProductName(int index, char* buffer, int count) {
    if (!ValidIndex(index) || buffer == nullptr) {
        return false;
    }
    const hid::Handle query = hid::OpenDevice(State().entries[index].path, hid::Access::Query, false);
    if (query == hid::kInvalidHandle) {
        return false;
    }
    char16_t units[kProductStringUnits] = {};
    // The size is given in bytes: 128 units of two bytes make 256.
    const bool read = hid::GetProductString(query, units, sizeof(units));
    if (read) {
        // Bounded by both buffers. If the string fills all the copied units, the result has no
        // terminator, so the caller must bound its own reading.
        const int copied = count < kProductStringUnits ? count : kProductStringUnits;
        for (int i = 0; i < copied; ++i) {
            // Only the low byte survives: 'C' (0x0043) stays 'C', but U+4E2D becomes 0x2D, a
            // hyphen.
            buffer[i] = static_cast<char>(units[i] & 0xFF);
        }
    }
    hid::CloseDevice(query);
    return read;
}

bool GetEntryLengths(int index, int* inputLength, int* outputLength, int* featureLength) {
    // On failure the three outputs keep the values they had.
    if (!ValidIndex(index)) {
        return false;
    }
    const ReaderEntry& entry = State().entries[index];
    *inputLength = entry.inputLength;
    *outputLength = entry.outputLength;
    *featureLength = entry.featureLength;
    return true;
}

bool OpenReader(int index) {
    ModuleState& state = State();
    state.device = hid::kInvalidHandle;
    if (!ValidIndex(index)) {
        return false;
    }
    const hid::Handle device = hid::OpenDevice(state.entries[index].path, hid::Access::ReadWrite, true);
    if (device == hid::kInvalidHandle) {
        return false;
    }
    state.device = device;
    state.openIndex = index;
    // Fresh records, so nothing from an earlier device's transfers carries over.
    state.readRecord = hid::Overlapped{};
    state.writeRecord = hid::Overlapped{};
    return true;
}

void CloseReader() {
    ModuleState& state = State();
    state.openIndex = -1;
    if (state.device == hid::kInvalidHandle) {
        return;
    }
    // Cancelling needs the handle, so it comes before the close. With the handle then marked
    // invalid, a second call returns early.
    hid::CancelIo(state.device);
    hid::CloseDevice(state.device);
    state.device = hid::kInvalidHandle;
}

bool ReadReport(std::uint8_t* buffer, int length, int* bytesRead, int* error) {
    ModuleState& state = State();
    state.readRecord = hid::Overlapped{};
    std::uint32_t read = 0;
    if (hid::ReadFile(state.device, buffer, static_cast<std::uint32_t>(length), &read, &state.readRecord)) {
        *bytesRead = static_cast<int>(read);
        return true;
    }
    // Fetched before any other device call can replace the error code.
    const std::uint32_t failure = hid::LastError();
    if (failure != hid::kErrorIoPending) {
        *error = static_cast<int>(failure);
        hid::CancelIo(state.device);
        return false;
    }
    // The read record carries no event, so the wait is on the device handle itself.
    const platform::WaitResult waited = hid::WaitForDevice(state.device, kReportWaitMs);
    if (waited == platform::WaitResult::Signaled) {
        *bytesRead = static_cast<int>(state.readRecord.transferred);
        return true;
    }
    // The byte count is not written on this path. Callers must set it to 0 beforehand, as
    // OpenDevice does, to recognise a read that brought nothing.
    if (waited == platform::WaitResult::Timeout) {
        *error = 0;
    }
    // Not left outstanding: the buffer may be released and the record reused by the next read.
    hid::CancelIo(state.device);
    return true;
}

bool WriteReport(const std::uint8_t* buffer, int length, int* bytesWritten) {
    ModuleState& state = State();
    platform::Event done(true, false);
    state.writeRecord = hid::Overlapped{};
    // Set after the reset above, which would otherwise wipe the pointer.
    state.writeRecord.event = &done;
    std::uint32_t written = 0;
    bool result = false;
    if (hid::WriteFile(state.device, buffer, static_cast<std::uint32_t>(length), &written,
                       &state.writeRecord)) {
        *bytesWritten = static_cast<int>(written);
        result = true;
    } else if (const std::uint32_t failure = hid::LastError();
               failure == hid::kErrorIoIncomplete || failure == hid::kErrorIoPending) {
        if (done.wait(kReportWaitMs) == platform::WaitResult::Signaled) {
            // The event says only that the write ended; this call tells whether it succeeded and
            // how many bytes went out. The final false asks it not to wait.
            result = hid::GetOverlappedResult(state.device, &state.writeRecord, &written, false);
            if (result) {
                *bytesWritten = static_cast<int>(written);
            } else {
                hid::CancelIo(state.device);
            }
        } else {
            // Counts as done; cancelled so that it cannot complete into the event closed below.
            hid::CancelIo(state.device);
            result = true;
        }
    } else {
        hid::CancelIo(state.device);
    }
    // The event is a local object, so the process-wide record must not keep pointing to it after
    // the return.
    state.writeRecord.event = nullptr;
    return result;
}

std::uint8_t FrameChecksum(const std::uint8_t* data, int length) {
    std::uint8_t sum = 0;
    for (int i = 0; i < length; ++i) {
        // The sum wraps at 256. For the beep frame 48 01 00 07 89 01 it runs 48, 49, 49, 50, D9,
        // DA in hex, and DA is the frame's last byte.
        sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    return sum;
}

}  // namespace CardIssuer
