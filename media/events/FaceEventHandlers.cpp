// The face handlers of the event-picture receiver: face detection (alarm type 26) and face
// recognition (alarm type 279). Both run on the receiver's worker thread with the receiver's own copy
// of the event; they save pictures into the reception folder and send the page their attributes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <json/json.h>

#include "framework/JsonText.h"
#include "interfaces/types/SnapEventRecords.h"
#include "media/events/AttributeWords.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/EventPictureRules.h"

namespace Avcore {

namespace {

using Partsdeck::SnapFaceCandidate;
using Partsdeck::SnapFaceDetectionRecord;
using Partsdeck::SnapFaceRecognitionRecord;

// The two picture types OnFaceDetection handles; a record with another type is dropped without a
// file or a result.
constexpr int kDetectionScene = 0;
constexpr int kDetectionFace = 2;
// Upper bounds for the counts a record brings along. The loops below stop at them whatever the
// count says, so a wrong count cannot lead them further.
constexpr uint32_t kRecognitionFeatureRoom = 32;
constexpr uint32_t kDetectionFeatureRoom = 456;
constexpr int32_t kCandidateRoom = 50;
constexpr uint16_t kCandidatePictureRoom = 48;

template <class... Values>
std::string Format(const char* pattern, Values... values) {
    // A longer result is cut to 511 characters and its terminator.
    char text[512];
    std::snprintf(text, sizeof(text), pattern, values...);
    return text;
}

// A fixed text field up to its terminator or its end.
std::string FieldText(const char* field, size_t room) {
    return std::string(field, strnlen(field, room));
}

// Glasses features go to "Glasses", the expressions to "Emotion"; a later one overwrites.
void PlaceFeatures(const int32_t* features, uint32_t count, uint32_t room, Json::Value& object) {
    // Values 1, 10 and 14 are glasses, the others from 2 to 13 expressions; a value outside 1 to
    // 14 changes nothing. The features {1, 2, 10} leave the word for 10 in "Glasses" and the word
    // for 2 in "Emotion".
    count = std::min(count, room);
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t value = features[k];
        if (value == 1 || value == 10 || value == 14) {
            object["Glasses"] = AttributeWord(AttributeGroup::FaceFeature, value);
        } else if ((value >= 2 && value <= 9) || (value >= 11 && value <= 13)) {
            object["Emotion"] = AttributeWord(AttributeGroup::FaceFeature, value);
        }
    }
}

std::string AgeText(uint32_t age) {
    // An age of 0 stands for one the device did not tell.
    return age > 0 ? std::to_string(age) : "Unknown";
}

// Shared by detection and recognition, so both events give the page the same keys for these
// attributes.
void WriteFaceWords(Json::Value& object, int32_t sex, uint32_t argFS, uint32_t eye, uint32_t mouth,
                    uint32_t mask, uint32_t beard) {
    object["Sex"] = AttributeWord(AttributeGroup::Sex, sex);
    object["ArgFS"] = AttributeWord(AttributeGroup::Race, argFS);
    object["Eye"] = AttributeWord(AttributeGroup::Eye, eye);
    object["Mouth"] = AttributeWord(AttributeGroup::Mouth, mouth);
    object["Mask"] = AttributeWord(AttributeGroup::Mask, mask);
    object["Beard"] = AttributeWord(AttributeGroup::Beard, beard);
}

void WriteSize(CEventPicReceiver& receiver, const std::string& path, Json::Value& object) {
    // Both start at 0, so a size the receiver does not fill in reaches the page as 0 x 0.
    int width = 0;
    int height = 0;
    receiver.GetPictureSize(path, width, height);
    object["Width"] = width;
    object["Height"] = height;
}

// Adds what is known of a candidate to an entry that may already hold picture links. A zero
// number, a null pointer or an empty field leaves its key out, so the page can tell a missing
// value from a given one; "Similarity" and "Time" are written in any case.
void FillCandidate(const SnapFaceCandidate& candidate, const std::string& time, Json::Value& entry) {
    entry["Similarity"] = candidate.similarity;
    if (candidate.groupName != nullptr) {
        entry["GroupName"] = candidate.groupName;
    }
    if (candidate.sex != 0) {
        entry["Sex"] = AttributeWord(AttributeGroup::Sex, candidate.sex);
    }
    if (candidate.important != 0) {
        entry["ImportantRank"] = candidate.important;
    }
    // A date needs all its three parts: year 1990, month 5 and day 0 give no "BirthDay".
    if (candidate.birthYear != 0 && candidate.birthMonth != 0 && candidate.birthDay != 0) {
        entry["BirthDay"] =
            Format("%4d-%02d-%02d", candidate.birthYear, candidate.birthMonth, candidate.birthDay);
    }
    // The tuple keeps only a pointer to each text array, so the array's size has to travel beside
    // it; sizeof on the unpacked field would give the size of a pointer.
    for (auto [key, field, room] : {std::tuple{"Country", candidate.country, sizeof(candidate.country)},
                                    std::tuple{"Province", candidate.province, sizeof(candidate.province)},
                                    std::tuple{"City", candidate.city, sizeof(candidate.city)}}) {
        if (const std::string text = FieldText(field, room); !text.empty()) {
            entry[key] = text;
        }
    }
    if (candidate.certificateType != 0) {
        entry["CertificateType"] = AttributeWord(AttributeGroup::CertificateType, candidate.certificateType);
    }
    if (const std::string id = FieldText(candidate.id, sizeof(candidate.id)); !id.empty()) {
        entry["ID"] = id;
    }
    if (candidate.type != 0) {
        entry["Type"] = AttributeWord(AttributeGroup::PersonType, candidate.type);
    }
    if (const std::string name = FieldText(candidate.name, sizeof(candidate.name)); !name.empty()) {
        entry["Name"] = name;
    }
    if (candidate.homeAddress != nullptr) {
        entry["HomeAddress"] = candidate.homeAddress;
    }
    if (candidate.comment != nullptr) {
        entry["Comment"] = candidate.comment;
    }
    entry["Time"] = time;
}

}  // namespace

// Handles one picture per call: a scene is only saved, a face is saved and reported to the page.
// The record is read in place, so the pointer must lead to a whole SnapFaceDetectionRecord that
// stays valid during the call.
void CEventPicReceiver::OnFaceDetection(CEventPicReceiver& receiver, const unsigned char* record,
                                        const unsigned char* picture, int length) {
    const auto& face = *reinterpret_cast<const SnapFaceDetectionRecord*>(record);
    const MessageView& view = receiver.View();
    const auto& t = face.time;
    if (face.pictureType == kDetectionScene) {
        // The time parts are not padded: channel 3, object 17, day 5 at 14:03:09 gives
        // "FD_03_17_51439.jpg".
        receiver.SavePictureFile(
            JoinPath(view.folder, Format("FD_%02d_%u_%d%d%d%d.jpg", face.channel, face.objectID, t.day,
                                         t.hour, t.minute, t.second))
                .c_str(),
            picture, length);
        return;
    }
    if (face.pictureType != kDetectionFace) {
        return;
    }
    const std::string path =
        JoinPath(view.folder, Format("FD_%02d_%u_%d_%u_%d%d%d%d.jpg", face.channel, face.relativeID,
                                     face.objectID, receiver.Tag(), t.day, t.hour, t.minute, t.second));
    // A picture the disk does not take leaves the event its empty link (the receiver has said the
    // folder is full).
    const bool saved = receiver.SavePictureFile(path.c_str(), picture, length);
    Json::Value object(Json::objectValue);
    object["channel"] = face.channel;
    // With no features both words are "Unknown". With some, PlaceFeatures sets only the keys they
    // speak of, and the other key stays out of the object.
    if (face.featureCount == 0) {
        object["Glasses"] = "Unknown";
        object["Emotion"] = "Unknown";
    } else {
        PlaceFeatures(face.features, face.featureCount, kDetectionFeatureRoom, object);
    }
    object["Age"] = AgeText(face.age);
    WriteFaceWords(object, face.sex, face.argFS, face.eye, face.mouth, face.mask, face.beard);
    object["Time"] =
        Format("%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    // The size is asked for by path, so the file has to be written before this call.
    WriteSize(receiver, path, object);
    object["url"] = saved ? HandlerPictureUrl(view.port, path) : std::string();
    receiver.FireRegisterResult({Foundation::WriteFastJson(object), 0, 0}, 2);
}

// Builds two results from one event: `face` with the attributes of the face seen, and `match` with
// the same attributes plus the candidates from the library. The event's pictures lie in one buffer
// and are cut out by the offsets and lengths in the record.
void CEventPicReceiver::OnFaceRecognition(CEventPicReceiver& receiver, const unsigned char* record,
                                          const unsigned char* picture, int length) {
    const auto& event = *reinterpret_cast<const SnapFaceRecognitionRecord*>(record);
    const MessageView& view = receiver.View();
    const auto& t = event.time;
    Json::Value face(Json::objectValue);
    Json::Value match(Json::objectValue);
    const std::string serial = FieldText(event.serialUUID, sizeof(event.serialUUID));
    for (Json::Value* object : {&face, &match}) {
        (*object)["channel"] = event.channel;
        (*object)["SerialUUID"] = serial;
    }
    // Stays empty when the event has no face picture; the candidates then get an empty "Time", and
    // `face` holds just the channel and the serial.
    std::string time;
    if (event.faceImageLength != 0) {
        // Here the parts after the month are padded: March 5 at 14:03:09 ends the name in
        // "305140309".
        const std::string path = JoinPath(
            view.folder, Format("FR_%02d_%d_%d_%d%02d%02d%02d%02d.jpg", event.channel, event.objectID,
                                receiver.Tag(), t.month, t.day, t.hour, t.minute, t.second));
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(path, picture, length, event.faceImageOffset, event.faceImageLength);
        time = Format("%4d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        Json::Value attributes(Json::objectValue);
        WriteSize(receiver, path, attributes);
        attributes["url"] = CEventPicReceiver::LinkIfSaved(saved, HandlerPictureUrl(view.port, path));
        attributes["Age"] = AgeText(event.age);
        WriteFaceWords(attributes, event.sex, event.argFS, event.eye, event.mouth, event.mask, event.beard);
        // -1 means no frequency was given; a 0 is sent as a real value.
        if (event.frequency != -1) {
            attributes["Frequency"] = event.frequency;
        }
        // Set before PlaceFeatures, which overwrites what the features name; the other way round
        // would wipe its words.
        attributes["Glasses"] = "Unknown";
        attributes["Emotion"] = "Unknown";
        PlaceFeatures(event.features, event.featureCount, kRecognitionFeatureRoom, attributes);
        attributes["Time"] = time;
        // The attributes go into both results, so the page can use either one without the other.
        for (Json::Value* object : {&face, &match}) {
            for (const std::string& key : attributes.getMemberNames()) {
                (*object)[key] = attributes[key];
            }
        }
    }
    // The count is signed: a negative one becomes 0 and 60 becomes 50.
    const int32_t count = std::clamp(event.candidateCount, 0, kCandidateRoom);
    for (int32_t i = 0; i < count; ++i) {
        const SnapFaceCandidate& candidate = event.candidates[i];
        // Indexing creates the entry, so an event without candidates has no "Candidate" key at
        // all.
        Json::Value& entry = match["Candidate"][i];
        const uint16_t pictures = std::min(candidate.pictureCount, kCandidatePictureRoom);
        for (uint16_t j = 0; j < pictures; ++j) {
            const Partsdeck::SnapCandidatePicture& slice = candidate.pictures[j];
            if (slice.length == 0) {
                // The index j still moves on, so links keep the place of their picture: with
                // pictures 0 and 2 filled and 1 empty, "CandidateUrl" has a null in the middle.
                continue;
            }
            const std::string path =
                JoinPath(view.folder, Format("FR_%02d_%d_%d_%d%d_%d_%02d%02d%02d%02d.jpg", event.channel,
                                             event.objectID, receiver.Tag(), i, j, candidate.similarity,
                                             t.day, t.hour, t.minute, t.second));
            const CEventPicReceiver::SliceSaved saved =
                receiver.SaveSlice(path, picture, length, slice.offset, slice.length);
            // Each picture overwrites the size of the one before, so the entry ends with the size
            // of the candidate's last non-empty picture.
            WriteSize(receiver, path, entry);
            entry["CandidateUrl"][j] =
                CEventPicReceiver::LinkIfSaved(saved, HandlerPictureUrl(view.port, path));
        }
        FillCandidate(candidate, time, entry);
    }
    // The face goes out as kind 2, as in face detection, and before the match, which is kind 3.
    receiver.FireRegisterResult({Foundation::WriteFastJson(face), 0, 0}, 2);
    receiver.FireRegisterResult({Foundation::WriteFastJson(match), 0, 0}, 3);
}

}  // namespace Avcore
