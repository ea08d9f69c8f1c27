// Events about people: the human trait record (533) and the classroom behaviour record (618).
#include <memory>

#include "device/CSnapManager.h"
#include "device/SnapReadRules.h"
#include "device/SnapWordTables.h"

namespace Sidegate {

namespace {

using Devlink::JsonMember;

// Builds the records for human traits and classroom behaviour from a notification's "info" and the
// "Data" of one event, then passes each to Deliver with the picture. The trait path first applies
// the class rule, which can drop the event, and mostly accepts integers only. The classroom path
// has no such filter and mostly uses the "uint" rule, which converts other types instead of
// skipping them. Each path has its own face helper, called only when "FaceAttributes" is present,
// and the two store the same keys differently.
constexpr uint32_t kFeatureRoom = 32;
constexpr uint32_t kComplianceRoom = 16;

// A key that is missing or of the wrong type leaves its field as it was, so one bad value doesn't
// disturb the others.
void FillHumanAttributes(const Json::Value& human, Partsdeck::SnapHumanTraitRecord& record) {
    ReadWord(JsonMember(human, "CoatColor"), ColourTable(), 0, record.coatColour);
    ReadWord(JsonMember(human, "TrousersColor"), ColourTable(), 0, record.trousersColour);
    // The body's sex goes through SexTableA and the face's through SexTableB; keep the two apart
    // when changing either.
    ReadWord(JsonMember(human, "Sex"), SexTableA(), 0, record.sex);
    ReadUIntIfIntegral(JsonMember(human, "ObjectID"), record.humanObjectID);
    for (auto [key, field] :
         {std::pair{"CoatType", &record.coatType}, std::pair{"TrousersType", &record.trousersType},
          std::pair{"HasHat", &record.hasHat}, std::pair{"HasBag", &record.hasBag},
          std::pair{"HasUmbrella", &record.hasUmbrella}, std::pair{"Cap", &record.cap},
          std::pair{"Bag", &record.bag}, std::pair{"HasVest", &record.hasVest},
          std::pair{"BackBag", &record.backBag}, std::pair{"CarrierBag", &record.carrierBag},
          std::pair{"PickOrNot", &record.pickOrNot}}) {
        ReadIntIfIntegral(JsonMember(human, key), *field);
    }
}

void FillTraitFace(const Json::Value& face, Partsdeck::SnapHumanTraitRecord& record) {
    ReadWord(JsonMember(face, "Sex"), SexTableB(), 0, record.faceSex);
    ReadIntIfIntegral(JsonMember(face, "Age"), record.faceAge);
    if (const Json::Value& features = JsonMember(face, "Feature"); features.isArray()) {
        // The clamp keeps the loop inside the features array: 40 elements give a count of 32 and
        // the rest are ignored.
        record.featureCount = ClampedCount(features.size(), kFeatureRoom);
        for (uint32_t k = 0; k < record.featureCount; ++k) {
            // An unknown word stores 0, while an element that is not text leaves its slot
            // untouched. Both still count in featureCount.
            ReadWord(features[k], FaceFeatureTable(), 0, record.features[k]);
        }
    }
    for (auto [key, field] : {std::pair{"Complexion", &record.complexion}, std::pair{"Eye", &record.eye},
                              std::pair{"Mouth", &record.mouth}, std::pair{"Mask", &record.mask},
                              std::pair{"Beard", &record.beard}, std::pair{"Glass", &record.glass}}) {
        // Works on an int32_t copy that starts from the field's own value, so a missing key writes
        // the same value back.
        ReadIntegralInto(JsonMember(face, key), *field);
    }
    ReadIntIfIntegral(JsonMember(face, "Attractive"), record.attractive);
    // A present "ObjectID" that is text sets this to 0, whereas humanObjectID would keep its
    // value.
    ReadPresentUInt(JsonMember(face, "ObjectID"), record.faceObjectID);
}

// A present value by the rule "uint", plus one: the record counts these states from 1.
void ReadUIntPlusOne(const Json::Value& value, uint32_t& field) {
    // Without this check a missing key would read as 0 and be stored as 1, the same as a reported
    // 0. With it, a reported 0 gives 1, 2 gives 3, and a missing key leaves the field alone.
    if (IsPresent(value)) {
        field = ReadUInt(value) + 1;
    }
}

// The two loops differ only in the offset: a "Glass" of 1 is stored as 1, a "Mask" of 1 as 2.
// Moving a key from one loop to the other shifts its codes.
void FillClassroomFace(const Json::Value& face, Partsdeck::SnapClassroomRecord& record) {
    ReadWord(JsonMember(face, "Sex"), SexTableB(), 0, record.sex);
    for (auto [key, field] :
         {std::pair{"Age", &record.age}, std::pair{"Complexion", &record.complexion},
          std::pair{"Attractive", &record.attractive}, std::pair{"Glass", &record.glass}}) {
        ReadPresentUInt(JsonMember(face, key), *field);
    }
    for (auto [key, field] :
         {std::pair{"Eye", &record.eye}, std::pair{"Mouth", &record.mouth}, std::pair{"Mask", &record.mask},
          std::pair{"Beard", &record.beard}, std::pair{"Nation", &record.nation}}) {
        ReadUIntPlusOne(JsonMember(face, key), *field);
    }
    ReadWord(JsonMember(face, "Emotion"), ClassroomEmotionTable(), 0, record.emotion);
}

}  // namespace

void CSnapManager::ConvertHumanTrait(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                     int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& data = JsonMember(EventOf(root, eventIndex), "Data");
    auto record = std::make_unique<Partsdeck::SnapHumanTraitRecord>();
    // Comes before the other reads because false means no record may go out. An "ObjectDetect"
    // event with "DetectMode" 3 ends here, one with 2 goes on, and any other class goes on with
    // mode 0.
    if (!ReadClassRule(data, record->detectMode)) {
        return;
    }
    ReadTime(info, record->time);
    ReadChannel(info, record->channel);
    ReadIntIfIntegral(JsonMember(data, "EventID"), record->eventID);
    ReadText(JsonMember(data, "Name"), record->name, sizeof(record->name));
    ReadWord(JsonMember(data, "Class"), SceneClassTable(), 0, record->classNumber);
    ReadIntIfIntegral(JsonMember(data, "GroupID"), record->groupID);
    ReadIntIfIntegral(JsonMember(data, "CountInGroup"), record->countInGroup);
    ReadIntIfIntegral(JsonMember(data, "IndexInGroup"), record->indexInGroup);
    // Each of these four needs both "Offset" and "Length" as integers; with only one of them,
    // neither field changes.
    ReadIntegralPicture(JsonMember(data, "HumanImage"), record->humanImageOffset, record->humanImageLength);
    ReadIntegralPicture(JsonMember(data, "SceneImage"), record->sceneOffset, record->sceneLength);
    ReadIntegralPicture(JsonMember(data, "FaceImage"), record->faceImageOffset, record->faceImageLength);
    ReadIntegralPicture(JsonMember(data, "FaceSceneImage"), record->faceSceneOffset, record->faceSceneLength);
    // Stored one higher, so a reported 0 becomes 1 and differs from a field that was never set, if
    // that starts at 0.
    if (const Json::Value& detected = JsonMember(data, "DetectObject"); detected.isInt()) {
        record->detectObject = detected.asInt() + 1;
    }
    if (const Json::Value& human = JsonMember(data, "HumanAttributes"); IsPresent(human)) {
        FillHumanAttributes(human, *record);
    }
    if (const Json::Value& face = JsonMember(data, "FaceAttributes"); IsPresent(face)) {
        FillTraitFace(face, *record);
    }
    ReadIntIfIntegral(JsonMember(data, "AlarmCompliance"), record->alarmCompliance);
    ReadIntIfIntegral(JsonMember(data, "CompliantMode"), record->compliantMode);
    if (const Json::Value& details = JsonMember(data, "CompliantDetails"); details.isArray()) {
        // Clamped before the cast to the record's signed count, so the count stays within 0 to 16
        // and the loop within compliantItems.
        const uint32_t count = ClampedCount(details.size(), kComplianceRoom);
        record->compliantCount = static_cast<int32_t>(count);
        for (uint32_t k = 0; k < count; ++k) {
            // Unlike the face features, an element that is a number stores 0 here; only a null
            // leaves its slot.
            ReadAnyWord(details[k], ComplianceItemTable(), record->compliantItems[k]);
        }
    }
    Deliver(kEventProc, Partsdeck::kSnapAlarmHumanTrait, record.get(), picture, length);
}

void CSnapManager::ConvertClassroomBehavior(int eventIndex, const Json::Value& root,
                                            const unsigned char* picture, int length) {
    static const WordTable actions = {{"PlayPhone", 1}, {"HandsUp", 2}, {"Listen", 3},
                                      {"ReadWrite", 4}, {"Table", 5},   {"Turn", 6}};
    const Json::Value& info = InfoOf(root);
    const Json::Value& data = JsonMember(EventOf(root, eventIndex), "Data");
    auto record = std::make_unique<Partsdeck::SnapClassroomRecord>();
    ReadTime(info, record->time);
    // More lenient than ReadChannel: a real 2.7 gives 2 and text gives 0, where ReadChannel would
    // leave the field.
    if (const Json::Value& channel = JsonMember(info, "Channel"); IsPresent(channel)) {
        record->channel = ReadInt(channel);
    }
    ReadText(JsonMember(data, "Name"), record->name, sizeof(record->name));
    ReadPresentUInt(JsonMember(data, "RuleID"), record->ruleID);
    ReadPresentUInt(JsonMember(data, "ObjectID"), record->objectID);
    // sizeof gives the room only while the member is a char array; for a pointer it would give the
    // pointer's size.
    ReadText(JsonMember(data, "SerialUUID"), record->serialUUID, sizeof(record->serialUUID));
    ReadBox(JsonMember(data, "BoundingBox"), record->boundingBox);
    ReadPresentUInt(JsonMember(data, "PresetID"), record->presetID);
    ReadText(JsonMember(data, "PresetName"), record->presetName, sizeof(record->presetName));
    // An unknown action gives 0, and the record is still delivered.
    ReadWord(JsonMember(data, "Action"), actions, 0, record->action);
    if (const Json::Value& face = JsonMember(data, "FaceAttributes"); IsPresent(face)) {
        FillClassroomFace(face, *record);
    }
    // When the reference is present all four fields are written, with 0 for a missing part; when
    // it is absent none of them changes.
    ReadSizedPicture(JsonMember(data, "SceneImage"), record->sceneOffset, record->sceneLength,
                     record->sceneWidth, record->sceneHeight);
    ReadSizedPicture(JsonMember(data, "FaceImage"), record->faceImageOffset, record->faceImageLength,
                     record->faceImageWidth, record->faceImageHeight);
    Deliver(kEventProc, Partsdeck::kSnapAlarmClassroom, record.get(), picture, length);
}

}  // namespace Sidegate
