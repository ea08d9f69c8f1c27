// The vehicle handlers of the event-picture receiver (alarm type 23): a motor vehicle or a non-motor
// vehicle with its rider passing a junction. Each saves the scene and the vehicle and plate pictures
// (delivered, or cut out of the scene where the device allows it) and sends "TrafficJunction".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <json/json.h>

#include "framework/ComponentHelpers.h"
#include "interfaces/types/SnapEventRecords.h"
#include "media/core/TextHelpers.h"
#include "media/events/AttributeWords.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/EventPictureRules.h"
#include "media/events/HandlerPictureNames.h"

namespace Avcore {

namespace {

using Partsdeck::SnapRider;
using Partsdeck::SnapTrafficJunctionRecord;

// Turns a junction record into picture files and one JSON event, with one handler for each kind of
// vehicle. Both follow the same path: build the names from the receiver's view and tag, save the
// scene, save or cut the vehicle and the plate, translate the record's codes into words, and pass
// the result to SendJunction. The scene has to be written first, as the cuts are made from its
// file. The handlers differ in when a cut is allowed and in which number names the files. A zero
// vehicle box met where a cut is due ends either handler without an event.
constexpr int kSeatRoom = 8;
constexpr int kAttachmentRoom = 8;
// Unsigned like riderCount, because std::min needs both arguments to have one type.
constexpr uint32_t kRiderRoom = 16;
// This class code changes only the first word of the motor vehicle's file names and links;
// ClassText still reports it like 3 and 4.
constexpr int kClassAliasGate = 5;

// Stops at the first zero byte or at room, whichever comes first, so a plate text that fills its
// whole field is read correctly without a terminator.
std::string FieldText(const char* field, size_t room) {
    return std::string(field, strnlen(field, room));
}

// The class text of the record's class code (4 and 5 are the aliases of "Traffic").
const char* ClassText(int32_t classCode) {
    switch (classCode) {
        case 1:
            return "ObjectDetect";
        case 2:
            return "Gate";
        case 3:
        case 4:
        case 5:
            return "Traffic";
        default:
            return "";
    }
}

// The record carries no event number of its own: the vehicle's object number names its pictures.
uint32_t EventNumber(const SnapTrafficJunctionRecord& event) {
    // Vehicle 12 and plate 30 give 12; vehicle 0 and plate 30 give 30. If both are 0, the pictures
    // are named with 0.
    return event.vehicle.objectID != 0 ? event.vehicle.objectID : event.plate.objectID;
}

// Zero is the only value that means no picture. The 64-bit parameter takes signed and unsigned
// 32-bit lengths alike without changing their value.
bool Delivered(int64_t length) {
    return length != 0;
}

// The last step of both handlers. With port 0 the event is dropped, while the pictures saved
// before it stay on disk.
void SendJunction(CEventPicReceiver& receiver, int channel, const Json::Value& info) {
    if (receiver.CurrentPort() == 0) {
        return;
    }
    Json::Value params;
    params["channel"] = channel;
    params["info"] = info;
    receiver.SendEventPageEvent("TrafficJunction", params);
}

}  // namespace

// Writes the pictures first and then describes driver, plate, make and attachments. Links are
// added only for pictures that were delivered or cut, so a missing url member means there was no
// such picture. The record must be a complete SnapTrafficJunctionRecord, because it is read in
// place.
void CEventPicReceiver::OnMotorVehicle(CEventPicReceiver& receiver, const unsigned char* record,
                                       const unsigned char* picture, int length) {
    const auto& event = *reinterpret_cast<const SnapTrafficJunctionRecord*>(record);
    const HandlerNames names{receiver.View(), receiver.Tag(), event.channel, event.time};
    // Chosen once and used for each path and link below, so that files and links agree on the
    // first word.
    const int first = event.classCode == kClassAliasGate ? kWordANPR : kWordMotorVehicle;
    const uint32_t number = EventNumber(event);
    Json::Value info(Json::objectValue);
    Json::Value& motor = info["MotorInfo"];
    motor = Json::Value(Json::objectValue);

    // The driver: the first described seat that is the main one.
    const char* safeBelt = "Unknown";
    const char* sunShade = "Unknown";
    const char* calling = "Unknown";
    const char* smoking = "Unknown";
    for (int k = 0; k < kSeatRoom; ++k) {
        const Partsdeck::SnapSeat& seat = event.seats[k];
        // Both conditions are needed: a seat of type 1 that is not described is passed over. If
        // seat 0 has type 2 and seat 1 is described with type 1, the words come from seat 1.
        // Without a match all four stay Unknown.
        if (seat.described != 0 && seat.type == 1) {
            safeBelt = AttributeWord(AttributeGroup::YesNo, seat.safeBelt);
            sunShade = AttributeWord(AttributeGroup::ShadeYesNo, seat.sunShade);
            // Calling and smoking use the NoYes group, the belt YesNo and the shade ShadeYesNo;
            // keep each field with its own group.
            calling = AttributeWord(AttributeGroup::NoYes, seat.calling);
            smoking = AttributeWord(AttributeGroup::NoYes, seat.smoking);
            break;
        }
    }

    const std::string scene = names.TwoWordPath(first, kWordPanorama, number);
    if (Delivered(event.sceneLength)) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(scene, picture, length, event.sceneOffset, event.sceneLength);
        motor["BGPicUrl"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(first, kWordPanorama, number));
    }
    const Partsdeck::SnapObjectBlock& vehicle = event.vehicle;
    // A delivered picture is saved as it is. With length 0, a cut is tried only if the offset is 0
    // too and the device allows it; any other offset leaves the event without a preview link.
    if (Delivered(vehicle.imageLength)) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(names.TwoWordPath(first, kWordCarBody, number), picture, length,
                               vehicle.imageOffset, vehicle.imageLength);
        motor["PrewViewUrl"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(first, kWordCarBody, number));
    } else if (vehicle.imageOffset == 0 && event.cutOut != 0) {
        // Leaves before the plate is saved and before the event is sent; the scene picture is
        // already on disk.
        if (BoxIsZero(vehicle.boundingBox)) {
            return;
        }
        // A cut preview has its own naming, CutPreviewPath with CutPreviewUrl, instead of the
        // two-word names of a delivered one. The two must stay paired, and the link is set only
        // after a successful cut.
        if (receiver.CutFromScene(scene, vehicle.boundingBox, event.sceneWidth, event.sceneHeight,
                                  names.CutPreviewPath(first, kWordCarBody, number))) {
            motor["PrewViewUrl"] = names.CutPreviewUrl(first, kWordCarBody, number);
        }
    }
    const Partsdeck::SnapObjectBlock& plate = event.plate;
    const std::string platePath = names.TwoWordPath(first, kWordPlateNo, number);
    // The plate is cut only when all four box values are above zero: 0, 10, 50, 20 is not cut.
    // Unlike the vehicle's zero box, this does not end the event, it only leaves PlateUrl out.
    if (Delivered(plate.imageLength)) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(platePath, picture, length, plate.imageOffset, plate.imageLength);
        motor["PlateUrl"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(first, kWordPlateNo, number));
    } else if (event.cutOut != 0 &&
               std::all_of(plate.boundingBox, plate.boundingBox + 4, [](int32_t v) { return v > 0; })) {
        if (receiver.CutFromScene(scene, plate.boundingBox, event.sceneWidth, event.sceneHeight, platePath)) {
            motor["PlateUrl"] = names.TwoWordUrl(first, kWordPlateNo, number);
        }
    }

    motor["CarPlate"] = FieldText(plate.text, sizeof(plate.text));
    motor["PlateColor"] = ColorToTranslationKey(plate.mainColor);
    char key[48];
    // The three numbers are joined without separators, so 12, 3 and 2018 look up "1232018"; the
    // keys of the car index have to be formed the same way. Three ints need at most 33 characters,
    // so the buffer suffices.
    std::snprintf(key, sizeof(key), "%d%d%d", vehicle.carLogoIndex, vehicle.subBrand, vehicle.brandYear);
    const Json::Value& cars = receiver.CarIndex();
    // The type is tested before the lookup because JsonCpp accepts member access only on objects.
    // An index that is not an object, an unlisted key and an entry of another type all lead to
    // Unknown.
    if (cars.isObject() && cars.isMember(key) && cars[key].isObject()) {
        // Being const, the entry is only read: a name it lacks gives a null value and does not add
        // a member to the index.
        const Json::Value& car = cars[key];
        motor["VehicleSign"] = car["CarBrand"];
        motor["VehicleSeries"] = car["CarSubBrand"];
        motor["BrandYear"] = car["CarYearBrand"];
        // Set only when the car was found, so its presence also tells that the names above are
        // from the index.
        motor["VehicleSignEx"] = vehicle.carLogoIndex;
    } else {
        motor["VehicleSign"] = "Unknown";
        motor["VehicleSeries"] = "Unknown";
        motor["BrandYear"] = "Unknown";
    }
    Json::Value& attachments = motor["AttachmentStatus"] = Json::Value(Json::arrayValue);
    // A count of 12 reads 8 entries and a negative one reads none; the array is present in the
    // event either way.
    for (int k = 0; k < std::clamp(event.attachmentCount, 0, kAttachmentRoom); ++k) {
        attachments.append(AttributeWord(AttributeGroup::Attachment, event.attachments[k].type));
    }
    motor["JunctionDirection"] = FieldText(event.junctionDirection, sizeof(event.junctionDirection));
    motor["CarDrivingDirection"] = event.drivingDirection;
    motor["VehicleColor"] = ColorToTranslationKey(vehicle.mainColor);
    motor["VehicleType"] = FieldText(vehicle.category, sizeof(vehicle.category));
    motor["SunShadeStatus"] = sunShade;
    motor["AnnualInspectionStatus"] = event.annualInspectionCount > 0 ? "Glasses_Y" : "Glasses_N";
    motor["CallStatus"] = calling;
    motor["SmokeStatus"] = smoking;
    motor["SafeBeltStatus"] = safeBelt;
    motor["Province"] = FieldText(plate.province, sizeof(plate.province));
    motor["screenDirection"] = 0;
    info["Class"] = ClassText(event.classCode);
    // This creates NonMotorInfo with DetectMode as its only member, so its presence does not mark
    // an event as non-motor; MotorInfo does mark a motor vehicle.
    info["NonMotorInfo"]["DetectMode"] = event.detectMode;
    info["ID"] = number;
    info["Time"] = names.TimeText();
    SendJunction(receiver, event.channel, info);
}

// Works like OnMotorVehicle, with two differences in the pictures: a cut needs both vehicle and
// plate to be undelivered, and cut files keep the two-word names. It then describes one rider and,
// if there is one, the rider's face.
void CEventPicReceiver::OnNonMotorVehicle(CEventPicReceiver& receiver, const unsigned char* record,
                                          const unsigned char* picture, int length) {
    const auto& event = *reinterpret_cast<const SnapTrafficJunctionRecord*>(record);
    const Partsdeck::SnapNonMotorBlock& nonMotor = event.nonMotor;
    const HandlerNames names{receiver.View(), receiver.Tag(), event.channel, event.time};
    const int first = kWordNoMotorVehicle;
    // There is no fallback to the plate's number here, unlike in EventNumber.
    const uint32_t number = nonMotor.objectID;
    const std::string plateText = FieldText(event.plate.text, sizeof(event.plate.text));
    Json::Value info(Json::objectValue);
    Json::Value& detail = info["NonMotorInfo"];
    detail = Json::Value(Json::objectValue);

    const std::string scene = names.TwoWordPath(first, kWordPanorama, number);
    if (Delivered(event.sceneLength)) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(scene, picture, length, event.sceneOffset, event.sceneLength);
        detail["BGPicUrl"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(first, kWordPanorama, number));
    }
    // Both flags are worked out before the first branch, since each cut also depends on the other
    // picture. Only the vehicle delivered: it is saved and the plate is not cut. Only the plate
    // delivered: it is saved and the vehicle is not cut. Neither delivered and cutOut set: both
    // are cut.
    const bool vehicleDelivered = Delivered(nonMotor.imageLength);
    const bool plateDelivered = Delivered(event.plate.imageLength);
    const std::string vehiclePath = names.TwoWordPath(first, kWordCarBody, number);
    if (vehicleDelivered) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(vehiclePath, picture, length, nonMotor.imageOffset, nonMotor.imageLength);
        detail["PrewViewUrl"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(first, kWordCarBody, number));
    } else if (!plateDelivered && event.cutOut != 0) {
        // Reached only when neither picture was delivered. It ends the handler without an event,
        // so no delivered plate is lost by it.
        if (BoxIsZero(nonMotor.boundingBox)) {
            return;
        }
        if (receiver.CutFromScene(scene, nonMotor.boundingBox, event.sceneWidth, event.sceneHeight,
                                  vehiclePath)) {
            detail["PrewViewUrl"] = names.TwoWordUrl(first, kWordCarBody, number);
        }
    }
    const std::string platePath = names.TwoWordPath(first, kWordPlateNo, number);
    if (plateDelivered) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(platePath, picture, length, event.plate.imageOffset, event.plate.imageLength);
        detail["CarPlateUrl"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(first, kWordPlateNo, number));
    } else if (!vehicleDelivered && event.cutOut != 0 && !BoxIsZero(event.plate.boundingBox)) {
        if (receiver.CutFromScene(scene, event.plate.boundingBox, event.sceneWidth, event.sceneHeight,
                                  platePath)) {
            detail["CarPlateUrl"] = names.TwoWordUrl(first, kWordPlateNo, number);
        }
    }

    // Gives the page its basic keys in any case; UpClothes and UpperBodyColor keep Unknown when no
    // rider is described.
    for (const char* key : {"UpClothes", "UpperBodyColor", "NonMotorType", "NumOfCycling", "NonMotorColor"}) {
        detail[key] = "Unknown";
    }
    // Limits only the search. NumOfCycling below reports the record's count unchanged, so 20
    // riders are searched up to the 16th and reported as 20.
    const uint32_t riders = std::min(nonMotor.riderCount, kRiderRoom);
    const SnapRider* rider = nullptr;
    // The second condition ends the loop at the first rider with valid features: if entry 0 is
    // invalid and entries 1 and 2 are valid, entry 1 is used. The pointer refers into the record
    // and is good only during this call.
    for (uint32_t k = 0; k < riders && rider == nullptr; ++k) {
        if (nonMotor.riders[k].featureValid != 0) {
            rider = &nonMotor.riders[k];
        }
    }
    if (rider != nullptr) {
        detail["BagStatus"] = AttributeWord(AttributeGroup::Bag, rider->bag);
        detail["UmbrellaStatus"] = AttributeWord(AttributeGroup::Umbrella, rider->umbrella);
        detail["CarrierBagStatus"] = AttributeWord(AttributeGroup::CarrierBag, rider->carrierBag);
        detail["HelmetStatus"] = AttributeWord(AttributeGroup::Helmet, rider->helmet);
        detail["Age"] = rider->age;
        detail["AgeSeg"] = 0;
        detail["Sex"] = AttributeWord(AttributeGroup::Sex, rider->sex);
        detail["UpperBodyColor"] = ColorText(rider->upperBodyColour);
        detail["LowerBodyColor"] = ColorText(rider->lowerBodyColour);
        detail["UpClothes"] = AttributeWord(AttributeGroup::Clothes, rider->upClothes);
        detail["UpClothesData"] = 0;
        detail["DownClothes"] = AttributeWord(AttributeGroup::Clothes, rider->downClothes);
        detail["DownClothesData"] = 0;
        detail["HairStyle"] = 0;
        // As with the body in the human trait event, 2 sends the lookup to the kind in cap; other
        // values are looked up directly.
        detail["HatStatus"] = rider->hasHat == 2 ? AttributeWord(AttributeGroup::HatKind, rider->cap)
                                                 : AttributeWord(AttributeGroup::Hat, rider->hasHat);
    }
    detail["NonMotorType"] = NonMotorCategoryText(nonMotor.category);
    detail["NumOfCycling"] = nonMotor.riderCount;
    detail["NonMotorColor"] = ColorText(nonMotor.colour);

    // Written for the folder only, no member of the event links to it. It does not depend on a
    // described rider.
    if (Delivered(nonMotor.faceSceneLength)) {
        receiver.SaveSlice(names.ThreeWordPath(first, kWordFace, kWordPanorama, number), picture, length,
                           nonMotor.faceSceneOffset, nonMotor.faceSceneLength);
    }
    // The null test guards the read behind it. The face always belongs to the rider chosen above;
    // a face picture of another rider is not considered.
    if (rider != nullptr && rider->hasFaceImage != 0) {
        Json::Value& face = detail["HumanFace"];
        for (const char* key :
             {"Sex", "Age", "ArgFS", "Eye", "Mouth", "Mask", "Beard", "Glasses", "Emotion"}) {
            face[key] = "Unknown";
        }
        // Three conditions nest here: hasFaceImage creates HumanFace with Unknown words,
        // hasFaceAttributes replaces them and adds AgeSeg, and a non-zero image length adds the
        // url. A face can therefore have a link and still be Unknown throughout.
        if (rider->hasFaceAttributes != 0) {
            face["Sex"] = AttributeWord(AttributeGroup::Sex, rider->faceSex);
            face["Age"] = rider->faceAge > 0 ? std::to_string(rider->faceAge) : "Unknown";
            face["AgeSeg"] = 0;
            face["ArgFS"] = AttributeWord(AttributeGroup::Race, rider->faceComplexion);
            face["Eye"] = AttributeWord(AttributeGroup::Eye, rider->faceEye);
            face["Mouth"] = AttributeWord(AttributeGroup::Mouth, rider->faceMouth);
            face["Mask"] = AttributeWord(AttributeGroup::Mask, rider->faceMask);
            face["Beard"] = AttributeWord(AttributeGroup::Beard, rider->faceBeard);
            face["Glasses"] = AttributeWord(AttributeGroup::GlassesKind, rider->faceGlass);
            face["Emotion"] = AttributeWord(AttributeGroup::Expression, rider->faceEmotion);
        }
        if (Delivered(rider->faceImageLength)) {
            const CEventPicReceiver::SliceSaved saved =
                receiver.SaveSlice(names.TwoWordPath(first, kWordFace, number), picture, length,
                                   rider->faceImageOffset, rider->faceImageLength);
            face["url"] = CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(first, kWordFace, number));
        }
    }
    info["ID"] = number;
    info["Time"] = names.TimeText();
    detail["DetectMode"] = event.detectMode;
    detail["PlateColor"] = "";
    // CarPlate is left out when the plate was not read, whereas OnMotorVehicle sends it even when
    // empty.
    if (!plateText.empty()) {
        detail["CarPlate"] = plateText;
    }
    SendJunction(receiver, event.channel, info);
}

}  // namespace Avcore
