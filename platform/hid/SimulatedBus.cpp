/*
 * Simulates HID devices listed in a JSON file, with one mutex over devices, handles and queues;
 * the methods ending in Locked expect it to be held. RefreshLocked brings the device table up to
 * date, Open hands out handles that name a device by path, and Write feeds a simulated reader
 * whose answers QueueFramesLocked cuts into input reports. Read takes a ready report or leaves a
 * pending record. No background thread completes that record: WaitForDevice does it on the
 * caller's thread, or an abort ends it.
 */
#include "platform/hid/SimulatedBus.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "platform/ModulePath.h"

namespace platform::hid {

namespace {

// The most frame bytes one report carries, behind its first byte, in both directions.
constexpr std::size_t kPieceBytes = 8;
constexpr std::uint64_t kSplitDelayMs = 50;
// A wait re-reads the devices file this often, so an unplug ends a pending read.
constexpr std::uint64_t kRefreshDuringWaitMs = 100;

// Milliseconds of the steady clock, so a change of the system time neither delays nor hurries
// queued reports. WaitForDevice measures its deadline on the same clock.
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Empty because only its address is used, as a place in the code for folderOfAddress to look up.
void InstallFolderAnchor() {}

std::string InstallFolder() {
    return platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&InstallFolderAnchor));
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

// Read as the rest of the system reads these texts: the settings file takes trailing commas and
// nests at most 64 deep, the devices file takes none and nests at most 256 deep.
std::unique_ptr<Json::CharReader> MakeReader(bool trailingCommas, int depthLimit) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // JsonCpp lets trailing commas through by default, so the strict case has to be set as well.
    builder["allowTrailingCommas"] = trailingCommas;
    builder["stackLimit"] = depthLimit;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// False, with a null root, when the text does not parse.
bool ParseText(Json::CharReader& reader, const std::string& text, Json::Value& root) {
    Json::String errors;
    // JsonCpp throws when the nesting passes stackLimit; catching it here makes a too deep text
    // fail like any other bad text.
    try {
        if (reader.parse(text.data(), text.data() + text.size(), &root, &errors)) {
            return true;
        }
    } catch (const std::exception&) {
    }
    // A failed parse can leave a half-filled root, so it is thrown away.
    root = Json::Value();
    return false;
}

// Declared early because ChosenDevicesFile needs it before its definition.
bool ReadWholeFile(const std::string& path, std::string* text);

// The file PUSHPORT_SETTINGS names when set and non-empty, else settings.json of the install folder.
std::string SettingsFile(const std::string& folder) {
    const char* named = std::getenv("PUSHPORT_SETTINGS");
    if (named != nullptr && *named != '\0') {
        return named;
    }
    // Without a folder the name is relative to the working directory.
    return folder.empty() ? "settings.json" : folder + "/settings.json";
}

// The settings' "hidDevices", or "" when the settings file is missing, does not parse or names no
// text there.
std::string ChosenDevicesFile(const std::string& folder) {
    const std::string path = SettingsFile(folder);
    std::string text;
    Json::Value root;
    // The order matters: the text must be loaded before it is parsed, and the object test guards
    // the lookup by key below, which JsonCpp does not allow on an array or a number.
    if (!ReadWholeFile(path, &text) || !ParseText(*MakeReader(true, 64), text, root) || !root.isObject()) {
        return "";
    }
    const Json::Value& chosen = root["hidDevices"];
    return chosen.isString() ? chosen.asString() : "";
}

// The settings' choice, or the default file of the install folder; read once per process.
const std::string& InstalledDevicesFile() {
    // The static is set on the first call, so later edits of the settings file go unseen until the
    // process restarts. A relative choice such as "cfg/d.json" under "/opt/app" gives
    // "/opt/app/cfg/d.json".
    static const std::string file = [] {
        const std::string folder = InstallFolder();
        const std::string chosen = ChosenDevicesFile(folder);
        if (chosen.empty()) {
            return folder + "/Sdkshelf/hid.json";
        }
        return IsAbsolute(chosen) ? chosen : folder + "/" + chosen;
    }();
    return file;
}

// False only when the file cannot be opened; an empty file gives true with an empty text, which
// RefreshLocked treats differently from a missing one.
bool ReadWholeFile(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    *text = content.str();
    return true;
}

// UTF-8 to UTF-16 units; what is not well formed, or lies beyond the first plane, becomes '?'.
std::u16string ToUtf16(const std::string& text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The count of continuation bytes the lead byte announces. -1 covers stray continuation
        // bytes and leads of four-byte sequences, so a four-byte character turns into four '?'.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
        // Also catches a sequence cut off by the end of the text, before the loop below would read
        // past it.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            units.push_back(u'?');
            ++i;
            continue;
        }
        std::uint32_t code = extra == 0 ? lead : lead & (extra == 1 ? 0x1F : 0x0F);
        bool formed = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            formed = formed && (next & 0xC0) == 0x80;
            // For the bytes C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        units.push_back(formed ? static_cast<char16_t>(code) : u'?');
        // After a bad sequence only the lead is skipped, so the byte that broke it is read afresh:
        // C3 41 gives '?' and then 'A'.
        i += formed ? extra + 1 : 1;
    }
    return units;
}

}  // namespace

SimulatedBus& SimulatedBus::Instance() {
    static SimulatedBus bus;
    return bus;
}

// The environment is looked at on every call, unlike the installed choice, so HID_DEVICES can
// point to another file while the process runs.
std::string SimulatedBus::DevicesFile() {
    if (const char* path = std::getenv("HID_DEVICES"); path != nullptr && *path != '\0') {
        return path;
    }
    return InstalledDevicesFile();
}

// Re-reads the devices file and applies it only when its path or content has changed. Called at
// the start of an operation and on each turn of a wait, it is how edits reach devices that are
// already open.
void SimulatedBus::RefreshLocked() {
    const std::string path = DevicesFile();
    std::string text;
    const bool exists = ReadWholeFile(path, &text);
    // The path is part of the key, so switching to another file with the same text still counts as
    // a change; relative card files then resolve against the new folder. The marker keeps a
    // missing file apart from an empty one.
    const std::string key = path + '\n' + (exists ? text : std::string("\x01missing"));
    if (fileRead_ && key == fileText_) {
        return;
    }
    fileRead_ = true;
    // Stored before parsing, so a broken file is reported once per content and not on every
    // refresh.
    fileText_ = key;
    if (!exists) {
        // A missing file means no devices: the empty object leaves every known device unlisted.
        ApplyDevicesLocked(Json::Value(Json::objectValue), "");
        return;
    }
    Json::Value root;
    if (!ParseText(*MakeReader(false, 256), text, root) || !root.isObject()) {
        std::cerr << "hid: " << path << " is no devices document; the devices stay as they were\n";
        return;
    }
    ApplyDevicesLocked(root, platform::ModulePath::folderOf(path));
}

void SimulatedBus::ApplyDevicesLocked(const Json::Value& root, const std::string& folder) {
    // Devices are unlisted, not erased. Their queues, recorded outputs and open counts survive,
    // and a device that returns to the file carries on with handles opened earlier.
    for (auto& [path, device] : devices_) {
        device.listed = false;
    }
    order_.clear();
    const Json::Value& entries = root["devices"];
    // Without a "devices" array the unlisting above stands and no device remains.
    if (!entries.isArray()) {
        return;
    }
    for (const Json::Value& entry : entries) {
        DeviceDescription description;
        std::string error;
        if (!DeviceDescription::FromJson(entry, folder, &description, &error)) {
            std::cerr << "hid: a device is passed over: " << error << '\n';
            continue;
        }
        DeviceState& device = devices_[description.path];
        // When a path occurs twice it keeps its first place in the order, while the later entry's
        // description wins.
        if (!device.listed) {
            order_.push_back(description.path);
        }
        device.description = description;
        device.listed = true;
    }
}

std::vector<std::string> SimulatedBus::PresentPaths() {
    std::lock_guard<std::mutex> lock(mutex_);
    RefreshLocked();
    std::vector<std::string> present;
    for (const std::string& path : order_) {
        if (devices_[path].Present()) {
            present.push_back(path);
        }
    }
    return present;
}

Handle SimulatedBus::Open(const std::string& path, Access access, bool overlapped, std::uint32_t* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    RefreshLocked();
    auto found = devices_.find(path);
    if (found == devices_.end() || !found->second.Present()) {
        *error = kErrorFileNotFound;
        return kInvalidHandle;
    }
    DeviceState& device = found->second;
    // Only read-write opens are counted, and the count is tested before it grows. A second open
    // while the first lasts therefore queues no further ready frame and leaves a half-received
    // frame alone.
    if (access == Access::ReadWrite && device.readWriteOpens++ == 0) {
        // A fresh session (the last close dropped what was left over): a reader says it is ready.
        device.reader.DropPartialFrame();
        if (device.description.IsCardReader() && !device.description.silent) {
            QueueFramesLocked(device, {SimulatedReader::ReadyFrame()});
        }
    }
    // Numbers are not handed out again after Close or Reset, so a stale handle is not mistaken for
    // a newer one.
    const Handle handle = nextHandle_++;
    OpenHandle& open = handles_[handle];
    open.path = path;
    open.access = access;
    open.overlapped = overlapped;
    *error = 0;
    return handle;
}

bool SimulatedBus::Close(Handle handle, std::uint32_t* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenHandle* open = FindLocked(handle, error);
    if (open == nullptr) {
        return false;
    }
    // Must come before the erase: the pending records live in the OpenHandle, and the callers'
    // Overlapped structures would otherwise stay pending.
    AbortPendingLocked(*open, kErrorOperationAborted);
    if (open->access == Access::ReadWrite) {
        // Looks in devices_ directly, not through DeviceOfLocked, so the count also goes down for
        // a device that is unplugged or no longer listed.
        auto found = devices_.find(open->path);
        if (found != devices_.end() && --found->second.readWriteOpens == 0) {
            // The last read-write close drops unread reports, so the next session does not begin
            // with old replies.
            found->second.input.clear();
            found->second.reader.DropPartialFrame();
        }
    }
    handles_.erase(handle);
    // Wakes a thread waiting on this handle; it finds the handle gone and returns Failed.
    changed_.notify_all();
    return true;
}

SimulatedBus::OpenHandle* SimulatedBus::FindLocked(Handle handle, std::uint32_t* error) {
    auto found = handles_.find(handle);
    if (found == handles_.end()) {
        *error = kErrorInvalidHandle;
        return nullptr;
    }
    return &found->second;
}

// Resolves the stored path anew for each operation, giving null while the device is absent. The
// handle itself stays valid meanwhile.
SimulatedBus::DeviceState* SimulatedBus::DeviceOfLocked(const OpenHandle& open) {
    auto found = devices_.find(open.path);
    return found == devices_.end() || !found->second.Present() ? nullptr : &found->second;
}

bool SimulatedBus::GetCapabilities(Handle handle, Capabilities* capabilities, std::uint32_t* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenHandle* open = FindLocked(handle, error);
    if (open == nullptr) {
        return false;
    }
    // No refresh here: the answer comes from the devices file as last read by another call.
    DeviceState* device = DeviceOfLocked(*open);
    if (device == nullptr || capabilities == nullptr) {
        *error = device == nullptr ? kErrorDeviceNotConnected : kErrorInvalidParameter;
        return false;
    }
    const DeviceDescription& d = device->description;
    *capabilities =
        Capabilities{d.usagePage, d.usage, d.inputReportLength, d.outputReportLength, d.featureReportLength};
    return true;
}

bool SimulatedBus::GetProductString(Handle handle, char16_t* buffer, std::uint32_t bufferBytes,
                                    std::uint32_t* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenHandle* open = FindLocked(handle, error);
    if (open == nullptr) {
        return false;
    }
    DeviceState* device = DeviceOfLocked(*open);
    // Demanding room for one unit keeps the subtraction below from wrapping round. A buffer of 9
    // bytes then holds 3 units and the terminator, with the odd byte unused.
    if (device == nullptr || buffer == nullptr || bufferBytes < sizeof(char16_t)) {
        *error = device == nullptr ? kErrorDeviceNotConnected : kErrorInvalidParameter;
        return false;
    }
    const std::u16string units = ToUtf16(device->description.product);
    const std::size_t room = bufferBytes / sizeof(char16_t) - 1;
    const std::size_t count = std::min(room, units.size());
    std::copy(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(count), buffer);
    buffer[count] = 0;
    return true;
}

bool SimulatedBus::Read(Handle handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesRead,
                        Overlapped* overlapped, std::uint32_t* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenHandle* open = FindLocked(handle, error);
    if (open == nullptr) {
        return false;
    }
    if (open->access != Access::ReadWrite || buffer == nullptr) {
        *error = open->access != Access::ReadWrite ? kErrorAccessDenied : kErrorInvalidParameter;
        return false;
    }
    if (!open->overlapped || overlapped == nullptr) {
        *error = kErrorInvalidParameter;  // only overlapped reads are simulated
        return false;
    }
    // Refreshed before the lookup, so a device unplugged in the file fails this read at once.
    RefreshLocked();
    DeviceState* device = DeviceOfLocked(*open);
    if (device == nullptr) {
        *error = kErrorDeviceNotConnected;
        return false;
    }
    // A handle holds one pending read; a new one ends the old with kErrorOperationAborted before
    // taking its place.
    if (open->pendingRead) {
        AbortPendingLocked(*open, kErrorOperationAborted);
    }
    std::uint32_t taken = 0;
    if (TakeReadyReportLocked(*device, buffer, length, &taken)) {
        overlapped->status = 0;
        overlapped->transferred = taken;
        if (bytesRead != nullptr) {
            *bytesRead = taken;
        }
        *error = 0;
        return true;
    }
    // Only pointers are kept. WaitForDevice later writes through them, so the caller's buffer and
    // Overlapped must outlive the read.
    open->pendingRead = std::make_unique<PendingRead>(PendingRead{buffer, length, overlapped});
    overlapped->status = kErrorIoPending;
    *error = kErrorIoPending;
    return false;
}

bool SimulatedBus::TakeReadyReportLocked(DeviceState& device, std::uint8_t* buffer, std::uint32_t length,
                                         std::uint32_t* taken) {
    // Only the front report is considered. One that is not yet due holds back those behind it,
    // which keeps the pieces of a reply in order.
    if (device.input.empty() || device.input.front().readyAtMs > NowMs()) {
        return false;
    }
    const std::vector<std::uint8_t>& report = device.input.front().bytes;
    // A report longer than the buffer is cut and its rest is lost with the pop: of 9 bytes read
    // into 5, the last 4 are gone.
    const std::size_t count = std::min<std::size_t>(length, report.size());
    std::memcpy(buffer, report.data(), count);
    *taken = static_cast<std::uint32_t>(count);
    device.input.pop_front();
    return true;
}

bool SimulatedBus::Write(Handle handle, const std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t* bytesWritten, Overlapped* overlapped, std::uint32_t* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenHandle* open = FindLocked(handle, error);
    if (open == nullptr) {
        return false;
    }
    if (open->access != Access::ReadWrite || buffer == nullptr || !open->overlapped ||
        overlapped == nullptr) {
        *error = open->access != Access::ReadWrite ? kErrorAccessDenied : kErrorInvalidParameter;
        return false;
    }
    RefreshLocked();
    DeviceState* device = DeviceOfLocked(*open);
    if (device == nullptr) {
        *error = kErrorDeviceNotConnected;
        return false;
    }
    const DeviceDescription& description = device->description;
    // Refused before the report is recorded, so OutputReports does not show failed writes.
    if (description.failWrites) {
        *error = kErrorGenFailure;
        return false;
    }
    device->outputs.emplace_back(buffer, buffer + length);
    if (description.IsCardReader() && length > 1) {
        // Byte 0 is passed over and at most 8 bytes go to the reader: a write of 65 bytes hands on
        // 8, one of 4 hands on 3. The length test above keeps the subtraction from wrapping round.
        const std::size_t count = std::min<std::size_t>(kPieceBytes, length - 1);
        // Replies are queued before the write returns, so a read started right after it can
        // complete at once.
        QueueFramesLocked(*device, device->reader.Receive(buffer + 1, count, description));
    }
    if (description.silent) {
        // Taken in, never confirmed: the write stays pending until it is cancelled.
        overlapped->status = kErrorIoPending;
        open->pendingWrites.push_back(overlapped);
        *error = kErrorIoPending;
        return false;
    }
    overlapped->status = 0;
    overlapped->transferred = length;
    if (bytesWritten != nullptr) {
        *bytesWritten = length;
    }
    // The status and count are filled in first, so whoever the event wakes finds them final.
    if (overlapped->event != nullptr) {
        overlapped->event->set();
    }
    *error = 0;
    return true;
}

void SimulatedBus::QueueFramesLocked(DeviceState& device,
                                     const std::vector<std::vector<std::uint8_t>>& frames) {
    // At least one byte, so the report exists even when the description gives no input length; it
    // then carries no frame bytes.
    const std::size_t reportBytes = std::max<std::size_t>(device.description.inputReportLength, 1);
    std::uint64_t readyAt = NowMs();
    for (const std::vector<std::uint8_t>& frame : frames) {
        // A frame of 20 bytes becomes reports with 8, 8 and 4 bytes. With splitReplies they fall
        // due after 0, 50 and 100 ms, and the delay runs on into the next frame of the same call.
        for (std::size_t offset = 0; offset < frame.size(); offset += kPieceBytes) {
            std::vector<std::uint8_t> report(reportBytes, 0);
            // Frame bytes start at index 1, hence the room of one byte less; what they do not fill
            // stays 0.
            const std::size_t count = std::min({kPieceBytes, frame.size() - offset, reportBytes - 1});
            std::memcpy(report.data() + 1, frame.data() + offset, count);
            device.input.push_back(Report{std::move(report), readyAt});
            if (device.description.splitReplies) {
                readyAt += kSplitDelayMs;
            }
        }
    }
    changed_.notify_all();
}

// Completes the handle's pending read, or reports that none is left. The lock is released while
// sleeping, so each turn looks up the handle and device again instead of keeping pointers from the
// turn before.
WaitResult SimulatedBus::WaitForDevice(Handle handle, std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::uint32_t error = 0;
        OpenHandle* open = FindLocked(handle, &error);
        if (open == nullptr) {
            return WaitResult::Failed;
        }
        // The read has already ended, perhaps by a cancel on another thread; its Overlapped tells
        // how.
        if (!open->pendingRead) {
            return WaitResult::Signaled;
        }
        RefreshLocked();
        DeviceState* device = DeviceOfLocked(*open);
        std::uint32_t taken = 0;
        // A vanished device ends the read as well, with an error and 0 bytes, so the caller is
        // signalled and does not wait out the timeout.
        if (device == nullptr ||
            TakeReadyReportLocked(*device, open->pendingRead->buffer, open->pendingRead->length, &taken)) {
            Overlapped* overlapped = open->pendingRead->overlapped;
            overlapped->status = device == nullptr ? kErrorDeviceNotConnected : 0;
            overlapped->transferred = taken;
            open->pendingRead.reset();
            return WaitResult::Signaled;
        }
        const auto now = std::chrono::steady_clock::now();
        // Tested after the attempt to take a report, so a timeout of 0 still works as a single
        // poll.
        if (timeoutMs != kInfinite && now >= deadline) {
            return WaitResult::Timeout;
        }
        // Sleeps until the earliest of the next file check, the front report falling due and the
        // deadline. With a report due in 30 ms and 20 ms left, it sleeps 20 ms.
        auto until = now + std::chrono::milliseconds(kRefreshDuringWaitMs);
        if (!device->input.empty()) {
            const std::uint64_t ready = device->input.front().readyAtMs;
            const std::uint64_t nowMs = NowMs();
            // The times are unsigned, so a report that has fallen due since the attempt above must
            // count as 0 and not wrap round.
            until = std::min(until, now + std::chrono::milliseconds(ready > nowMs ? ready - nowMs : 0));
        }
        if (timeoutMs != kInfinite) {
            until = std::min(until, deadline);
        }
        // A notify or a spurious wake merely starts another turn, which tests everything afresh.
        changed_.wait_until(lock, until);
    }
}

// Succeeds even with nothing pending. Operations are tied to the handle and not to a thread, so
// those begun by other threads end too.
bool SimulatedBus::Cancel(Handle handle, std::uint32_t* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenHandle* open = FindLocked(handle, error);
    if (open == nullptr) {
        return false;
    }
    AbortPendingLocked(*open, kErrorOperationAborted);
    changed_.notify_all();
    return true;
}

// Ends the handle's read and all its writes with one status and forgets them. It does not notify
// changed_; callers that may have a waiter on the handle do so themselves.
void SimulatedBus::AbortPendingLocked(OpenHandle& open, std::uint32_t status) {
    if (open.pendingRead) {
        open.pendingRead->overlapped->status = status;
        open.pendingRead.reset();
    }
    for (Overlapped* write : open.pendingWrites) {
        // Set before the event, so a thread woken by it does not still see the operation as
        // pending.
        write->status = status;
        if (write->event != nullptr) {
            write->event->set();
        }
    }
    open.pendingWrites.clear();
}

// The report goes in as given, with its first byte included and no padding. The device needs to be
// known but neither open nor plugged in; a report queued before the first open waits for it.
bool SimulatedBus::QueueInputReport(const std::string& path, const std::vector<std::uint8_t>& report) {
    std::lock_guard<std::mutex> lock(mutex_);
    RefreshLocked();
    auto found = devices_.find(path);
    if (found == devices_.end()) {
        return false;
    }
    found->second.input.push_back(Report{report, NowMs()});
    changed_.notify_all();
    return true;
}

// Gives a copy, so the caller can look through it without the lock. The list grows over all
// sessions until Reset.
std::vector<std::vector<std::uint8_t>> SimulatedBus::OutputReports(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = devices_.find(path);
    return found == devices_.end() ? std::vector<std::vector<std::uint8_t>>() : found->second.outputs;
}

std::vector<SimulatedReader::Event> SimulatedBus::ReaderEvents(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = devices_.find(path);
    return found == devices_.end() ? std::vector<SimulatedReader::Event>() : found->second.reader.Events();
}

bool SimulatedBus::IsOpenForReadWrite(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = devices_.find(path);
    // Handles opened for queries do not count.
    return found != devices_.end() && found->second.readWriteOpens > 0;
}

void SimulatedBus::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Pending operations are ended before the handles go, so no caller's Overlapped is left
    // waiting.
    for (auto& [handle, open] : handles_) {
        AbortPendingLocked(open, kErrorOperationAborted);
    }
    handles_.clear();
    devices_.clear();
    order_.clear();
    // Makes the next refresh read and apply the devices file even if its text has not changed.
    fileRead_ = false;
    fileText_.clear();
    changed_.notify_all();
}

}  // namespace platform::hid
