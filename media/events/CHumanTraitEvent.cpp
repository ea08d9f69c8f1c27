/*
 * Turns one device event about a person into up to four saved pictures and a message sent through
 * the parser kit. Handle lets the kit parse the text first, since the data, labels, channel, tag
 * and time stamp are all read from the kit afterwards. It then picks the object IDs, builds the
 * file names, writes each slice of the picture buffer and finally sends.
 */
#include "media/events/CHumanTraitEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CHumanTraitEvent::CHumanTraitEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, false) {}

CHumanTraitEvent::~CHumanTraitEvent() = default;

// Allocates with new and hands over a bare pointer, so the caller must delete it.
IEvent* CHumanTraitEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    return new CHumanTraitEvent(context, folder, writer);
}

bool CHumanTraitEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    const Json::Value& data = kit_.Data();
    const Json::Value& human = Kit::Member(data, "HumanAttributes");
    const Json::Value& face = Kit::Member(data, "FaceAttributes");
    // The body's own ID wins even when it is 0; the event's top-level ID counts only if the body
    // has none, and 0 remains if both lack it.
    int bodyID = 0;
    if (Kit::Present(human, "ObjectID")) {
        bodyID = static_cast<int>(Kit::UInt(human["ObjectID"]));
    } else if (Kit::Present(data, "ObjectID")) {
        bodyID = static_cast<int>(Kit::UInt(data["ObjectID"]));
    }
    // Here a body ID of 0 does not count: body 12 and face 7 give 12 for both names, while body 0
    // and face 7 give body 0, face 7.
    int faceID = 0;
    if (Kit::Present(human, "ObjectID") && Kit::UInt(human["ObjectID"]) != 0) {
        faceID = static_cast<int>(Kit::UInt(human["ObjectID"]));
    } else if (Kit::Present(face, "ObjectID")) {
        faceID = static_cast<int>(Kit::UInt(face["ObjectID"]));
    }
    const std::string people = kit_.Label("com.People");
    const std::string trait = kit_.Label("HumanTrait");
    const std::string faceWord = kit_.Label("ivs.Face");
    const std::string panorama = kit_.Label("com.Panorama");
    const std::string stamp = kit_.Stamp();
    struct Step {
        const char* slice;
        std::string path;
        const char* key;
    };
    // All four paths are built before any slice is looked at. With channel 3, tag 5 and body 12,
    // the body picture's name ends in "_3_5_12_<stamp>.jpg"; the face scene's name carries no
    // object ID.
    const Step steps[] = {
        {"SceneImage",
         kit_.Path("%s-%s-%s_%d_%u_%d_%s.jpg", people.c_str(), trait.c_str(), panorama.c_str(), kit_.Channel(),
                   kit_.Tag(), bodyID, stamp.c_str()),
         "urlHumanBodyPano"},
        {"FaceSceneImage",
         kit_.Path("%s-%s-%s_%d_%u_%s.jpg", people.c_str(), faceWord.c_str(), panorama.c_str(), kit_.Channel(),
                   kit_.Tag(), stamp.c_str()),
         "urlHumanFacePano"},
        {"HumanImage",
         kit_.Path("%s-%s_%d_%u_%d_%s.jpg", people.c_str(), trait.c_str(), kit_.Channel(), kit_.Tag(), bodyID,
                   stamp.c_str()),
         "urlHumanBody"},
        {"FaceImage",
         kit_.Path("%s-%s_%d_%u_%d_%s.jpg", people.c_str(), faceWord.c_str(), kit_.Channel(), kit_.Tag(), faceID,
                   stamp.c_str()),
         "urlHumanFace"},
    };
    // A URL is stored only after its slice was written, so a picture that failed adds no path
    // here.
    for (const Step& step : steps) {
        if (kit_.WriteSlice(Kit::Member(data, step.slice), picture, pictureLength, step.path)) {
            kit_.StoreUrl(step.key, step.path);
        }
    }
    // Reached even when no slice was written; the result reports the sending, not the pictures.
    return kit_.Send();
}

}  // namespace Avcore
