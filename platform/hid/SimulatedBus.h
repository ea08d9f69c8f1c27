#pragma once
// The simulated HID devices of the process behind platform/hid/Hid.h. They come from a JSON file
// {"devices": [...]} (see DeviceDescription): the file HID_DEVICES names, else the one the settings
// key "hidDevices" names, else Sdkshelf/hid.json of the install folder. The file is read again
// whenever its text changed, so a test or a person can plug, unplug and retune devices while they
// are in use; a text that does not parse keeps the devices as they were. Devices of kind
// "cardReader" answer their host through a SimulatedReader; every device also takes input reports
// that a test queues.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/DeviceDescription.h"
#include "platform/hid/Hid.h"
#include "platform/hid/SimulatedReader.h"

namespace platform::hid {

class SimulatedBus {
  public:
    static SimulatedBus& Instance();

    // The devices file now in use (its choice is made again at every refresh).
    static std::string DevicesFile();

    std::vector<std::string> PresentPaths();
    Handle Open(const std::string& path, Access access, bool overlapped, std::uint32_t* error);
    bool Close(Handle handle, std::uint32_t* error);
    bool GetCapabilities(Handle handle, Capabilities* capabilities, std::uint32_t* error);
    bool GetProductString(Handle handle, char16_t* buffer, std::uint32_t bufferBytes, std::uint32_t* error);
    bool Read(Handle handle, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesRead,
              Overlapped* overlapped, std::uint32_t* error);
    bool Write(Handle handle, const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* bytesWritten,
               Overlapped* overlapped, std::uint32_t* error);
    WaitResult WaitForDevice(Handle handle, std::uint32_t timeoutMs);
    bool Cancel(Handle handle, std::uint32_t* error);

    // For tests and persons: a raw input report for the device at `path` (ready at once), the output
    // reports it received, what its reader saw; Reset forgets every device's state and every handle.
    bool QueueInputReport(const std::string& path, const std::vector<std::uint8_t>& report);
    std::vector<std::vector<std::uint8_t>> OutputReports(const std::string& path);
    std::vector<SimulatedReader::Event> ReaderEvents(const std::string& path);
    // Whether some handle has the device open for reading and writing.
    bool IsOpenForReadWrite(const std::string& path);
    void Reset();

  private:
    struct Report {
        std::vector<std::uint8_t> bytes;
        std::uint64_t readyAtMs = 0;
    };
    struct DeviceState {
        DeviceDescription description;
        bool listed = false;  // in the devices file now
        SimulatedReader reader;
        std::deque<Report> input;
        std::vector<std::vector<std::uint8_t>> outputs;
        int readWriteOpens = 0;

        bool Present() const { return listed && !description.unplugged; }
    };
    struct PendingRead {
        std::uint8_t* buffer = nullptr;
        std::uint32_t length = 0;
        Overlapped* overlapped = nullptr;
    };
    struct OpenHandle {
        std::string path;
        Access access = Access::Query;
        bool overlapped = false;
        std::unique_ptr<PendingRead> pendingRead;
        std::vector<Overlapped*> pendingWrites;
    };

    SimulatedBus() = default;

    void RefreshLocked();
    void ApplyDevicesLocked(const Json::Value& root, const std::string& folder);
    OpenHandle* FindLocked(Handle handle, std::uint32_t* error);
    DeviceState* DeviceOfLocked(const OpenHandle& open);
    void QueueFramesLocked(DeviceState& device, const std::vector<std::vector<std::uint8_t>>& frames);
    bool TakeReadyReportLocked(DeviceState& device, std::uint8_t* buffer, std::uint32_t length,
                               std::uint32_t* taken);
    void CompletePendingReadLocked(OpenHandle& open, DeviceState* device);
    void AbortPendingLocked(OpenHandle& open, std::uint32_t status);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string fileText_;
    bool fileRead_ = false;
    std::vector<std::string> order_;
    std::map<std::string, DeviceState> devices_;
    std::map<Handle, OpenHandle> handles_;
    Handle nextHandle_ = 0x100;
};

}  // namespace platform::hid
