// Non-motor vehicles and their riders: the non-motor block, the retrograde record (808) and the
// non-motor detection record (574).
#include <memory>

#include "device/CSnapManager.h"
#include "device/SnapNonMotorBlock.h"
#include "device/SnapReadRules.h"
#include "device/SnapWordTables.h"

namespace Sidegate {

namespace {

// Turns the JSON about non-motor vehicles and their riders into fixed-size records. The retrograde
// converter reads the shared scene fields, then hands the event's "NonMotor" object to
// ConvertObjectAttributes, which fills the vehicle part of the block and passes on to the rider
// helpers. The detection converter doesn't use that block: it reads flat keys straight from
// "Data". Both take their category codes from NonMotorCategory, each with its own upper limit, and
// end in Deliver. Within the block the rider count has to be set before the riders are read,
// because the count drives that loop.
constexpr uint32_t kRiderRoom = 16;
constexpr int kAllCategories = 15;
// Codes above this become 0 in the detection record: "VanTricycle" is 13 in the block but 0 there.
constexpr int kDetectionCategories = 12;

using Devlink::JsonMember;

// Runs only for a rider whose "FeatureValid" is true, so featureValid tells a filled slot from one
// whose numbers were never read.
void FillRiderFeatures(const Json::Value& rider, Partsdeck::SnapRider& block) {
    block.featureValid = 1;
    ReadWord(JsonMember(rider, "Sex"), SexTableC(), 0, block.sex);
    // Each pair ties a key to the address of its field. The list deduces a single pair type, so a
    // field that is not a uint32_t can't be added here and needs a read of its own.
    for (auto [key, field] : {std::pair{"Age", &block.age}, std::pair{"Helmet", &block.helmet},
                              std::pair{"Call", &block.call}, std::pair{"HasHat", &block.hasHat},
                              std::pair{"Bag", &block.bag}, std::pair{"CarrierBag", &block.carrierBag},
                              std::pair{"Umbrella", &block.umbrella}, std::pair{"Glasses", &block.glasses},
                              std::pair{"Mask", &block.mask}, std::pair{"UpClothes", &block.upClothes},
                              std::pair{"DownClothes", &block.downClothes}, std::pair{"Cap", &block.cap}}) {
        ReadPresentUInt(JsonMember(rider, key), *field);
    }
    // Unlike "Sex" above, a present value that is not text sets these three to 0 instead of
    // leaving them.
    ReadAnyWord(JsonMember(rider, "Emotion"), EmotionTable(), block.emotion);
    ReadAnyWord(JsonMember(rider, "UpperBodyColor"), ColourTable(), block.upperBodyColour);
    ReadAnyWord(JsonMember(rider, "LowerBodyColor"), ColourTable(), block.lowerBodyColour);
}

// The face of a rider, and the pictures and body box that come only with it.
void FillRiderFace(const Json::Value& rider, Partsdeck::SnapRider& block) {
    const Json::Value& face = JsonMember(rider, "FaceAttributes");
    block.hasFaceAttributes = 1;
    ReadAnyWord(JsonMember(face, "Sex"), SexTableC(), block.faceSex);
    for (auto [key, field] :
         {std::pair{"Age", &block.faceAge}, std::pair{"Complexion", &block.faceComplexion},
          std::pair{"Eye", &block.faceEye}, std::pair{"Mouth", &block.faceMouth},
          std::pair{"Mask", &block.faceMask}, std::pair{"Beard", &block.faceBeard},
          std::pair{"Attractive", &block.faceAttractive}, std::pair{"Glass", &block.faceGlass},
          std::pair{"Nation", &block.faceNation}}) {
        ReadPresentUInt(JsonMember(face, key), *field);
    }
    ReadAnyWord(JsonMember(face, "Emotion"), EmotionTable(), block.faceEmotion);
    ReadBox(JsonMember(face, "BoundingBox"), block.faceBoundingBox);
    // The flag follows the presence of the key alone. A "HumanImage" without "Offset" or "Length"
    // still sets it, so the flag does not promise a non-zero length.
    if (const Json::Value& human = JsonMember(rider, "HumanImage"); IsPresent(human)) {
        block.hasHumanImage = 1;
        ReadPicture(human, block.humanImageOffset, block.humanImageLength);
    }
    if (const Json::Value& image = JsonMember(rider, "FaceImage"); IsPresent(image)) {
        block.hasFaceImage = 1;
        ReadPicture(image, block.faceImageOffset, block.faceImageLength);
    }
    // The body box sits one level down, in "BoundingBox" inside "HumanRect", and has no flag of
    // its own.
    if (const Json::Value& rect = JsonMember(rider, "HumanRect"); IsPresent(rect)) {
        ReadBox(JsonMember(rect, "BoundingBox"), block.humanBoundingBox);
    }
}

// Walks riderCount, not the list's size. With a count of 3 and two listed riders, Element gives a
// null value for index 2 instead of reading past the end, and the count stays 3. With a count of 1
// and three listed riders, only the first is read.
void FillRiders(const Json::Value& riders, Partsdeck::SnapNonMotorBlock& block) {
    if (!riders.isArray()) {
        return;
    }
    for (uint32_t k = 0; k < block.riderCount; ++k) {
        const Json::Value& rider = Element(riders, k);
        // The comparison also checks the JSON type, so the number 1 or the text "true" doesn't
        // count as valid.
        if (JsonMember(rider, "FeatureValid") == Json::Value(true)) {
            FillRiderFeatures(rider, block.riders[k]);
        }
        // Independent of "FeatureValid": a rider can have a face without features, or features
        // without a face.
        if (IsPresent(JsonMember(rider, "FaceAttributes"))) {
            FillRiderFace(rider, block.riders[k]);
        }
    }
}

}  // namespace

int NonMotorCategory(const Json::Value& word, int highest) {
    // Built once, on the first call. Words must match exactly, including case and hyphen.
    static const WordTable table = {{"Tricycle", 1},
                                    {"Motorcycle", 2},
                                    {"Non-Motor", 3},
                                    {"Bicycle", 4},
                                    {"DualTriWheelMotorcycle", 5},
                                    {"LightMotorcycle", 6},
                                    {"EmbassyMotorcycle", 7},
                                    {"MarginalMotorcycle", 8},
                                    {"AreaoutMotorcycle", 9},
                                    {"ForeignMotorcycle", 10},
                                    {"TrialMotorcycle", 11},
                                    {"CoachMotorcycle", 12},
                                    {"VanTricycle", 13},
                                    {"MannedConvertibleTricycle", 14},
                                    {"NoMannedConvertibleTricycle", 15}};
    // ReadWord leaves its field alone when the value is not text, so this start value is what such
    // a call returns. Zero thus stands for no text, an unknown word and a code above `highest`.
    int code = 0;
    ReadWord(word, table, 0, code);
    return code <= highest ? code : 0;
}

// Missing keys mostly leave their fields as the caller created them, so the block should come in
// freshly initialised. The rider count is the exception: it is written on every call.
void ConvertObjectAttributes(const Json::Value& nonMotor, Partsdeck::SnapNonMotorBlock& block) {
    ReadUIntIfIntegral(JsonMember(nonMotor, "ObjectID"), block.objectID);
    // NonMotorCategory returns 0 for a value that is not text; the check keeps such a value from
    // overwriting the field.
    if (const Json::Value& category = JsonMember(nonMotor, "Category"); category.isString()) {
        block.category = NonMotorCategory(category, kAllCategories);
    }
    ReadBox(JsonMember(nonMotor, "BoundingBox"), block.boundingBox);
    ReadBox(JsonMember(nonMotor, "OriginalBoundingBox"), block.originalBoundingBox);
    // The colour is stored as four separate integers, so the box reader serves here too; a
    // three-element array gets 0 as its fourth.
    ReadBox(JsonMember(nonMotor, "MainColor"), block.mainColor);
    ReadWord(JsonMember(nonMotor, "Color"), ColourTable(), 0, block.colour);
    if (const Json::Value& image = JsonMember(nonMotor, "Image"); IsPresent(image)) {
        block.hasImage = 1;
        ReadPicture(image, block.imageOffset, block.imageLength);
    }
    ReadSizedPicture(JsonMember(nonMotor, "SceneImage"), block.sceneOffset, block.sceneLength,
                     block.sceneWidth, block.sceneHeight);
    ReadSizedPicture(JsonMember(nonMotor, "FaceSceneImage"), block.faceSceneOffset, block.faceSceneLength,
                     block.faceSceneWidth, block.faceSceneHeight);
    ReadPresentUInt(JsonMember(nonMotor, "NumOfFace"), block.faceCount);
    // The count says how many riders are read; it is cut to the block's room.
    int32_t riders = 0;
    // Read into a signed local so that a negative count can be clamped: -1 gives 0 riders, 20
    // gives 16. Without an integral "NumOfCycling" the count is 0 and "RiderList" is not read.
    ReadIntIfIntegral(JsonMember(nonMotor, "NumOfCycling"), riders);
    block.riderCount = ClampedCount(riders, kRiderRoom);
    FillRiders(JsonMember(nonMotor, "RiderList"), block);
}

void CSnapManager::ConvertNonMotorRetrograde(int eventIndex, const Json::Value& root,
                                             const unsigned char* picture, int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& event = EventOf(root, eventIndex);
    const Json::Value& data = JsonMember(event, "Data");
    auto record = std::make_unique<Partsdeck::SnapNonMotorRetrogradeRecord>();
    // Takes the event rather than `data`, because it reads "Code" beside "Data" and finds
    // "SceneImage" inside it.
    ReadSceneFields(info, event, *record);
    if (const Json::Value& nonMotor = JsonMember(data, "NonMotor"); IsPresent(nonMotor)) {
        record->nonMotorFlag = 1;
        ConvertObjectAttributes(nonMotor, record->nonMotor);
    }
    // The record is still delivered when "NonMotor" is missing; nonMotorFlag is then not set. The
    // pointer is valid only until this function returns, when the unique_ptr frees the record.
    Deliver(kEventProc, Partsdeck::kSnapAlarmNonMotorRetrograde, record.get(), picture, length);
}

void CSnapManager::ConvertNonMotorEvent(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                        int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& data = JsonMember(EventOf(root, eventIndex), "Data");
    auto record = std::make_unique<Partsdeck::SnapNonMotorDetectionRecord>();
    ReadChannel(info, record->channel);
    ReadIntIfIntegral(JsonMember(data, "EventID"), record->eventID);
    ReadText(JsonMember(data, "Name"), record->name, sizeof(record->name));
    ReadTime(info, record->time);
    ReadResolution(info, record->sceneWidth, record->sceneHeight);
    ReadIntegralPicture(JsonMember(data, "Image"), record->imageOffset, record->imageLength);
    // Stored as reported, without a clamp: this record has one set of rider fields and no array
    // indexed by the count.
    ReadIntIfIntegral(JsonMember(data, "NumOfCycling"), record->riderCount);
    ReadWord(JsonMember(data, "NonMotorColor"), ColourTable(), 0, record->colour);
    ReadBox(JsonMember(data, "BoundingBox"), record->boundingBox);
    ReadWord(JsonMember(data, "Sex"), SexTableC(), 0, record->sex);
    // These fields are signed and take integers only. A "Helmet" of true leaves the field here,
    // while the same value in a rider of the block is read as 1.
    for (auto [key, field] :
         {std::pair{"Age", &record->age}, std::pair{"Helmet", &record->helmet},
          std::pair{"Call", &record->call}, std::pair{"Hat", &record->hat}, std::pair{"Bag", &record->bag},
          std::pair{"CarrierBag", &record->carrierBag}, std::pair{"Umbrella", &record->umbrella},
          std::pair{"Glasses", &record->glasses}, std::pair{"UpClothes", &record->upClothes},
          std::pair{"DownClothes", &record->downClothes}}) {
        ReadIntIfIntegral(JsonMember(data, key), *field);
    }
    // This event sends the mask as a word, where the block's riders send a number. An unknown word
    // gives 0, apart from both known states.
    static const WordTable kMaskTable = {{"Wear", 2}, {"Unwear", 1}};
    ReadWord(JsonMember(data, "Mask"), kMaskTable, 0, record->mask);
    ReadWord(JsonMember(data, "Emotion"), EmotionTable(), 0, record->emotion);
    ReadWord(JsonMember(data, "UpperBodyColor"), ColourTable(), 0, record->upperBodyColour);
    ReadWord(JsonMember(data, "LowerBodyColor"), ColourTable(), 0, record->lowerBodyColour);
    if (const Json::Value& category = JsonMember(data, "Category"); category.isString()) {
        record->category = NonMotorCategory(category, kDetectionCategories);
    }
    Deliver(kEventProc, Partsdeck::kSnapAlarmNonMotorDetection, record.get(), picture, length);
}

}  // namespace Sidegate
