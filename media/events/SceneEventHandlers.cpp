// The scene pictures of traffic alarms (alarm types 27, 283 and 808): pictures only, nothing is sent.
#include <cstdio>

#include "interfaces/types/SnapEventRecords.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/EventPictureRules.h"
#include "media/events/HandlerPictureNames.h"

namespace Avcore {

namespace {

// Brings differently laid out alarm records into one flat description, so that a single routine
// can save their scene, vehicle and plate pictures. SaveAlarmPicture picks the record type by
// alarm number, fills the description and hands it to SaveVehicleAlarm; the plain traffic scene
// needs one picture and is saved directly. The scene is written first, because missing vehicle and
// plate pictures are cut from that file. The description borrows its box pointers from the record
// and must not outlive the call.
struct AlarmPictures {
    // Index into the receiver's word list; it selects the first word of the file names, which
    // separates motor from non-motor pictures.
    int firstWord;
    int channel;
    Partsdeck::SnapTimeGroup time;
    uint32_t number;
    uint32_t sceneOffset, sceneLength;
    int32_t vehicleOffset, vehicleLength;
    // Points at the four box values inside the record, without a copy.
    const int32_t* vehicleBox;
    int32_t plateOffset, plateLength;
    const int32_t* plateBox;  // null: no plate cut-out
    // The size handed to CutFromScene along with each box.
    int width, height;
    // Permits cutting a missing picture out of the scene; when false, only delivered pictures are
    // written.
    bool cutOut;
};

// Writes up to three files that differ only in their second word. For vehicle and plate a
// delivered slice takes precedence over a cut.
void SaveVehicleAlarm(CEventPicReceiver& receiver, const AlarmPictures& alarm, const unsigned char* picture,
                      int length) {
    const HandlerNames names{receiver.View(), receiver.Tag(), alarm.channel, alarm.time};
    const std::string scene = names.TwoWordPath(alarm.firstWord, kWordPanorama, alarm.number);
    if (alarm.sceneLength != 0) {
        receiver.SaveSlice(scene, picture, length, alarm.sceneOffset, alarm.sceneLength);
    }
    const std::string vehicle = names.TwoWordPath(alarm.firstWord, kWordCarBody, alarm.number);
    // Length 500 saves the slice. Length 0 with offset 0 and cutOut set cuts from the scene.
    // Length 0 with any other offset does neither, and the plate is still handled.
    if (alarm.vehicleLength != 0) {
        receiver.SaveSlice(vehicle, picture, length, alarm.vehicleOffset, alarm.vehicleLength);
    } else if (alarm.vehicleOffset == 0 && alarm.cutOut) {
        // An all-zero box leaves nothing to cut and ends the whole alarm, so the plate part below
        // is not reached either.
        if (BoxIsZero(alarm.vehicleBox)) {
            return;
        }
        // A scene that does not decode skips the cut.
        receiver.CutFromScene(scene, alarm.vehicleBox, alarm.width, alarm.height, vehicle);
    }
    const std::string plate = names.TwoWordPath(alarm.firstWord, kWordPlateNo, alarm.number);
    if (alarm.plateLength != 0) {
        receiver.SaveSlice(plate, picture, length, alarm.plateOffset, alarm.plateLength);
        return;
    }
    // The null test must stay first: it keeps BoxIsZero from being called without a box. Here a
    // zero box skips only the plate.
    if (alarm.plateBox == nullptr || !alarm.cutOut || BoxIsZero(alarm.plateBox)) {
        return;
    }
    receiver.CutFromScene(scene, alarm.plateBox, alarm.width, alarm.height, plate);
}

}  // namespace

// Only the record type that belongs to alarmType may be behind the record pointer, since each case
// casts and reads it in place. Other alarm types fall to the default and write nothing.
void CEventPicReceiver::SaveAlarmPicture(CEventPicReceiver& receiver, int alarmType,
                                         const unsigned char* record, const unsigned char* picture,
                                         int length) {
    switch (alarmType) {
        case Partsdeck::kSnapAlarmTrafficScene: {
            const auto& event = *reinterpret_cast<const Partsdeck::SnapTrafficSceneRecord*>(record);
            if (event.sceneLength == 0) {
                return;
            }
            const MessageView& view = receiver.View();
            const auto& t = event.time;
            char name[512];
            // This name has neither tag nor object number, only channel and time: channel 3 at
            // 09:05:01 on 7 March 2024 ends in _3_20240307090501.jpg.
            std::snprintf(name, sizeof(name), "%s-%s_%d_%d%02d%02d%02d%02d%02d.jpg",
                          view.words[kWordMotorVehicle].text.c_str(), view.words[kWordPanorama].text.c_str(),
                          event.channel, t.year, t.month, t.day, t.hour, t.minute, t.second);
            receiver.SaveSlice(JoinPath(view.folder, name), picture, length, event.sceneOffset,
                               event.sceneLength);
            return;
        }
        case Partsdeck::kSnapAlarmVehicleInRoute: {
            const auto& event = *reinterpret_cast<const Partsdeck::SnapVehicleInRouteRecord*>(record);
            // The values are matched to AlarmPictures by position. Neighbouring offsets and
            // lengths have the same type, so the compiler would not notice a swapped pair; follow
            // the order of the fields when changing either side.
            const AlarmPictures alarm{kWordMotorVehicle,
                                      event.channel,
                                      event.time,
                                      event.vehicle.objectID,
                                      event.sceneOffset,
                                      event.sceneLength,
                                      event.vehicle.imageOffset,
                                      event.vehicle.imageLength,
                                      event.vehicle.boundingBox,
                                      event.plate.imageOffset,
                                      event.plate.imageLength,
                                      event.plate.boundingBox,
                                      event.sceneWidth,
                                      event.sceneHeight,
                                      event.cutOut != 0};
            SaveVehicleAlarm(receiver, alarm, picture, length);
            return;
        }
        case Partsdeck::kSnapAlarmNonMotorRetrograde: {
            // The record carries no plate picture: no plate file, and no plate cut-out.
            const auto& event = *reinterpret_cast<const Partsdeck::SnapNonMotorRetrogradeRecord*>(record);
            // The plate's zero length passes over the save in SaveVehicleAlarm and the null box
            // then stops the cut. The casts are there because braces refuse a narrowing conversion
            // to the int32_t fields.
            const AlarmPictures alarm{kWordNoMotorVehicle,
                                      event.channel,
                                      event.time,
                                      event.nonMotor.objectID,
                                      event.sceneOffset,
                                      event.sceneLength,
                                      static_cast<int32_t>(event.nonMotor.imageOffset),
                                      static_cast<int32_t>(event.nonMotor.imageLength),
                                      event.nonMotor.boundingBox,
                                      0,
                                      0,
                                      nullptr,
                                      event.sceneWidth,
                                      event.sceneHeight,
                                      event.cutOut != 0};
            SaveVehicleAlarm(receiver, alarm, picture, length);
            return;
        }
        default:
            return;
    }
}

}  // namespace Avcore
