#pragma once
// One device event as the event-picture receiver queues it: its own copy of the event record (with
// the texts a face recognition record points to) and of the picture bytes. Made on the device
// client's thread during its callback, owned by the queue and then by the worker.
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
    std::unique_ptr<unsigned char[]> picture;    // null when none came
    int pictureLength = 0;
    // The receiver's count of stopped subscriptions when the event arrived: its page events are
    // sent only while no stop came after it.
    uint64_t stopsBefore = 0;

    // Messages alive in this process, for the tests of their release.
    static int LiveCount();

  private:
    static std::atomic<int> live_;
};

// The record size of an alarm type with a fixed record; 0 for alarm type 1 and unknown types.
size_t FixedRecordSize(int alarmType);

// Copies one event; null when a copy cannot be allocated (the event is then dropped).
std::unique_ptr<DeviceEventMessage> CopyDeviceEvent(int alarmType, const void* record,
                                                    const unsigned char* picture, int pictureLength);

}  // namespace Avcore
