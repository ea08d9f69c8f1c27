/*
 * Copies the scene and the person picture out of the event's one buffer into two files and sends
 * the page event. Both are byte ranges named by the JSON, so neither depends on the other, and a
 * range that is absent or does not fit only leaves its URL out. Only text that cannot be parsed
 * makes Handle return false.
 */
#include "media/events/CWorkStatDetectionEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CWorkStatDetectionEvent::CWorkStatDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CWorkStatDetectionEvent::~CWorkStatDetectionEvent() = default;

IEvent* CWorkStatDetectionEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    return new CWorkStatDetectionEvent(context, folder, writer);
}

bool CWorkStatDetectionEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    const Json::Value& data = kit_.Data();
    // A missing Object or ObjectID gives 0, which then stands in both file names.
    const int objectID = static_cast<int>(Kit::UInt(Kit::Member(Kit::Member(data, "Object"), "ObjectID")));
    const std::string scene = kit_.Path("%s-%s_%d_%u_%s_%d.jpg", kit_.Code().c_str(), kit_.Label("com.Panorama").c_str(),
                                        kit_.Channel(), kit_.Tag(), kit_.Stamp().c_str(), objectID);
    if (kit_.WriteSlice(Kit::Member(data, "SceneImage"), picture, pictureLength, scene)) {
        kit_.StoreUrl("url", scene);
    }
    // Only the translated label sets this name apart from the scene's.
    const std::string person = kit_.Path("%s-%s_%d_%u_%s_%d.jpg", kit_.Code().c_str(), kit_.Label("HumanTrait").c_str(),
                                         kit_.Channel(), kit_.Tag(), kit_.Stamp().c_str(), objectID);
    if (kit_.WriteSlice(Kit::Member(data, "HumanImage"), picture, pictureLength, person)) {
        kit_.StoreUrl("urlHuman", person);
    }
    return kit_.Send();
}

}  // namespace Avcore
