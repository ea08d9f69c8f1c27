#pragma once
// One device event as the event-picture receiver queues it: its own copy of the event record (with
// the texts a face recognition record points to) and a share of the picture bytes: the events of
// one notification all carry its one attachment, copied once. Made on the device client's thread
// during its callback, owned by the queue and then by the worker.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Avcore {

struct DeviceEventMessage {
    DeviceEventMessage();
    ~DeviceEventMessage();
    DeviceEventMessage(const DeviceEventMessage&) = delete;
    DeviceEventMessage& operator=(const DeviceEventMessage&) = delete;

    int alarmType = 0;
    std::unique_ptr<unsigned char[]> record;  // null when the type has no record
    size_t recordSize = 0;
    std::vector<std::unique_ptr<char[]>> texts;  // the copied candidate texts the record points to
    // Null when none came; shared with the other events of its notification.
    std::shared_ptr<const unsigned char[]> picture;
    int pictureLength = 0;
    // The receiver's stop stamp when the event arrived, and the device and channel it came from (0
    // and -1 when unknown): its page events are sent only while no stop covering it came after it.
    uint64_t stamp = 0;
    int deviceID = 0;
    int channel = -1;

    // What the message counts for in a queue: itself, its record and texts, and its picture unless
    // an event queued before it counts that picture (`pictureCounted` false).
    size_t QueuedBytes() const;
    bool pictureCounted = true;

    // Messages alive in this process, for the tests of their release.
    static int LiveCount();

  private:
    static std::atomic<int> live_;
};

// The record size of an alarm type with a fixed record; 0 for alarm type 1 and unknown types.
size_t FixedRecordSize(int alarmType);

// An event's picture bytes as messages share them.
struct SharedPicture {
    std::shared_ptr<const unsigned char[]> bytes;
    int length = 0;
};

// Copies one event; null when a copy cannot be allocated (the event is then dropped). When
// `earlier` holds the same bytes (the picture of the notification's event before), the picture is
// shared with it instead of copied.
std::unique_ptr<DeviceEventMessage> CopyDeviceEvent(int alarmType, const void* record,
                                                    const unsigned char* picture, int pictureLength,
                                                    const SharedPicture& earlier = {});

}  // namespace Avcore
