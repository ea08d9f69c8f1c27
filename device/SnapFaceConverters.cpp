// Face events: the face recognition record (279) with its library candidates and the face detection
// record (26).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "device/CSnapManager.h"
#include "device/SnapReadRules.h"
#include "device/SnapWordTables.h"

namespace Sidegate {

namespace {

using Devlink::JsonMember;

// ConvertFaceRecognition indexes the record's candidates up to this bound, so it must not exceed
// that array's size.
constexpr uint32_t kCandidateRoom = 50;
constexpr uint32_t kCandidatePictureRoom = 48;
constexpr uint32_t kRecognitionFeatureRoom = 32;
constexpr uint32_t kDetectionFeatureRoom = 456;
constexpr size_t kHeapTextRoom = 254;  // its size, text and terminator, must fit a byte
constexpr uint8_t kDefaultNation = 2;

// The texts a record points to while it is delivered; freed with this object.
using HeapTexts = std::vector<std::unique_ptr<char[]>>;

// A text for a pointer field and its size byte: cut to the room, terminated.
void ReadHeapText(const Json::Value& value, HeapTexts& texts, const char*& field, uint8_t& size) {
    // A value that is no string leaves the pointer and the size byte untouched, whereas an empty
    // string stores a lone terminator and size 1.
    if (!value.isString()) {
        return;
    }
    // The cut counts bytes: a text of 300 keeps 254, and with its terminator the size byte becomes
    // 255, the most it can hold.
    const std::string text = value.asString().substr(0, kHeapTextRoom);
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    field = buffer.get();
    size = static_cast<uint8_t>(text.size() + 1);
    // Moving the pointer into the list hands over ownership without moving the characters, so the
    // field stays valid even when the list grows.
    texts.push_back(std::move(buffer));
}

// Feature words into a count and a list cut to its room.
template <size_t Room>
void ReadFeatures(const Json::Value& features, uint32_t& count, int32_t (&codes)[Room]) {
    if (!features.isArray()) {
        return;
    }
    // Room is deduced from the array passed in, so the bound follows the field's declared size in
    // either record.
    count = ClampedCount(features.size(), Room);
    for (uint32_t k = 0; k < count; ++k) {
        // Cleared before the lookup, so the slot holds 0 if ReadWord leaves it alone.
        codes[k] = 0;
        ReadWord(features[k], FaceFeatureTable(), 0, codes[k]);
    }
}

// Needs a string with at least one hyphen; otherwise the block's date stays as it was.
void ReadBirthday(const Json::Value& birthday, Partsdeck::SnapFaceCandidate& block) {
    if (!birthday.isString() || birthday.asString().find('-') == std::string::npos) {
        return;
    }
    // The scan stops at the first part that does not match and the rest keep their 0: "1990-05-17"
    // gives 1990, 5 and 17, while "1990-05" gives 1990, 5 and 0.
    int parts[3] = {0, 0, 0};
    std::sscanf(birthday.asString().c_str(), "%d-%d-%d", &parts[0], &parts[1], &parts[2]);
    block.birthYear = static_cast<uint16_t>(parts[0]);
    block.birthMonth = static_cast<uint8_t>(parts[1]);
    block.birthDay = static_cast<uint8_t>(parts[2]);
}

// Fills one candidate slot, mostly from its Person object; Similarity alone comes from the
// candidate itself. Four long texts are stored in the caller's list and the block only points to
// them, so the block must not be used after that list is gone.
void FillCandidate(const Json::Value& candidate, Partsdeck::SnapFaceCandidate& block, HeapTexts& texts) {
    static const WordTable types = {{"Normal", 1}, {"Suspicion", 2}, {"ArgXT", 3},
                                    {"VIP", 4},    {"FateCheck", 5}, {"Staff", 6}};
    static const WordTable certificates = {{"IC", 1}, {"Passport", 2}};
    // Without a Person this is JsonMember's shared null value, and each member read from it is
    // null again, so the reads below need no check of their own.
    const Json::Value& person = JsonMember(candidate, "Person");
    ReadBirthday(JsonMember(person, "Birthday"), block);
    ReadText(JsonMember(person, "ID"), block.id, sizeof(block.id));
    ReadIntegralInto(JsonMember(person, "Important"), block.important);
    ReadWord(JsonMember(person, "Sex"), SexTableA(), 0, block.sex);
    if (const Json::Value& images = JsonMember(person, "Image"); images.isArray()) {
        // The stored count is also the loop's limit, so the list and its count agree: 60 images
        // give 48 entries and the last 12 are dropped.
        block.pictureCount = static_cast<uint16_t>(ClampedCount(images.size(), kCandidatePictureRoom));
        for (uint32_t j = 0; j < block.pictureCount; ++j) {
            block.pictures[j].offset = ReadInt(JsonMember(images[j], "Offset"));
            block.pictures[j].length = ReadInt(JsonMember(images[j], "Length"));
        }
    }
    ReadWord(JsonMember(person, "Type"), types, 0, block.type);
    ReadWord(JsonMember(person, "CertificateType"), certificates, 0, block.certificateType);
    ReadText(JsonMember(person, "Province"), block.province, sizeof(block.province));
    ReadText(JsonMember(person, "City"), block.city, sizeof(block.city));
    ReadText(JsonMember(person, "Name"), block.name, sizeof(block.name));
    if (const Json::Value& uid = JsonMember(person, "UID"); uid.isString()) {
        // The first 32 bytes: a text of 32 bytes or more leaves no terminator.
        const std::string text = uid.asString();
        // Just the text's own bytes are copied: one of 10 bytes fills the first 10 and leaves the
        // rest of the field as it was.
        std::memcpy(block.uid, text.data(), std::min(text.size(), sizeof(block.uid)));
    }
    ReadText(JsonMember(person, "Country"), block.country, sizeof(block.country));
    ReadHeapText(JsonMember(person, "Comment"), texts, block.comment, block.commentSize);
    ReadHeapText(JsonMember(person, "GroupID"), texts, block.groupID, block.groupIDSize);
    ReadHeapText(JsonMember(person, "GroupName"), texts, block.groupName, block.groupNameSize);
    ReadHeapText(JsonMember(person, "HomeAddress"), texts, block.homeAddress, block.homeAddressSize);
    ReadIntegralInto(JsonMember(candidate, "Similarity"), block.similarity);
    ReadText(JsonMember(person, "Address"), block.address, sizeof(block.address));
}

void FillRecognisedFace(const Json::Value& face, Partsdeck::SnapFaceRecognitionRecord& record) {
    ReadIntegralInto(JsonMember(face, "Age"), record.age);
    ReadWord(JsonMember(face, "Sex"), SexTableB(), 0, record.sex);
    // The loop pairs each JSON key with the address of its field. The braced list needs one
    // element type, so a field of another type cannot join it and must be read separately.
    for (auto [key, field] :
         {std::pair{"ArgFS", &record.argFS}, std::pair{"Eye", &record.eye}, std::pair{"Mouth", &record.mouth},
          std::pair{"Mask", &record.mask}, std::pair{"Beard", &record.beard}}) {
        ReadIntegralInto(JsonMember(face, key), *field);
    }
    // The default goes in before the read, which may replace it; the other way round it would
    // overwrite the device's value.
    record.nation = kDefaultNation;
    ReadIntegralInto(JsonMember(face, "Nation"), record.nation);
    // Preset so that a face without a usable Frequency shows -1, which a reported 0 cannot be
    // confused with.
    record.frequency = -1;
    ReadIntIfIntegral(JsonMember(face, "Frequency"), record.frequency);
}

}  // namespace

// Builds one record from two places: channel and time come from the info part of root, the rest
// from the event's Data. Texts and record are both owned here and must last until Deliver returns.
void CSnapManager::ConvertFaceRecognition(int eventIndex, const Json::Value& root,
                                          const unsigned char* picture, int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& data = JsonMember(EventOf(root, eventIndex), "Data");
    auto record = std::make_unique<Partsdeck::SnapFaceRecognitionRecord>();
    HeapTexts texts;
    ReadChannel(info, record->channel);
    ReadText(JsonMember(data, "Name"), record->name, sizeof(record->name));
    if (const Json::Value& candidates = JsonMember(data, "Candidates"); candidates.isArray()) {
        // Candidates past the room are dropped in list order: 70 give the first 50, and the
        // record's count says 50.
        const uint32_t count = ClampedCount(candidates.size(), kCandidateRoom);
        record->candidateCount = static_cast<int32_t>(count);
        for (uint32_t k = 0; k < count; ++k) {
            FillCandidate(candidates[k], record->candidates[k], texts);
        }
    }
    if (const Json::Value& object = JsonMember(data, "Object"); IsPresent(object)) {
        ReadText(JsonMember(object, "SerialUUID"), record->serialUUID, sizeof(record->serialUUID));
        ReadUIntIfIntegral(JsonMember(object, "ObjectID"), record->objectID);
        if (const Json::Value& image = JsonMember(object, "Image"); IsPresent(image)) {
            record->faceImageOffset = ReadInt(JsonMember(image, "Offset"));
            record->faceImageLength = ReadInt(JsonMember(image, "Length"));
        }
    }
    const Json::Value& face = JsonMember(data, "Face");
    // Stands outside the check below because a missing Face gives a null list, on which
    // ReadFeatures returns without touching the count.
    ReadFeatures(JsonMember(face, "Feature"), record->featureCount, record->features);
    // The check matters because FillRecognisedFace writes its defaults whatever it is given:
    // without it a missing Face would still set nation 2 and frequency -1.
    if (IsPresent(face)) {
        FillRecognisedFace(face, *record);
    }
    ReadTime(info, record->time);
    // The consumer copies the texts during the call; they go with `texts` afterwards.
    Deliver(kEventProc, Partsdeck::kSnapAlarmFaceRecognition, record.get(), picture, length);
}

// Fills the record in two stages: channel, name, object ID and time for every picture type, the
// face's attributes for type 2 alone. Other types are delivered too, with those attributes left at
// their initial values.
void CSnapManager::ConvertFaceDetection(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                        int length) {
    const Json::Value& info = InfoOf(root);
    const Json::Value& data = JsonMember(EventOf(root, eventIndex), "Data");
    auto record = std::make_unique<Partsdeck::SnapFaceDetectionRecord>();
    // Set before the picture type is known, so a record of any type carries it, and only a type 2
    // picture can replace it.
    record->nation = kDefaultNation;
    // A missing or zero PictureType leaves the record's initial value in place.
    if (const Json::Value& type = JsonMember(info, "PictureType"); IsPresent(type) && ReadInt(type) != 0) {
        record->pictureType = static_cast<uint8_t>(ReadInt(type));
    }
    ReadChannel(info, record->channel);
    ReadText(JsonMember(data, "Name"), record->name, sizeof(record->name));
    // Kept outside the check because RelativeID is read from it further down, where a null object
    // is accepted as well.
    const Json::Value& object = JsonMember(data, "Object");
    if (IsPresent(object)) {
        ReadUIntIfIntegral(JsonMember(object, "ObjectID"), record->objectID);
    }
    if (record->pictureType == 2) {
        record->relativeID = ReadUInt(JsonMember(object, "RelativeID"));
        // The attributes lie directly in Data here, while a recognition event keeps them under
        // Face.
        ReadFeatures(JsonMember(data, "Feature"), record->featureCount, record->features);
        ReadIntegralInto(JsonMember(data, "Age"), record->age);
        ReadWord(JsonMember(data, "Sex"), SexTableB(), 0, record->sex);
        for (auto [key, field] : {std::pair{"ArgFS", &record->argFS}, std::pair{"Eye", &record->eye},
                                  std::pair{"Mouth", &record->mouth}, std::pair{"Mask", &record->mask},
                                  std::pair{"Beard", &record->beard}}) {
            ReadIntegralInto(JsonMember(data, key), *field);
        }
        ReadIntegralInto(JsonMember(data, "Nation"), record->nation);
    }
    ReadTime(info, record->time);
    // The record is freed when this method returns, so its pointer must not be kept beyond that.
    Deliver(kEventProc, Partsdeck::kSnapAlarmFaceDetection, record.get(), picture, length);
}

}  // namespace Sidegate
