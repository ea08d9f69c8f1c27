#pragma once
// What a consumer of the snap manager copies of a delivery's data, by alarm type.
#include <cstddef>

#include "interfaces/types/SnapEventRecords.h"

namespace SnapTesting {

// The size the consumer copies for each alarm type.
inline size_t RecordSize(int alarmType) {
    switch (alarmType) {
        case Partsdeck::kSnapAlarmTrafficJunction:
            return sizeof(Partsdeck::SnapTrafficJunctionRecord);
        case Partsdeck::kSnapAlarmFaceDetection:
            return sizeof(Partsdeck::SnapFaceDetectionRecord);
        case Partsdeck::kSnapAlarmFaceRecognition:
            return sizeof(Partsdeck::SnapFaceRecognitionRecord);
        case Partsdeck::kSnapAlarmVehicleInRoute:
            return sizeof(Partsdeck::SnapVehicleInRouteRecord);
        case Partsdeck::kSnapAlarmManualSnap:
            return sizeof(Partsdeck::SnapManualRecord);
        case Partsdeck::kSnapAlarmHumanTrait:
            return sizeof(Partsdeck::SnapHumanTraitRecord);
        case Partsdeck::kSnapAlarmNonMotorDetection:
            return sizeof(Partsdeck::SnapNonMotorDetectionRecord);
        case Partsdeck::kSnapAlarmClassroom:
            return sizeof(Partsdeck::SnapClassroomRecord);
        case Partsdeck::kSnapAlarmNonMotorRetrograde:
            return sizeof(Partsdeck::SnapNonMotorRetrogradeRecord);
        default:
            return 0;
    }
}

}  // namespace SnapTesting
