#pragma once
// The event records that the snap manager hands to the media component's event-picture worker, one
// per alarm type. Both sides use these declarations; the consumer copies sizeof(record) bytes during
// the delivery call. Records without pointers keep their byte layout exactly.
#include <cstddef>
#include <cstdint>

#include "interfaces/types/FileNameTime.h"

namespace Partsdeck {

// Year, month, day, hour, minute, second, as a device's "Time" text gives them.
using SnapTimeGroup = ::FileNameTime;

// Alarm type 517: the time of a manual snapshot.
struct SnapManualRecord {
    SnapTimeGroup time;
    int32_t reserved[3];
};
static_assert(offsetof(SnapManualRecord, reserved) == 24);
static_assert(sizeof(SnapManualRecord) == 36);

// The event records below: zero-filled, little-endian; a field that the device did not send stays 0
// (or its stated default). Picture offsets and lengths count bytes of the delivery's attachment;
// bounding boxes lie on the 0..8192 grid of event pictures. Texts are zero-terminated in their room.
// Roles: a vehicle's "Main" seat is the driver's; `plate` is the "Object" of a traffic event.

// A vehicle ("Vehicle") or the plate object ("Object") of a traffic event.
struct SnapObjectBlock {
    uint32_t objectID;
    char objectType[136];
    int32_t boundingBox[4];
    uint8_t reserved1[72];
    uint32_t mainColor;  // packed R, G, B, 0 from the lowest byte
    char text[128];      // object mode: the plate number
    char category[62];   // vehicle mode
    uint16_t carLogoIndex;
    uint16_t subBrand;
    uint8_t reserved2[2];
    int32_t imageOffset;
    int32_t imageLength;
    uint8_t reserved3[240];
    uint16_t brandYear;
    char province[70];  // plate of a traffic junction only
};
static_assert(offsetof(SnapObjectBlock, mainColor) == 228);
static_assert(offsetof(SnapObjectBlock, imageOffset) == 428);
static_assert(offsetof(SnapObjectBlock, brandYear) == 676);
static_assert(offsetof(SnapObjectBlock, province) == 678);
static_assert(sizeof(SnapObjectBlock) == 748);

// One seat of a vehicle.
struct SnapSeat {
    int32_t described;  // 1 for a filled seat
    int32_t type;       // 1 main (the driver), 2 secondary
    uint8_t smoking;
    uint8_t calling;
    uint8_t reserved1[14];
    int32_t safeBelt;
    int32_t sunShade;
    uint8_t reserved2[24];
};
static_assert(offsetof(SnapSeat, safeBelt) == 24);
static_assert(offsetof(SnapSeat, sunShade) == 28);
static_assert(sizeof(SnapSeat) == 56);

// One thing seen inside a vehicle.
struct SnapVehicleAttachment {
    int32_t type;
    uint8_t reserved1[36];
};
static_assert(offsetof(SnapVehicleAttachment, type) == 0);
static_assert(sizeof(SnapVehicleAttachment) == 40);

// One rider of a non-motor vehicle.
struct SnapRider {
    int32_t featureValid;
    uint8_t reserved1[4];
    int32_t sex;
    uint32_t age;
    uint8_t reserved2[4];
    uint32_t helmet;
    uint32_t call;
    uint32_t hasHat;
    uint32_t bag;
    uint32_t carrierBag;
    uint32_t umbrella;
    uint32_t glasses;
    uint32_t mask;
    int32_t emotion;
    uint32_t upClothes;
    uint8_t reserved3[4];
    uint32_t downClothes;
    int32_t upperBodyColour;
    int32_t lowerBodyColour;
    int32_t hasFaceImage;
    uint32_t faceImageOffset;
    uint32_t faceImageLength;
    uint8_t reserved4[56];
    int32_t hasFaceAttributes;
    int32_t hasHumanImage;
    int32_t faceSex;
    uint32_t faceAge;
    uint8_t reserved5[4];
    uint32_t faceComplexion;
    uint32_t faceEye;
    uint32_t faceMouth;
    uint32_t faceMask;
    uint32_t faceBeard;
    uint32_t faceAttractive;
    uint32_t faceGlass;
    int32_t faceEmotion;
    int32_t faceBoundingBox[4];
    uint32_t faceNation;
    uint8_t reserved6[68];
    uint32_t humanImageOffset;
    uint32_t humanImageLength;
    uint8_t reserved7[56];
    int32_t humanBoundingBox[4];
    uint8_t reserved8[48];
    uint32_t cap;
    uint8_t reserved9[192];
};
static_assert(offsetof(SnapRider, sex) == 8);
static_assert(offsetof(SnapRider, helmet) == 20);
static_assert(offsetof(SnapRider, downClothes) == 64);
static_assert(offsetof(SnapRider, hasFaceAttributes) == 144);
static_assert(offsetof(SnapRider, faceComplexion) == 164);
static_assert(offsetof(SnapRider, humanImageOffset) == 284);
static_assert(offsetof(SnapRider, humanBoundingBox) == 348);
static_assert(offsetof(SnapRider, cap) == 412);
static_assert(sizeof(SnapRider) == 608);

// A non-motor vehicle ("NonMotor") and its riders.
struct SnapNonMotorBlock {
    uint32_t objectID;
    int32_t category;
    int32_t boundingBox[4];
    int32_t originalBoundingBox[4];
    int32_t mainColor[4];
    int32_t colour;
    int32_t hasImage;
    uint32_t imageOffset;
    uint32_t imageLength;
    uint8_t reserved1[780];
    uint32_t riderCount;
    SnapRider riders[16];
    uint32_t sceneOffset;
    uint32_t sceneLength;
    uint32_t sceneWidth;
    uint32_t sceneHeight;
    uint8_t reserved2[56];
    uint32_t faceSceneOffset;
    uint32_t faceSceneLength;
    uint32_t faceSceneWidth;
    uint32_t faceSceneHeight;
    uint8_t reserved3[56];
    uint32_t faceCount;
    uint8_t reserved4[4880];
};
static_assert(offsetof(SnapNonMotorBlock, riderCount) == 852);
static_assert(offsetof(SnapNonMotorBlock, faceSceneOffset) == 10656);
static_assert(offsetof(SnapNonMotorBlock, faceCount) == 10728);
static_assert(sizeof(SnapNonMotorBlock) == 15612);

// Alarm type 23: a vehicle passing a junction or gate. The list pointer takes 4 bytes of the gap behind it,
// so every field keeps its offset.
struct SnapTrafficJunctionRecord {
    int32_t channel;
    char code[128];
    uint32_t detectMode;
    uint8_t reserved1[16];
    SnapTimeGroup time;
    uint8_t reserved2[16];
    SnapObjectBlock plate;
    uint8_t reserved3[236];
    SnapObjectBlock vehicle;
    uint8_t reserved4[4];
    uint16_t sceneWidth;
    uint16_t sceneHeight;
    uint8_t reserved5[468];
    int32_t triggerType;
    uint8_t reserved6[3824];
    int32_t listCount;  // entries behind `list`; always 0
    const char* list;   // 692-byte entries; always null
    uint8_t reserved7[8];
    SnapSeat seats[8];
    int32_t attachmentCount;
    SnapVehicleAttachment attachments[8];
    int32_t annualInspectionCount;
    uint8_t reserved8[1228];
    char country[20];
    int32_t nonMotorFlag;  // 1: a non-motor event
    SnapNonMotorBlock nonMotor;
    uint32_t sceneOffset;
    uint32_t sceneLength;
    uint8_t reserved9[56];
    int32_t cutOut;
    int32_t classCode;
    int32_t drivingDirection;
    char junctionDirection[16];
    uint8_t reserved10[1980];
};
static_assert(offsetof(SnapTrafficJunctionRecord, time) == 152);
static_assert(offsetof(SnapTrafficJunctionRecord, plate) == 192);
static_assert(offsetof(SnapTrafficJunctionRecord, vehicle) == 1176);
static_assert(offsetof(SnapTrafficJunctionRecord, sceneWidth) == 1928);
static_assert(offsetof(SnapTrafficJunctionRecord, triggerType) == 2400);
static_assert(offsetof(SnapTrafficJunctionRecord, listCount) == 6228);
static_assert(offsetof(SnapTrafficJunctionRecord, seats) == 6248);
static_assert(offsetof(SnapTrafficJunctionRecord, country) == 8252);
static_assert(offsetof(SnapTrafficJunctionRecord, cutOut) == 23952);
static_assert(offsetof(SnapTrafficJunctionRecord, junctionDirection) == 23964);
static_assert(sizeof(SnapTrafficJunctionRecord) == 25960);

// Alarm type 283: a vehicle in a lane it must not use.
struct SnapVehicleInRouteRecord {
    int32_t channel;
    char code[140];
    SnapTimeGroup time;
    uint8_t reserved1[16];
    SnapObjectBlock plate;
    SnapObjectBlock vehicle;
    uint8_t reserved2[2792];
    uint16_t sceneWidth;
    uint16_t sceneHeight;
    uint8_t reserved3[132];
    uint32_t sceneOffset;
    uint32_t sceneLength;
    uint8_t reserved4[56];
    uint8_t cutOut;
    uint8_t reserved5[2871];
};
static_assert(offsetof(SnapVehicleInRouteRecord, plate) == 184);
static_assert(offsetof(SnapVehicleInRouteRecord, sceneWidth) == 4472);
static_assert(offsetof(SnapVehicleInRouteRecord, sceneOffset) == 4608);
static_assert(offsetof(SnapVehicleInRouteRecord, cutOut) == 4672);
static_assert(sizeof(SnapVehicleInRouteRecord) == 7544);

// A library picture of a face recognition candidate.
struct SnapCandidatePicture {
    int32_t offset;
    int32_t length;
    uint8_t reserved1[20];
};
static_assert(offsetof(SnapCandidatePicture, length) == 4);
static_assert(sizeof(SnapCandidatePicture) == 28);

// One person of the face library that a recognised face resembles. Laid out for 64 bits: the four text
// pointers are 8 bytes, later fields follow in order.
struct SnapFaceCandidate {
    uint8_t reserved1[16];
    uint16_t birthYear;
    uint8_t birthMonth;
    uint8_t birthDay;
    char id[32];
    uint8_t important;
    uint8_t sex;
    uint16_t pictureCount;
    SnapCandidatePicture pictures[48];
    uint8_t type;
    uint8_t certificateType;
    uint8_t reserved2[2];
    char province[64];
    char city[64];
    char name[64];
    char uid[32];  // not terminated when 32 bytes long
    char country[4];
    const char* comment;  // heap texts: valid during the delivery call
    const char* groupID;
    const char* groupName;
    uint8_t reserved3[4];
    uint8_t groupIDSize;
    uint8_t groupNameSize;
    uint8_t reserved4[1];
    uint8_t commentSize;
    const char* homeAddress;
    uint8_t homeAddressSize;
    uint8_t reserved5[19];
    uint8_t similarity;
    uint8_t reserved6[27];
    char address[388];
    uint8_t reserved7[4];
};
static_assert(offsetof(SnapFaceCandidate, birthYear) == 16);
static_assert(offsetof(SnapFaceCandidate, province) == 1404);
static_assert(offsetof(SnapFaceCandidate, groupIDSize) == 1660);
static_assert(offsetof(SnapFaceCandidate, commentSize) == 1663);
static_assert(offsetof(SnapFaceCandidate, similarity) == 1692);
static_assert(offsetof(SnapFaceCandidate, address) == 1720);
static_assert(sizeof(SnapFaceCandidate) == 2112);

// Alarm type 279: a face compared with the face library. Holds the candidates' pointers, so laid out for 64
// bits.
struct SnapFaceRecognitionRecord {
    int32_t channel;
    char name[132];
    SnapTimeGroup time;
    uint8_t reserved1[12];
    uint32_t objectID;
    uint8_t reserved2[424];
    int32_t faceImageOffset;
    int32_t faceImageLength;
    uint8_t reserved3[312];
    int32_t candidateCount;
    uint8_t reserved4[4];
    SnapFaceCandidate candidates[50];
    uint8_t reserved5[432];
    int32_t sex;
    uint32_t age;
    uint8_t reserved6[4];
    uint32_t featureCount;
    int32_t features[32];
    uint32_t argFS;
    uint32_t eye;
    uint32_t mouth;
    uint32_t mask;
    uint32_t beard;
    uint8_t reserved7[4];
    uint8_t nation;
    uint8_t reserved8[11];
    int32_t frequency;
    uint8_t reserved9[100];
    char serialUUID[300];
};
static_assert(offsetof(SnapFaceRecognitionRecord, objectID) == 172);
static_assert(offsetof(SnapFaceRecognitionRecord, faceImageOffset) == 600);
static_assert(offsetof(SnapFaceRecognitionRecord, candidateCount) == 920);
static_assert(offsetof(SnapFaceRecognitionRecord, candidates) == 928);
static_assert(offsetof(SnapFaceRecognitionRecord, sex) == 106960);
static_assert(offsetof(SnapFaceRecognitionRecord, featureCount) == 106972);
static_assert(offsetof(SnapFaceRecognitionRecord, nation) == 107128);
static_assert(offsetof(SnapFaceRecognitionRecord, frequency) == 107140);
static_assert(offsetof(SnapFaceRecognitionRecord, serialUUID) == 107244);
static_assert(sizeof(SnapFaceRecognitionRecord) == 107544);

// Alarm type 26: a detected face.
struct SnapFaceDetectionRecord {
    int32_t channel;
    char name[140];
    SnapTimeGroup time;
    uint8_t reserved1[16];
    uint32_t objectID;
    uint8_t reserved2[648];
    uint32_t relativeID;
    uint8_t reserved3[95];
    uint8_t pictureType;  // 2: a face picture with attributes
    uint8_t reserved4[396];
    int32_t sex;
    uint32_t age;
    uint32_t featureCount;
    int32_t features[456];
    uint32_t argFS;
    uint32_t eye;
    uint32_t mouth;
    uint32_t mask;
    uint32_t beard;
    uint8_t reserved5[36];
    uint8_t nation;
    uint8_t reserved6[839];
};
static_assert(offsetof(SnapFaceDetectionRecord, objectID) == 184);
static_assert(offsetof(SnapFaceDetectionRecord, relativeID) == 836);
static_assert(offsetof(SnapFaceDetectionRecord, pictureType) == 935);
static_assert(offsetof(SnapFaceDetectionRecord, sex) == 1332);
static_assert(offsetof(SnapFaceDetectionRecord, nation) == 3224);
static_assert(sizeof(SnapFaceDetectionRecord) == 4064);

// Alarm type 808: a non-motor vehicle against the traffic.
struct SnapNonMotorRetrogradeRecord {
    int32_t channel;
    uint8_t reserved1[4];
    char code[184];
    SnapTimeGroup time;
    uint8_t reserved2[2096];
    int32_t nonMotorFlag;
    SnapNonMotorBlock nonMotor;
    uint8_t reserved3[4];
    uint16_t sceneWidth;
    uint16_t sceneHeight;
    uint32_t sceneOffset;
    uint32_t sceneLength;
    uint8_t reserved4[56];
    uint8_t cutOut;
    uint8_t reserved5[951];
};
static_assert(offsetof(SnapNonMotorRetrogradeRecord, code) == 8);
static_assert(offsetof(SnapNonMotorRetrogradeRecord, nonMotorFlag) == 2312);
static_assert(offsetof(SnapNonMotorRetrogradeRecord, sceneWidth) == 17932);
static_assert(offsetof(SnapNonMotorRetrogradeRecord, cutOut) == 18000);
static_assert(sizeof(SnapNonMotorRetrogradeRecord) == 18952);

// Alarm type 574: a non-motor vehicle and its rider.
struct SnapNonMotorDetectionRecord {
    int32_t channel;
    int32_t eventID;
    char name[136];
    SnapTimeGroup time;
    uint8_t reserved1[152];
    uint16_t sceneWidth;
    uint16_t sceneHeight;
    int32_t imageOffset;
    int32_t imageLength;
    uint8_t reserved2[64];
    int32_t riderCount;
    int32_t colour;
    int32_t boundingBox[4];
    int32_t sex;
    int32_t age;
    int32_t helmet;
    int32_t call;
    int32_t hat;
    int32_t bag;
    int32_t carrierBag;
    int32_t umbrella;
    int32_t glasses;
    int32_t mask;
    int32_t emotion;
    int32_t upClothes;
    int32_t downClothes;
    int32_t upperBodyColour;
    int32_t lowerBodyColour;
    int32_t category;
    uint8_t reserved3[1028];
};
static_assert(offsetof(SnapNonMotorDetectionRecord, sceneWidth) == 320);
static_assert(offsetof(SnapNonMotorDetectionRecord, riderCount) == 396);
static_assert(offsetof(SnapNonMotorDetectionRecord, category) == 480);
static_assert(sizeof(SnapNonMotorDetectionRecord) == 1512);

// Alarm type 533: a person with body and face attributes.
struct SnapHumanTraitRecord {
    int32_t channel;
    char name[128];
    int32_t eventID;
    uint32_t detectMode;
    uint8_t reserved1[12];
    SnapTimeGroup time;
    uint8_t reserved2[16];
    uint32_t classNumber;
    int32_t groupID;
    int32_t countInGroup;
    int32_t indexInGroup;
    int32_t humanImageOffset;
    int32_t humanImageLength;
    uint8_t reserved3[64];
    int32_t faceImageOffset;
    int32_t faceImageLength;
    uint8_t reserved4[64];
    int32_t detectObject;  // 1-based
    int32_t coatColour;
    int32_t coatType;
    int32_t trousersColour;
    int32_t trousersType;
    int32_t hasHat;
    int32_t hasBag;
    int32_t sex;
    uint32_t humanObjectID;
    int32_t hasUmbrella;
    int32_t cap;
    int32_t bag;
    int32_t hasVest;
    int32_t backBag;
    int32_t carrierBag;
    int32_t pickOrNot;
    uint8_t reserved5[116];
    int32_t faceSex;
    int32_t faceAge;
    uint8_t reserved6[4];
    uint32_t featureCount;
    int32_t features[32];
    uint32_t complexion;
    uint32_t eye;
    uint32_t mouth;
    uint32_t mask;
    uint32_t beard;
    int32_t attractive;
    uint8_t reserved7[4];
    uint32_t faceObjectID;
    uint32_t glass;
    uint8_t reserved8[104];
    int32_t sceneOffset;
    int32_t sceneLength;
    uint8_t reserved9[64];
    int32_t faceSceneOffset;
    int32_t faceSceneLength;
    uint8_t reserved10[64];
    int32_t alarmCompliance;
    int32_t compliantMode;
    int32_t compliantItems[16];
    int32_t compliantCount;
    uint8_t reserved11[220];
};
static_assert(offsetof(SnapHumanTraitRecord, time) == 152);
static_assert(offsetof(SnapHumanTraitRecord, classNumber) == 192);
static_assert(offsetof(SnapHumanTraitRecord, faceImageOffset) == 280);
static_assert(offsetof(SnapHumanTraitRecord, detectObject) == 352);
static_assert(offsetof(SnapHumanTraitRecord, faceSex) == 532);
static_assert(offsetof(SnapHumanTraitRecord, featureCount) == 544);
static_assert(offsetof(SnapHumanTraitRecord, faceObjectID) == 704);
static_assert(offsetof(SnapHumanTraitRecord, sceneOffset) == 816);
static_assert(offsetof(SnapHumanTraitRecord, faceSceneOffset) == 888);
static_assert(offsetof(SnapHumanTraitRecord, alarmCompliance) == 960);
static_assert(offsetof(SnapHumanTraitRecord, compliantCount) == 1032);
static_assert(sizeof(SnapHumanTraitRecord) == 1256);

// Alarm type 618: a pupil's action in a classroom.
struct SnapClassroomRecord {
    int32_t channel;
    uint8_t reserved1[4];
    char name[136];
    SnapTimeGroup time;
    uint8_t reserved2[64];
    uint32_t ruleID;
    uint32_t objectID;
    uint8_t reserved3[4];
    int32_t action;
    uint8_t reserved4[84];
    uint32_t presetID;
    char presetName[64];
    char serialUUID[24];
    int32_t boundingBox[4];
    uint32_t sceneOffset;
    uint32_t sceneLength;
    uint32_t sceneWidth;
    uint32_t sceneHeight;
    uint8_t reserved5[48];
    uint32_t faceImageOffset;
    uint32_t faceImageLength;
    uint32_t faceImageWidth;
    uint32_t faceImageHeight;
    uint8_t reserved6[48];
    int32_t sex;
    uint32_t age;
    uint8_t reserved7[4];
    uint32_t complexion;
    uint32_t eye;    // 1-based
    uint32_t mouth;  // 1-based
    uint32_t mask;   // 1-based
    uint32_t beard;  // 1-based
    uint32_t attractive;
    uint32_t glass;
    int32_t emotion;
    uint8_t reserved8[16];
    uint32_t nation;  // 1-based
    uint8_t reserved9[1096];
};
static_assert(offsetof(SnapClassroomRecord, name) == 8);
static_assert(offsetof(SnapClassroomRecord, ruleID) == 232);
static_assert(offsetof(SnapClassroomRecord, action) == 244);
static_assert(offsetof(SnapClassroomRecord, presetID) == 332);
static_assert(offsetof(SnapClassroomRecord, faceImageOffset) == 504);
static_assert(offsetof(SnapClassroomRecord, sex) == 568);
static_assert(offsetof(SnapClassroomRecord, complexion) == 580);
static_assert(offsetof(SnapClassroomRecord, nation) == 628);
static_assert(sizeof(SnapClassroomRecord) == 1728);

// Alarm type 27: the scene of a traffic alarm. The consumer accepts it; no converter fills it.
struct SnapTrafficSceneRecord {
    int32_t channel;
    char code[128];
    SnapTimeGroup time;
    uint16_t sceneWidth;
    uint16_t sceneHeight;
    uint32_t sceneOffset;
    uint32_t sceneLength;
    uint8_t reserved1[5912];
};
static_assert(offsetof(SnapTrafficSceneRecord, sceneLength) == 164);
static_assert(sizeof(SnapTrafficSceneRecord) == 6080);

// Alarm types of the records above and of the JSON text of every other event code.
constexpr int kSnapAlarmJsonText = 1;
constexpr int kSnapAlarmTrafficJunction = 23;
constexpr int kSnapAlarmFaceDetection = 26;
constexpr int kSnapAlarmTrafficScene = 27;
constexpr int kSnapAlarmFaceRecognition = 279;
constexpr int kSnapAlarmVehicleInRoute = 283;
constexpr int kSnapAlarmManualSnap = 517;
constexpr int kSnapAlarmHumanTrait = 533;
constexpr int kSnapAlarmNonMotorDetection = 574;
constexpr int kSnapAlarmClassroom = 618;
constexpr int kSnapAlarmNonMotorRetrograde = 808;

}  // namespace Partsdeck
