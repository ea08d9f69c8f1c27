#include "media/events/CManStandDetectionEvent.h"

#include <algorithm>

namespace Avcore {

namespace {

using Kit = EventParserKit;

constexpr Json::ArrayIndex kMaxPersons = 64;

}  // namespace

CManStandDetectionEvent::CManStandDetectionEvent(const ComponentContext* context, const char* folder,
                                                 const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CManStandDetectionEvent::~CManStandDetectionEvent() = default;

IEvent* CManStandDetectionEvent::Create(const ComponentContext* context, const char* folder,
                                        const PictureWriter* writer) {
    return new CManStandDetectionEvent(context, folder, writer);
}

bool CManStandDetectionEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    const int eventID = static_cast<int>(kit_.EventID());
    const std::string scene = kit_.Path("%s_%d_%u_%d_%s.jpg", kit_.Label("com.Panorama").c_str(),
                                        kit_.Channel(), kit_.Tag(), eventID, kit_.Stamp().c_str());
    const Kit::Scene saved = kit_.SaveScene(picture, pictureLength, scene);
    if (saved == Kit::Scene::Missing) {
        return false;
    }
    if (saved == Kit::Scene::Refused) {
        return kit_.Send();
    }
    const Json::Value& people = Kit::Member(kit_.Data(), "ManList");
    CxImage decoded;
    // The scene is decoded once for all its persons; one that cannot be decoded gives no cut-out.
    if (Kit::Present(kit_.Data(), "Class") && people.isArray() && !people.empty() &&
        kit_.DecodeScene(scene, decoded)) {
        // A device's list has no bound of its own: the converter's room of objects is walked.
        const Json::ArrayIndex walked = std::min<Json::ArrayIndex>(people.size(), kMaxPersons);
        for (Json::ArrayIndex i = 0; i < walked; ++i) {
            const Json::Value& box = Kit::Member(people[i], "BoundingBox");
            if (!box.isArray() || box.size() != 4) {
                continue;
            }
            const std::string cut =
                kit_.Path("%s-%s-%d-%d.jpg", kit_.Label("StereoBehavior").c_str(),
                          kit_.Label("ManStandDetection").c_str(), eventID, static_cast<int>(i));
            // The first cut that cannot be made ends the list.
            if (!kit_.GridCropFrom(decoded, box, cut)) {
                break;
            }
            kit_.StoreUrl("urlManList", cut, true);
        }
    }
    return kit_.Send();
}

}  // namespace Avcore
