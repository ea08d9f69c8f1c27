/*
 * Deep-copies a device event so that it can outlive the callback it came in. CopyDeviceEvent
 * copies or shares the picture, copies the record by the size its type gives, and for face
 * recognition then points the copied candidates at texts the message owns. That order matters, as
 * the pointers are rewritten inside the copy. When a buffer cannot be allocated the result is null
 * and the partly built message frees what it holds.
 */
#include "media/events/DeviceEventMessage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "interfaces/types/SnapEventRecords.h"

namespace Avcore {

namespace {

using namespace Partsdeck;

// Both loops over the candidates index up to this number, so the record's array must have at least
// as many slots.
constexpr int32_t kCandidateRoom = 50;

// Null when the allocation fails; callers test for it instead of catching an exception.
std::unique_ptr<unsigned char[]> CopyBytes(const void* source, size_t size) {
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[size]);
    if (copy) {
        std::memcpy(copy.get(), source, size);
    }
    return copy;
}

// A candidate text up to its first NUL within its stated size, terminated; null when absent.
bool CopyCandidateText(const char*& field, uint8_t size, DeviceEventMessage& message) {
    if (field == nullptr) {
        return true;
    }
    // The text may lack a NUL: with size 8, "Ann" and its NUL copy 3 characters, while 8
    // characters without a NUL copy all 8.
    const size_t length = strnlen(field, size);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (!copy) {
        return false;
    }
    std::memcpy(copy.get(), field, length);
    copy[length] = '\0';
    // Moving the owner into the vector does not move the characters, so this pointer holds as long
    // as the message does, even when the vector grows.
    field = copy.get();
    message.texts.push_back(std::move(copy));
    return true;
}

// Points the copied candidates at copies of their texts; a pointer the receiver does not copy is
// cleared, so nothing in the copy refers to the device client's memory.
bool CopyCandidateTexts(DeviceEventMessage& message) {
    auto* record = reinterpret_cast<SnapFaceRecognitionRecord*>(message.record.get());
    // The count comes from the device: 70 becomes 50 and -1 becomes 0, which keeps the index
    // inside the array.
    const int32_t count = std::clamp(record->candidateCount, 0, kCandidateRoom);
    for (int32_t i = 0; i < count; ++i) {
        SnapFaceCandidate& candidate = record->candidates[i];
        candidate.groupID = nullptr;
        if (!CopyCandidateText(candidate.comment, candidate.commentSize, message) ||
            !CopyCandidateText(candidate.groupName, candidate.groupNameSize, message) ||
            !CopyCandidateText(candidate.homeAddress, candidate.homeAddressSize, message)) {
            return false;
        }
    }
    // Slots past the count were copied along with the record and may still hold the client's
    // pointers.
    for (int32_t i = count; i < kCandidateRoom; ++i) {
        SnapFaceCandidate& candidate = record->candidates[i];
        candidate.comment = candidate.groupID = candidate.groupName = candidate.homeAddress = nullptr;
    }
    return true;
}

}  // namespace

// Atomic because messages are made on one thread and may be destroyed on another.
std::atomic<int> DeviceEventMessage::live_{0};

DeviceEventMessage::DeviceEventMessage() {
    live_.fetch_add(1);
}

DeviceEventMessage::~DeviceEventMessage() {
    live_.fetch_sub(1);
}

int DeviceEventMessage::LiveCount() {
    return live_.load();
}

// A type with a fixed record needs its case here; without one its events are queued with no record
// bytes.
size_t FixedRecordSize(int alarmType) {
    switch (alarmType) {
        case kSnapAlarmTrafficJunction:
            return sizeof(SnapTrafficJunctionRecord);
        case kSnapAlarmFaceDetection:
            return sizeof(SnapFaceDetectionRecord);
        case kSnapAlarmTrafficScene:
            return sizeof(SnapTrafficSceneRecord);
        case kSnapAlarmFaceRecognition:
            return sizeof(SnapFaceRecognitionRecord);
        case kSnapAlarmVehicleInRoute:
            return sizeof(SnapVehicleInRouteRecord);
        case kSnapAlarmHumanTrait:
            return sizeof(SnapHumanTraitRecord);
        case kSnapAlarmNonMotorDetection:
            return sizeof(SnapNonMotorDetectionRecord);
        case kSnapAlarmClassroom:
            return sizeof(SnapClassroomRecord);
        case kSnapAlarmNonMotorRetrograde:
            return sizeof(SnapNonMotorRetrogradeRecord);
        default:
            return 0;
    }
}

size_t DeviceEventMessage::QueuedBytes() const {
    size_t bytes = sizeof(DeviceEventMessage) + recordSize;
    for (const auto& text : texts) {
        // The extra byte is the terminator, matching what CopyCandidateText allocated.
        bytes += std::strlen(text.get()) + 1;
    }
    if (pictureCounted) {
        bytes += static_cast<size_t>(pictureLength);
    }
    return bytes;
}

std::unique_ptr<DeviceEventMessage> CopyDeviceEvent(int alarmType, const void* record,
                                                    const unsigned char* picture, int pictureLength,
                                                    const SharedPicture& earlier) {
    auto message = std::unique_ptr<DeviceEventMessage>(new (std::nothrow) DeviceEventMessage());
    if (!message) {
        return nullptr;
    }
    message->alarmType = alarmType;
    if (picture != nullptr && pictureLength > 0) {
        // The same bytes as the event before: compared whole, as a freed attachment's address may
        // come back for another one.
        if (earlier.bytes && earlier.length == pictureLength &&
            std::memcmp(earlier.bytes.get(), picture, static_cast<size_t>(pictureLength)) == 0) {
            // Adds an owner to the existing bytes, so they stay until the last message sharing
            // them is gone.
            message->picture = earlier.bytes;
        } else {
            message->picture = CopyBytes(picture, static_cast<size_t>(pictureLength));
        }
        if (!message->picture) {
            return nullptr;
        }
        message->pictureLength = pictureLength;
    }
    if (record == nullptr) {
        return message;
    }
    // The JSON text is measured up to its NUL, which is copied too, so the record can be read as a
    // C string.
    const size_t size = alarmType == kSnapAlarmJsonText ? std::strlen(static_cast<const char*>(record)) + 1
                                                        : FixedRecordSize(alarmType);
    // Not a failure: the message goes on with its type and picture and a null record.
    if (size == 0) {
        return message;
    }
    message->record = CopyBytes(record, size);
    if (!message->record) {
        return nullptr;
    }
    message->recordSize = size;
    if (alarmType == kSnapAlarmFaceRecognition && !CopyCandidateTexts(*message)) {
        return nullptr;
    }
    return message;
}

}  // namespace Avcore
