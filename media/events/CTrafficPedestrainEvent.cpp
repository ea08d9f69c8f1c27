/*
 * Saves the scene of a pedestrian event, cuts the passer-by out of it and sends the page event.
 * The scene path is kept in a member because the cut reads the saved file back by that path. A
 * missing picture stops the event, while a picture that could not be written still lets it go out
 * with an empty url.
 */
#include "media/events/CTrafficPedestrainEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CTrafficPedestrainEvent::CTrafficPedestrainEvent(const ComponentContext* context, const char* folder,
                                                 const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficPedestrainEvent::~CTrafficPedestrainEvent() = default;

IEvent* CTrafficPedestrainEvent::Create(const ComponentContext* context, const char* folder,
                                        const PictureWriter* writer) {
    return new CTrafficPedestrainEvent(context, folder, writer);
}

bool CTrafficPedestrainEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    scenePath_ = kit_.CodeScenePath();
    const Kit::Scene saved = kit_.SaveScene(picture, pictureLength, scenePath_);
    if (saved == Kit::Scene::Missing) {
        return false;
    }
    if (saved == Kit::Scene::Refused) {
        return kit_.Send();
    }
    const Json::Value& vehicle = Kit::Member(kit_.Data(), "Vehicle");
    const Json::Value& category = Kit::Member(vehicle, "Category");
    // Other categories keep just the scene; the category is compared exactly, including case.
    if (category.isString() && category.asString() == "Passerby" && Kit::Present(vehicle, "BoundingBox")) {
        const std::string cut =
            kit_.Path("%s-%d_%s_%d_%d_%d_%u.jpg", kit_.Code().c_str(), kit_.Channel(), kit_.Stamp().c_str(),
                      static_cast<int>(Kit::UInt(Kit::Member(vehicle, "ObjectID"))), kit_.CountInGroup(),
                      kit_.IndexInGroup(), kit_.PictureType());
        if (kit_.GridCrop(scenePath_, vehicle["BoundingBox"], true, cut)) {
            // Appended, so the page finds urlObject as an array even though one picture is stored
            // here.
            kit_.StoreUrl("urlObject", cut, true);
        }
    }
    return kit_.Send();
}

}  // namespace Avcore
