/*
 * Parses one event, saves its whole scene, cuts the event's object out of that saved scene and
 * sends the event. The kit carries the parsed text and the stored links from step to step, so
 * Begin comes first and Send last.
 */
#include "media/events/BoxEventSteps.h"

namespace Avcore {

bool HandleBoxEvent(EventParserKit& kit, const char* eventText, const unsigned char* picture,
                    int pictureLength, const char* sceneLabel, const char* objectLabel,
                    const char* objectKey) {
    if (!kit.Begin(eventText)) {
        return false;
    }
    const Json::Value& object = EventParserKit::Member(kit.Data(), "Object");
    const int objectID = static_cast<int>(EventParserKit::UInt(EventParserKit::Member(object, "ObjectID")));
    // The two names differ only in this label, so objectLabel must not translate to the same word
    // as the scene's.
    auto path = [&](const char* label) {
        return kit.Path("%s-%s_%d_%u_%s_%d_%d_%d_%u.jpg", kit.Label(sceneLabel).c_str(),
                        kit.Label(label).c_str(), kit.Channel(), kit.Tag(), kit.Stamp().c_str(), objectID,
                        kit.CountInGroup(), kit.IndexInGroup(), kit.PictureType());
    };
    const std::string scene = path("com.Panorama");
    const EventParserKit::Scene saved = kit.SaveScene(picture, pictureLength, scene);
    if (saved == EventParserKit::Scene::Missing) {
        return false;
    }
    if (saved == EventParserKit::Scene::Refused) {
        return kit.Send();
    }
    const Json::Value& box = EventParserKit::Member(object, "BoundingBox");
    // Without an object type and a box of exactly four entries, the event goes with its scene
    // alone.
    if (EventParserKit::Present(object, "ObjectType") && box.isArray() && box.size() == 4) {
        const std::string cut = path(objectLabel);
        // The link is stored only after the crop succeeded.
        if (kit.GridCrop(scene, box, true, cut)) {
            kit.StoreUrl(objectKey, cut);
        }
    }
    return kit.Send();
}

}  // namespace Avcore
