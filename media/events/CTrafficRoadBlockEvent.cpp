/*
 * Saves the scene of a road event, cuts the reported object out of it and sends the page event.
 * The order is fixed: the kit parses the text, the scene is written, and the cut then reads that
 * file back. A failed cut only leaves urlObject out of the result.
 */
#include "media/events/CTrafficRoadBlockEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CTrafficRoadBlockEvent::CTrafficRoadBlockEvent(const ComponentContext* context, const char* folder,
                                               const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficRoadBlockEvent::~CTrafficRoadBlockEvent() = default;

IEvent* CTrafficRoadBlockEvent::Create(const ComponentContext* context, const char* folder,
                                       const PictureWriter* writer) {
    return new CTrafficRoadBlockEvent(context, folder, writer);
}

bool CTrafficRoadBlockEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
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
    const Json::Value& object = Kit::Member(kit_.Data(), "Object");
    // Presence is enough of a test: a box that is no array reads as four zeros, which the
    // zero-size test in GridCrop turns away.
    if (Kit::Present(object, "BoundingBox")) {
        const std::string cut = kit_.Path("%s-%d_%s_%d_%d_%d_%u.jpg", kit_.Code().c_str(), kit_.Channel(),
                                          kit_.Stamp().c_str(), static_cast<int>(kit_.EventID()),
                                          kit_.CountInGroup(), kit_.IndexInGroup(), kit_.PictureType());
        if (kit_.GridCrop(scenePath_, object["BoundingBox"], true, cut)) {
            // Stored as a plain string, not as an array.
            kit_.StoreUrl("urlObject", cut);
        }
    }
    return kit_.Send();
}

}  // namespace Avcore
