// The people handlers of the event-picture receiver: human traits (alarm type 533), classroom
// behaviour (618) and non-motor detection (574). They save their pictures into the reception folder;
// the first two send "HumanTrait" and "ClassroomBehavior".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <json/json.h>

#include "interfaces/types/SnapEventRecords.h"
#include "media/events/AttributeWords.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/EventPictureRules.h"
#include "media/events/HandlerPictureNames.h"

namespace Avcore {

namespace {

using Partsdeck::SnapClassroomRecord;
using Partsdeck::SnapHumanTraitRecord;
using Partsdeck::SnapNonMotorDetectionRecord;

// Reads a binary event record in place, cuts the delivered pictures out of the shared buffer by
// offset and length, and turns the record's codes into words for a JSON object. The handlers keep
// no state of their own: folder, port and words come from the receiver's View() and the number
// that separates messages from its Tag(). Pictures are written before the JSON is finished,
// because a link depends on how its save went. FillHumanBody and PlaceFeatures fill parts of the
// object, and Send wraps it with the channel as the last step. A handler that returns early sends
// nothing.
constexpr uint32_t kFeatureRoom = 32;
// Upper bound for reading compliantItems; the record's own count is clamped to it before the loop
// in OnHumanTrait.
constexpr int32_t kComplianceRoom = 16;

// Reads a fixed-size character field that may be filled to its last byte without a terminator:
// strnlen stops at room, so nothing behind the field is read. An 8-byte field holding AB and then
// zeros gives a text of 2 characters.
std::string FieldText(const char* field, size_t room) {
    return std::string(field, strnlen(field, room));
}

// Sorts a mixed list of feature codes into two members by range. Codes outside 1 to 14 are
// ignored, and a later code replaces an earlier one of the same member: the list 1, 3, 11 sets
// Glasses from 1 and leaves Emotion with the word for 11. A member with no matching code is not
// touched, so the caller must set its default first.
void PlaceFeatures(const int32_t* features, uint32_t count, Json::Value& object) {
    // The count comes from the record, so it is limited to the array's room before it bounds the
    // loop.
    count = std::min(count, kFeatureRoom);
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t value = features[k];
        if (value == 1 || value == 10 || value == 14) {
            object["Glasses"] = AttributeWord(AttributeGroup::FaceFeature, value);
        } else if ((value >= 2 && value <= 9) || (value >= 11 && value <= 13)) {
            object["Emotion"] = AttributeWord(AttributeGroup::FaceFeature, value);
        }
    }
}

// Does nothing while the receiver's port is 0. The callers have written their pictures by then, so
// files can exist for an event that was not sent.
void Send(CEventPicReceiver& receiver, const char* name, int channel, const Json::Value& info) {
    if (receiver.CurrentPort() == 0) {
        return;
    }
    Json::Value params;
    params["channel"] = channel;
    params["info"] = info;
    receiver.SendEventPageEvent(name, params);
}

// Fills the clothing and belongings part of HumanBody. The seven basic members are set to Unknown
// first, so they are present even when the record describes no body; the other members, such as
// HasHat or Vest, appear only past the detectObject check.
void FillHumanBody(const SnapHumanTraitRecord& event, Json::Value& body) {
    for (const char* key :
         {"CoatType", "CoatColor", "TrousersColor", "TrousersType", "HatStatus", "BagStatus", "Sex"}) {
        body[key] = "Unknown";
    }
    // Only the values 1 and 2 carry body attributes. For others the remaining record fields are
    // not read and the defaults stand.
    if (event.detectObject != 1 && event.detectObject != 2) {
        return;
    }
    body["CoatColor"] = ColorText(event.coatColour);
    body["CoatType"] = event.coatType == 1   ? "ivs.LongSleeve"
                       : event.coatType == 2 ? "ivs.ShortSleeve"
                                             : "Unknown";
    body["CoatTypeData"] = 0;
    body["TrousersColor"] = ColorText(event.trousersColour);
    body["TrousersType"] = event.trousersType == 1   ? "ivs.Trousers"
                           : event.trousersType == 2 ? "ivs.Shorts"
                           : event.trousersType == 3 ? "ivs.Dress"
                                                     : "Unknown";
    // The value 2 means the precise kind is held in a second field: hasHat 2 with cap 3 looks up 3
    // among the hat kinds, while hasHat 1 looks up 1 in the plain hat group. The bag below follows
    // the same scheme.
    body["HatStatus"] = event.hasHat == 2 ? AttributeWord(AttributeGroup::HatKind, event.cap)
                                          : AttributeWord(AttributeGroup::Hat, event.hasHat);
    body["HasHat"] = event.hasHat;
    body["BagStatus"] = event.hasBag == 2 ? AttributeWord(AttributeGroup::BagKind, event.bag)
                                          : AttributeWord(AttributeGroup::Bag, event.hasBag);
    body["HasBag"] = event.hasBag;
    body["Sex"] = AttributeWord(AttributeGroup::Sex, event.sex);
    body["UmbrellaStatus"] = AttributeWord(AttributeGroup::Umbrella, event.hasUmbrella);
    body["Vest"] = AttributeWord(AttributeGroup::Vest, event.hasVest);
    body["BackBag"] = event.backBag;
    body["CarrierBag"] = event.carrierBag;
    body["PickOrNot"] = event.pickOrNot;
    // These members are constants, not taken from the record; readers of the event find the keys
    // present with 0.
    for (const char* key : {"HairStyle", "Age", "AgeSeg", "Trunk"}) {
        body[key] = 0;
    }
}

}  // namespace

// Filters by compliance, saves up to four slices, then describes body and face and sends. The
// record is used in place through the cast, so the caller must pass a complete
// SnapHumanTraitRecord that stays alive during the call.
void CEventPicReceiver::OnHumanTrait(CEventPicReceiver& receiver, const unsigned char* record,
                                     const unsigned char* picture, int length) {
    const auto& event = *reinterpret_cast<const SnapHumanTraitRecord*>(record);
    // A non-zero alarmCompliance must be exactly one above compliantMode. Mode 0 lets 1 through
    // and drops 2; mode 1 lets 2 through. An alarmCompliance of 0 is not filtered. The test stands
    // before the first save, so a dropped event leaves no files.
    if (event.alarmCompliance != 0 && event.alarmCompliance != event.compliantMode + 1) {
        return;
    }
    const HandlerNames names{receiver.View(), receiver.Tag(), event.channel, event.time};
    const uint32_t number = event.humanObjectID;
    // Face files share the body's number so that both can be matched, and use the face's own
    // number only when there is no body: 7 and 9 give 7 for both, 0 and 9 give 0 for the body
    // files and 9 for the face files.
    const uint32_t faceNumber = number != 0 ? number : event.faceObjectID;
    Json::Value info(Json::objectValue);
    info["HumanMode"]["DetectMode"] = event.detectMode;
    info["Time"] = names.TimeText();
    // The two panorama pictures are written without a link in the event. A length of 0 means the
    // record delivers no such picture.
    if (event.sceneLength != 0) {
        receiver.SaveSlice(names.ThreeWordPath(kWordPeople, kWordHumanTrait, kWordPanorama, number), picture,
                           length, event.sceneOffset, event.sceneLength);
    }
    if (event.faceSceneLength != 0) {
        receiver.SaveSlice(names.ThreeWordPath(kWordPeople, kWordFace, kWordPanorama, faceNumber), picture,
                           length, event.faceSceneOffset, event.faceSceneLength);
    }
    // The reference stays valid while more members are added to info, because JsonCpp keeps object
    // members in a std::map, whose nodes do not move.
    Json::Value& body = info["HumanBody"];
    if (event.humanImageLength != 0) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(names.TwoWordPath(kWordPeople, kWordHumanTrait, number), picture, length,
                               event.humanImageOffset, event.humanImageLength);
        info["BGPicUrl"] = "";
        // The link is built from the same words and number as the path above; change both
        // together, or the page asks for a file that was not written under that name.
        body["url"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(kWordPeople, kWordHumanTrait, number));
    }
    FillHumanBody(event, body);
    Json::Value& face = info["HumanFace"];
    if (event.faceImageLength != 0) {
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(names.TwoWordPath(kWordPeople, kWordFace, faceNumber), picture, length,
                               event.faceImageOffset, event.faceImageLength);
        face["url"] =
            CEventPicReceiver::LinkIfSaved(saved, names.TwoWordUrl(kWordPeople, kWordFace, faceNumber));
    }
    face["Sex"] = AttributeWord(AttributeGroup::Sex, event.faceSex);
    // Age is a text here: 34 becomes "34", and zero or a negative value becomes Unknown.
    face["Age"] = event.faceAge > 0 ? std::to_string(event.faceAge) : "Unknown";
    face["AgeSeg"] = 0;
    face["Glasses"] = "Unknown";
    // Must precede PlaceFeatures, which writes Emotion only when it meets a matching code; set
    // afterwards, the default would wipe the result.
    face["Emotion"] = "Unknown";
    PlaceFeatures(event.features, event.featureCount, face);
    face["Mask"] = AttributeWord(AttributeGroup::Mask, event.mask);
    face["Eye"] = AttributeWord(AttributeGroup::Eye, event.eye);
    face["ArgFS"] = AttributeWord(AttributeGroup::Race, event.complexion);
    face["Mouth"] = AttributeWord(AttributeGroup::Mouth, event.mouth);
    face["Beard"] = AttributeWord(AttributeGroup::Beard, event.beard);
    face["Attractive"] = event.attractive;
    face["Glasses"] = AttributeWord(AttributeGroup::GlassesType, event.glass);
    // The three compliance members exist only for compliance alarms, so their absence tells the
    // reader that it is an ordinary event.
    if (event.alarmCompliance != 0) {
        info["AlarmCompliance"] = event.alarmCompliance;
        info["CompliantMode"] = event.compliantMode;
        Json::Value& details = info["CompliantDetails"] = Json::Value(Json::arrayValue);
        // The count is clamped to the array's room at both ends: 20 reads 16 items, and -1 reads
        // none and leaves an empty array.
        for (int32_t k = 0; k < std::clamp(event.compliantCount, 0, kComplianceRoom); ++k) {
            details.append(AttributeWord(AttributeGroup::Compliance, event.compliantItems[k]));
        }
    }
    Send(receiver, "HumanTrait", event.channel, info);
}

// Saves the scene, cuts the region of the event out of the saved file and links to that cut.
// Whether the event is sent depends on the cut, see the return below; without a scene it is sent
// with no url member.
void CEventPicReceiver::OnClassroomBehavior(CEventPicReceiver& receiver, const unsigned char* record,
                                            const unsigned char* picture, int length) {
    const auto& event = *reinterpret_cast<const SnapClassroomRecord*>(record);
    const HandlerNames names{receiver.View(), receiver.Tag(), event.channel, event.time};
    const uint32_t number = event.objectID;
    Json::Value info(Json::objectValue);
    info["Time"] = names.TimeText();
    info["SerialUUID"] = FieldText(event.serialUUID, sizeof(event.serialUUID));
    Json::Value& face = info["HumanFace"];
    if (event.sceneLength != 0) {
        const std::string scene = names.TwoWordPath(kWordClassroomBehavior, kWordPanorama, number);
        const CEventPicReceiver::SliceSaved saved =
            receiver.SaveSlice(scene, picture, length, event.sceneOffset, event.sceneLength);
        // The face box is cut with the scene's own size; a box that cuts nothing still writes the file.
        // A scene the disk did not take leaves the event without the cut's link.
        const bool cut =
            saved == CEventPicReceiver::SliceSaved::kSaved &&
            receiver.CutFromScene(scene, event.boundingBox, 0, 0,
                                  names.TwoWordPath(kWordClassroomBehavior, kWordAction, number), false);
        // Three outcomes meet here. A scene that was not saved skips the cut through the
        // short-circuit and goes on with an empty url; a saved scene with a good cut goes on with
        // the link; a saved scene whose cut failed ends the event, with the scene file left on
        // disk and nothing sent.
        if (saved == CEventPicReceiver::SliceSaved::kSaved && !cut) {
            return;
        }
        const CEventPicReceiver::MessageView& view = receiver.View();
        const auto& t = event.time;
        char url[512];
        // The url must name the file just written by TwoWordPath, but uses the words' urlText
        // instead of their plain text. Channel 2, tag 5, number 17 at 09:05:01 on 7 March 2024 end
        // in _2_5_17_20240307090501.jpg. The loopback host means the link works only on this
        // machine.
        std::snprintf(url, sizeof(url), "http://127.0.0.1:%u/%s-%s_%d_%u_%u_%d%02d%02d%02d%02d%02d.jpg",
                      view.port, view.words[kWordClassroomBehavior].urlText.c_str(),
                      view.words[kWordAction].urlText.c_str(), event.channel, receiver.Tag(), number, t.year,
                      t.month, t.day, t.hour, t.minute, t.second);
        face["url"] = cut ? std::string(url) : std::string();
    }
    // A delivered face picture is written under a name built here and is not linked: face url
    // refers to the cut from the scene.
    if (event.faceImageLength != 0) {
        const CEventPicReceiver::MessageView& view = receiver.View();
        const auto& t = event.time;
        char name[512];
        std::snprintf(name, sizeof(name), "%s-%s_%d_%u_%u%d%02d%02d%02d%02d.jpg",
                      view.words[kWordClassroomBehavior].text.c_str(), view.words[kWordFace].text.c_str(),
                      event.channel, receiver.Tag(), number, t.year, t.month, t.day, t.hour, t.minute);
        receiver.SaveSlice(JoinPath(view.folder, name), picture, length, event.faceImageOffset,
                           event.faceImageLength);
    }
    info["ClassroomAction"] = AttributeWord(AttributeGroup::ClassroomAction, event.action);
    face["Sex"] = AttributeWord(AttributeGroup::Sex, event.sex);
    // Age is passed as a number, unlike the text OnHumanTrait writes, so a reader of both events
    // must accept either type.
    face["Age"] = event.age;
    face["AgeSeg"] = 0;
    face["Complexion"] = AttributeWord(AttributeGroup::Complexion, event.complexion);
    face["Eye"] = AttributeWord(AttributeGroup::Eye, event.eye);
    face["Mouth"] = AttributeWord(AttributeGroup::Mouth, event.mouth);
    face["Mask"] = AttributeWord(AttributeGroup::Mask, event.mask);
    face["Beard"] = AttributeWord(AttributeGroup::Beard, event.beard);
    // Glasses and complexion use other attribute groups than in OnHumanTrait (GlassesKind and
    // Complexion there are GlassesType and Race). Keep each record with its own groups when moving
    // lines between handlers.
    face["Glasses"] = AttributeWord(AttributeGroup::GlassesKind, event.glass);
    face["Emotion"] = AttributeWord(AttributeGroup::Expression, event.emotion);
    Send(receiver, "ClassroomBehavior", event.channel, info);
}

// Splits one buffer into two files with a common stem. Only the scene's place is in the record;
// the second picture's place is computed from it.
void CEventPicReceiver::OnNonMotorDetect(CEventPicReceiver& receiver, const unsigned char* record,
                                         const unsigned char* picture, int length) {
    const auto& event = *reinterpret_cast<const SnapNonMotorDetectionRecord*>(record);
    const CEventPicReceiver::MessageView& view = receiver.View();
    // The scene picture, and behind it the rider's picture, which takes the rest of the buffer.
    const int64_t sceneOffset = event.imageOffset;
    const int64_t sceneLength = event.imageLength;
    // Must come before the arithmetic below, which takes the scene's end as the start of the
    // second picture and would give a meaningless length for a scene outside the buffer.
    if (!SliceInside(sceneOffset, sceneLength, length)) {
        return;
    }
    const int64_t riderOffset = sceneOffset + sceneLength;
    // With length 5000, scene offset 1000 and scene length 3000, the second picture starts at 4000
    // and has 1000 bytes. The 64-bit values keep the sum of offset and length from wrapping.
    const int64_t riderLength = length - riderOffset;
    const auto& t = event.time;
    char stem[256];
    // The size in the stem is that of both pictures together. Channel 1 at 10:20:30, event 42,
    // 4000 bytes and tag 8 give NMD_1_10203042_4000_8; the scene adds _bg to it and the second
    // picture nothing.
    std::snprintf(stem, sizeof(stem), "NMD_%d_%d%d%d%d_%d_%u", event.channel, t.hour, t.minute, t.second,
                  event.eventID, static_cast<int>(sceneLength + riderLength), receiver.Tag());
    receiver.SaveSlice(JoinPath(view.folder, std::string(stem) + "_bg.jpg"), picture, length, sceneOffset,
                       sceneLength);
    // No page event is named for this event: its pictures are only written.
    receiver.SaveSlice(JoinPath(view.folder, std::string(stem) + ".jpg"), picture, length, riderOffset,
                       riderLength);
}

}  // namespace Avcore
