// Traffic events with vehicles and plates: the traffic junction record (23) and the vehicle-in-route
// record (283), both built from the shared object block.
#include <memory>

#include "device/CSnapManager.h"
#include "device/SnapNonMotorBlock.h"
#include "device/SnapReadRules.h"
#include "device/SnapWordTables.h"

namespace Sidegate {

namespace {

using Devlink::JsonMember;

// This bounds the writes to record.seats in FillCommInfo, so it must not exceed the length of that
// array in the record. The same holds for kAttachmentRoom and record.attachments.
constexpr uint32_t kSeatRoom = 8;
constexpr uint32_t kAttachmentRoom = 8;
// Used by the traffic junction record alone, when its plate object carries no "MainColor" array.
constexpr uint32_t kPlateColourDefault = 0x010101;  // 1, 1, 1

// Selects which members ConvertObjectBlock reads after the shared ones: category, logo, sub-brand
// and year for kVehicle, the text for kObject.
enum class BlockMode { kVehicle, kObject };

// Fills one block from a JSON object, member by member, so that an absent member does not stop the
// rest. The image position and the main colour keep their earlier values when "Image" is absent or
// "MainColor" is no array; ConvertTrafficJunction relies on the latter for its default plate
// colour.
void ConvertObjectBlock(const Json::Value& object, Partsdeck::SnapObjectBlock& block, BlockMode mode) {
    if (const Json::Value& image = JsonMember(object, "Image"); IsPresent(image)) {
        block.imageOffset = ReadInt(JsonMember(image, "Offset"));
        block.imageLength = ReadInt(JsonMember(image, "Length"));
    }
    ReadUIntIfIntegral(JsonMember(object, "ObjectID"), block.objectID);
    ReadText(JsonMember(object, "ObjectType"), block.objectType, sizeof(block.objectType));
    ReadBox(JsonMember(object, "BoundingBox"), block.boundingBox);
    if (const Json::Value& colour = JsonMember(object, "MainColor"); colour.isArray()) {
        block.mainColor = PackedColour(colour);
    }
    // An object block ends here, so a "Category" or "BrandYear" sent with a plate is not read.
    if (mode == BlockMode::kObject) {
        ReadText(JsonMember(object, "Text"), block.text, sizeof(block.text));
        return;
    }
    ReadText(JsonMember(object, "Category"), block.category, sizeof(block.category));
    // The list holds pointers to the block's own fields, and its pairs must all have one type. A
    // field of another integer type therefore cannot join this list and needs its own read.
    for (auto [key, field] :
         {std::pair{"CarLogoIndex", &block.carLogoIndex}, std::pair{"SubBrand", &block.subBrand},
          std::pair{"BrandYear", &block.brandYear}}) {
        ReadIntegralInto(JsonMember(object, key), *field);
    }
}

// "ObjectDetect" 1, "Gate" 2, "Traffic" 3 (4 with the alias "RoadMonitor", 5 with "Gate").
int32_t ClassCode(const Json::Value& data) {
    static const WordTable table = {{"ObjectDetect", 1}, {"Gate", 2}, {"Traffic", 3}};
    int32_t code = 0;
    ReadWord(JsonMember(data, "Class"), table, 0, code);
    const Json::Value& alias = JsonMember(data, "ClassAlias");
    // The alias is looked at just for code 3. "Traffic" with the alias "Gate" gives 5, while a
    // class of "Gate" stays 2 whatever its alias says.
    if (code == 3 && alias.isString()) {
        static const WordTable aliases = {{"RoadMonitor", 4}, {"Gate", 5}};
        ReadWord(alias, aliases, code, code);
    }
    return code;
}

// Sets described first, even for a seat with no readable member, because the record has no seat
// count in FillCommInfo and this flag is what marks a slot as filled.
void FillSeat(const Json::Value& seat, Partsdeck::SnapSeat& block) {
    static const WordTable types = {{"Main", 1}, {"Slave", 2}};
    static const WordTable belts = {{"WithSafeBelt", 1}, {"WithoutSafeBelt", 2}};
    static const WordTable shades = {{"WithSunShade", 1}, {"WithoutSunShade", 2}};
    static const WordTable calling = {{"CallingUnknown", 0}, {"NotCalling", 1}, {"Calling", 2}};
    static const WordTable smoking = {{"SmokingUnknown", 0}, {"NotSmoking", 1}, {"Smoking", 2}};
    block.described = 1;
    ReadWord(JsonMember(seat, "Type"), types, 0, block.type);
    const Json::Value& statuses = JsonMember(seat, "Status");
    // The array test sits in the loop condition, so a "Status" of another type gives no rounds and
    // leaves calling and smoking as they were.
    for (Json::ArrayIndex j = 0; statuses.isArray() && j < statuses.size(); ++j) {
        const Json::Value& status = statuses[j];
        // JsonCpp throws when an array or object is asked for as a string, so such elements are
        // passed over before asString.
        if (!status.isString()) {
            continue;
        }
        const std::string word = status.asString();
        // One list mixes both kinds of word, so each word is tried as calling and then as smoking.
        // ["Calling", "NotSmoking"] gives calling 2 and smoking 1; an unknown word changes
        // nothing, and of two words of one kind the later wins.
        if (auto call = calling.find(word); call != calling.end()) {
            block.calling = static_cast<uint8_t>(call->second);
        } else if (auto smoke = smoking.find(word); smoke != smoking.end()) {
            block.smoking = static_cast<uint8_t>(smoke->second);
        }
    }
    ReadWord(JsonMember(seat, "SafeBelt"), belts, 0, block.safeBelt);
    ReadWord(JsonMember(seat, "SunShade"), shades, 0, block.sunShade);
}

// Copies the "CommInfo" part into the record. Of the annual inspection entries just the number is
// kept, while attachments and seats are copied one by one up to their room.
void FillCommInfo(const Json::Value& commInfo, Partsdeck::SnapTrafficJunctionRecord& record) {
    static const WordTable attachmentTypes = {
        {"Furniture", 1}, {"Pendant", 2}, {"TissueBox", 3}, {"Danger", 4}, {"PerfumeBox", 5}};
    ReadText(JsonMember(commInfo, "Country"), record.country, sizeof(record.country));
    record.annualInspectionCount = ReadCount(JsonMember(commInfo, "AnnualInspection"));
    const Json::Value& attachments = JsonMember(commInfo, "Attachment");
    const uint32_t attachmentCount = ClampedCount(ReadCount(attachments), kAttachmentRoom);
    // The stored count is the clamped one, which also bounds the loop below, so a reader who goes
    // by attachmentCount stays within the filled entries.
    record.attachmentCount = static_cast<int32_t>(attachmentCount);
    for (uint32_t k = 0; k < attachmentCount; ++k) {
        ReadWord(JsonMember(attachments[k], "Type"), attachmentTypes, 0, record.attachments[k].type);
    }
    const Json::Value& seats = JsonMember(commInfo, "Seat");
    const uint32_t seatCount = ClampedCount(ReadCount(seats), kSeatRoom);
    for (uint32_t k = 0; k < seatCount; ++k) {
        FillSeat(seats[k], record.seats[k]);
    }
}

}  // namespace

// Builds the record in steps that each tolerate absent parts, then delivers it with the picture.
// The record is owned here and freed on return, so the pointer given to Deliver is good for the
// length of that call.
void CSnapManager::ConvertTrafficJunction(int eventIndex, const Json::Value& root,
                                          const unsigned char* picture, int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& event = EventOf(root, eventIndex);
    const Json::Value& data = JsonMember(event, "Data");
    auto record = std::make_unique<Partsdeck::SnapTrafficJunctionRecord>();
    // Without a usable class rule the event is dropped here, before anything is delivered.
    if (!ReadClassRule(data, record->detectMode)) {
        return;
    }
    ReadSceneFields(info, event, *record);
    // Set before the read, which may leave the field alone; -1 then tells an absent direction from
    // a reported 0.
    record->drivingDirection = -1;
    ReadIntIfIntegral(JsonMember(data, "CarDrivingDirection"), record->drivingDirection);
    ReadText(JsonMember(data, "JunctionDirection"), record->junctionDirection,
             sizeof(record->junctionDirection));
    record->classCode = ClassCode(data);
    if (const Json::Value& commInfo = JsonMember(data, "CommInfo"); IsPresent(commInfo)) {
        FillCommInfo(commInfo, *record);
    }
    if (const Json::Value& vehicle = JsonMember(data, "Vehicle"); IsPresent(vehicle)) {
        ConvertObjectBlock(vehicle, record->vehicle, BlockMode::kVehicle);
    }
    if (const Json::Value& plate = JsonMember(data, "Object"); IsPresent(plate)) {
        ConvertObjectBlock(plate, record->plate, BlockMode::kObject);
        ReadText(JsonMember(plate, "Province"), record->plate.province, sizeof(record->plate.province));
        // Has to follow ConvertObjectBlock, which writes the colour just for an array. A plate
        // without one gets 1, 1, 1; with no "Object" at all the colour keeps its initial value.
        if (!JsonMember(plate, "MainColor").isArray()) {
            record->plate.mainColor = kPlateColourDefault;
        }
    }
    ReadIntIfIntegral(JsonMember(data, "TriggerType"), record->triggerType);
    if (const Json::Value& nonMotor = JsonMember(data, "NonMotor"); IsPresent(nonMotor)) {
        record->nonMotorFlag = 1;
        ConvertObjectAttributes(nonMotor, record->nonMotor);
    }
    Deliver(kEventProc, Partsdeck::kSnapAlarmTrafficJunction, record.get(), picture, length);
}

// Unlike ConvertTrafficJunction it has no class rule to fail, so it goes on to Deliver even when
// both vehicle and plate are absent. The plate gets neither a province nor a default colour here.
void CSnapManager::ConvertVehicleInRoute(int eventIndex, const Json::Value& root,
                                         const unsigned char* picture, int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& event = EventOf(root, eventIndex);
    const Json::Value& data = JsonMember(event, "Data");
    auto record = std::make_unique<Partsdeck::SnapVehicleInRouteRecord>();
    ReadSceneFields(info, event, *record);
    if (const Json::Value& vehicle = JsonMember(data, "Vehicle"); IsPresent(vehicle)) {
        ConvertObjectBlock(vehicle, record->vehicle, BlockMode::kVehicle);
    }
    if (const Json::Value& plate = JsonMember(data, "Object"); IsPresent(plate)) {
        ConvertObjectBlock(plate, record->plate, BlockMode::kObject);
    }
    Deliver(kEventProc, Partsdeck::kSnapAlarmVehicleInRoute, record.get(), picture, length);
}

}  // namespace Sidegate
