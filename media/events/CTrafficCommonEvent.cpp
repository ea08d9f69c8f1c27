/*
 * Saves the scene picture first and then cuts up to three records out of that saved file, storing
 * a URL for each cut that works. The event is sent last, when the URLs are in place.
 */
#include "media/events/CTrafficCommonEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CTrafficCommonEvent::CTrafficCommonEvent(const ComponentContext* context, const char* folder,
                                         const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficCommonEvent::~CTrafficCommonEvent() = default;

IEvent* CTrafficCommonEvent::Create(const ComponentContext* context, const char* folder,
                                    const PictureWriter* writer) {
    return new CTrafficCommonEvent(context, folder, writer);
}

bool CTrafficCommonEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    const Json::Value& code = Kit::Member(kit_.Root(), "Code");
    // A code that is missing or not a string leaves the label empty, and the names then begin with
    // the hyphen.
    const std::string label = code.isString() ? kit_.Label(code.asCString()) : "";
    auto path = [&](const std::string& first, const char* word, int number) {
        // Label A, word B, channel 0, tag 12, number 7, count 2, index 1, type 3 and stamp S give
        // "A-B_0_12_7_2_1_3_S.jpg". The number is the event ID for the scene and the record's
        // ObjectID for a cut.
        return kit_.Path("%s-%s_%d_%u_%d_%d_%d_%u_%s.jpg", first.c_str(), kit_.Label(word).c_str(),
                         kit_.Channel(), kit_.Tag(), number, kit_.CountInGroup(), kit_.IndexInGroup(),
                         kit_.PictureType(), kit_.Stamp().c_str());
    };
    scenePath_ = path(label, "com.Panorama", static_cast<int>(kit_.EventID()));
    const Kit::Scene saved = kit_.SaveScene(picture, pictureLength, scenePath_);
    // Missing ends the call without sending; Refused still sends the event, but without cuts.
    if (saved == Kit::Scene::Missing) {
        return false;
    }
    if (saved == Kit::Scene::Refused) {
        return kit_.Send();
    }
    struct Cut {
        const char* record;
        std::string first;
        const char* word;
        const char* key;
    };
    // The plate's cut goes to "urlNonMotor" too, after the non-motor vehicle's.
    const Cut cuts[] = {{"Vehicle", label, "ivs.MotorVehicle", "urlVehicle"},
                        {"NonMotor", label, "ivs.NoMotorVehicle", "urlNonMotor"},
                        {"Object", kit_.Code(), "itc.PlateNo", "urlNonMotor"}};
    for (const Cut& cut : cuts) {
        const Json::Value& record = Kit::Member(kit_.Data(), cut.record);
        // A record without a box is passed over, and a failed crop only leaves its URL out, so the
        // other cuts still get their turn.
        if (!Kit::Present(record, "BoundingBox")) {
            continue;
        }
        const std::string target =
            path(cut.first, cut.word, static_cast<int>(Kit::UInt(Kit::Member(record, "ObjectID"))));
        if (kit_.GridCrop(scenePath_, record["BoundingBox"], true, target)) {
            kit_.StoreUrl(cut.key, target);
        }
    }
    return kit_.Send();
}

}  // namespace Avcore
