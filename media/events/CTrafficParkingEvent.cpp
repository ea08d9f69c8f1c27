/*
 * Turns a parking event and its picture into a saved scene file, a plate cut-out where one is
 * described, and a page event. Handle must let the kit parse the text first, because the channel,
 * stamp and result come from there; it then saves the scene, cuts the plate and sends. Unparsable
 * text or a missing picture ends it with false and nothing sent.
 */
#include "media/events/CTrafficParkingEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CTrafficParkingEvent::CTrafficParkingEvent(const ComponentContext* context, const char* folder,
                                           const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficParkingEvent::~CTrafficParkingEvent() = default;

IEvent* CTrafficParkingEvent::Create(const ComponentContext* context, const char* folder,
                                     const PictureWriter* writer) {
    return new CTrafficParkingEvent(context, folder, writer);
}

bool CTrafficParkingEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    const Json::Value& object = Kit::Member(kit_.Data(), "Object");
    const int objectID = static_cast<int>(Kit::UInt(Kit::Member(object, "ObjectID")));
    auto path = [&](const char* word) {
        return kit_.Path("%s-%s_%d_%u_%s_%d_%d_%d_%u.jpg", kit_.Label("ivs.MotorVehicle").c_str(),
                         kit_.Label(word).c_str(), kit_.Channel(), kit_.Tag(), kit_.Stamp().c_str(), objectID,
                         kit_.CountInGroup(), kit_.IndexInGroup(), kit_.PictureType());
    };
    const std::string scene = path("com.Panorama");
    const Kit::Scene saved = kit_.SaveScene(picture, pictureLength, scene);
    if (saved == Kit::Scene::Missing) {
        return false;
    }
    // The picture came but was not written: SaveScene has set an empty url, so the page still
    // hears of the event.
    if (saved == Kit::Scene::Refused) {
        return kit_.Send();
    }
    const Json::Value& type = Kit::Member(object, "ObjectType");
    const Json::Value& box = Kit::Member(object, "BoundingBox");
    if (type.isString() && type.asString() == "Plate" && box.isArray() && box.size() == 4) {
        const std::string plate = path("itc.PlateNo");
        // The cut is decoded from the scene file, so it has to follow a successful save.
        if (kit_.GridCrop(scene, box, true, plate)) {
            kit_.StoreUrl("urlPlate", plate);
        }
    }
    return kit_.Send();
}

}  // namespace Avcore
