/*
 * Turns one event into several pictures, taking either the non-motor or the vehicle path, and
 * sends it with the URLs of those that were written. Both paths save a scene slice first and
 * remember its path in a member, because cut-outs are made from that saved file. CutOutEnabled
 * reads the switch for them from the event itself.
 */
#include "media/events/CTrafficJunctionEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CTrafficJunctionEvent::CTrafficJunctionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficJunctionEvent::~CTrafficJunctionEvent() = default;

IEvent* CTrafficJunctionEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    return new CTrafficJunctionEvent(context, folder, writer);
}

bool CTrafficJunctionEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    // Without picture bytes the steps are skipped, but the event is still sent.
    if (picture != nullptr && pictureLength > 0) {
        if (Kit::Present(kit_.Data(), "NonMotor")) {
            NonMotorSteps(picture, pictureLength);
        } else {
            VehicleSteps(picture, pictureLength);
        }
    }
    return kit_.Send();
}

bool CTrafficJunctionEvent::CutOutEnabled() const {
    const Json::Value& enabled = Kit::Member(kit_.Root(), "PluginCutOutEnable");
    // A missing switch, or one that is not a boolean, counts as off.
    return enabled.isBool() && enabled.asBool();
}

void CTrafficJunctionEvent::NonMotorSteps(const unsigned char* picture, int pictureLength) {
    const Json::Value& data = kit_.Data();
    // Handle calls this method only when "NonMotor" is present.
    const Json::Value& nonMotor = data["NonMotor"];
    const int objectID = static_cast<int>(Kit::UInt(Kit::Member(nonMotor, "ObjectID")));
    const std::string word = kit_.Label("ivs.NoMotorVehicle");
    // The scene's name carries the event data's own ObjectID; the names further down use the
    // non-motor vehicle's.
    const std::string scene =
        kit_.Path("%s-%s_%d_%u_%d_%s.jpg", word.c_str(), kit_.Label("com.Panorama").c_str(), kit_.Channel(), kit_.Tag(),
                  static_cast<int>(Kit::UInt(Kit::Member(data, "ObjectID"))), kit_.Stamp().c_str());
    if (kit_.WriteSlice(Kit::Member(nonMotor, "SceneImage"), picture, pictureLength, scene)) {
        nonMotorScenePath_ = scene;
        kit_.StoreUrl("urlNonMotorPano", scene);
    }
    const std::string vehicle = kit_.Path("%s-%s_%d_%u_%d_%s.jpg", word.c_str(), kit_.Label("ivs.CarBody").c_str(),
                                          kit_.Channel(), kit_.Tag(), objectID, kit_.Stamp().c_str());
    // The delivered slice comes first here. The crop is a fallback, tried when the slice was not
    // written, a scene path is known and cut-outs are on.
    if (kit_.WriteSlice(Kit::Member(nonMotor, "Image"), picture, pictureLength, vehicle)) {
        kit_.StoreUrl("urlNonMotor", vehicle);
    } else if (!nonMotorScenePath_.empty() && CutOutEnabled() &&
               kit_.ResolutionCrop(nonMotorScenePath_, Kit::Member(nonMotor, "BoundingBox"), vehicle)) {
        kit_.StoreUrl("urlNonMotor", vehicle);
    }
    const std::string faceWord = kit_.Label("ivs.Face");
    const std::string faceScene =
        kit_.Path("%s-%s-%s_%d_%u_%d_%s.jpg", word.c_str(), faceWord.c_str(), kit_.Label("com.Panorama").c_str(),
                  kit_.Channel(), kit_.Tag(), objectID, kit_.Stamp().c_str());
    // The rider's face depends on this picture: if it is not written, the riders are not looked at
    // and neither face URL is stored.
    if (!kit_.WriteSlice(Kit::Member(nonMotor, "FaceSceneImage"), picture, pictureLength, faceScene)) {
        return;
    }
    faceScenePath_ = faceScene;
    const Json::Value& riders = Kit::Member(nonMotor, "RiderList");
    // A null value has no elements, so the loop does nothing and the face scene's URL is still
    // stored. Other types are kept out because a JSON object would be walked member by member.
    if (riders.isNull() || riders.isArray()) {
        for (const Json::Value& rider : riders) {
            const Json::Value& valid = Kit::Member(rider, "FeatureValid");
            // A rider counts when FeatureValid is a true boolean and a HumanImage is present;
            // others are passed over.
            if (!valid.isBool() || !valid.asBool() || !Kit::Present(rider, "HumanImage")) {
                continue;
            }
            // A missing offset or length reads as 0; a slice of length 0 is not written.
            const Json::Value& image = rider["HumanImage"];
            Json::Value slice;
            slice["Offset"] = Kit::UInt(Kit::Member(image, "Offset"));
            slice["Length"] = Kit::UInt(Kit::Member(image, "Length"));
            const std::string path = kit_.Path("%s-%s_%d_%u_%d_%s.jpg", word.c_str(), faceWord.c_str(), kit_.Channel(),
                                               kit_.Tag(), objectID, kit_.Stamp().c_str());
            if (kit_.WriteSlice(slice, picture, pictureLength, path)) {
                kit_.StoreUrl("urlNonMotorRider", path);
            }
            // The first rider that counts ends the search, even if its slice was not written. The
            // file name holds no rider number, so a second one would get the same path.
            break;
        }
    }
    kit_.StoreUrl("urlNonMotorFacePano", faceScene);
}

void CTrafficJunctionEvent::VehicleSteps(const unsigned char* picture, int pictureLength) {
    const Json::Value& data = kit_.Data();
    const std::string motor = kit_.Label("ivs.MotorVehicle");
    auto path = [&](const char* word, const Json::Value& record) {
        return kit_.Path("%s-%s_%d_%u_%d_%d_%d_%u_%s.jpg", motor.c_str(), kit_.Label(word).c_str(), kit_.Channel(),
                         kit_.Tag(), static_cast<int>(Kit::UInt(Kit::Member(record, "ObjectID"))), kit_.CountInGroup(),
                         kit_.IndexInGroup(), kit_.PictureType(), kit_.Stamp().c_str());
    };
    const Json::Value& vehicle = Kit::Member(data, "Vehicle");
    // The name takes the vehicle's ObjectID, though the bytes come from the "SceneImage" of the
    // event data.
    const std::string scene = path("com.Panorama", vehicle);
    if (kit_.WriteSlice(Kit::Member(data, "SceneImage"), picture, pictureLength, scene)) {
        vehicleScenePath_ = scene;
        kit_.StoreUrl("urlCarPano", scene);
    }
    struct Step {
        const char* record;
        const char* word;
        const char* key;
    };
    // The car body and the plate go through the same steps; one failing does not stop the other.
    for (const Step& step : {Step{"Vehicle", "ivs.CarBody", "urlCar"}, Step{"Object", "itc.PlateNo", "urlCarPlate"}}) {
        const Json::Value& record = Kit::Member(data, step.record);
        const std::string target = path(step.word, record);
        const Json::Value& image = Kit::Member(record, "Image");
        // A length of 0 or none means that there is no slice to write, but the crop below may
        // still supply the picture.
        bool written = Kit::UInt(Kit::Member(image, "Length")) != 0 &&
                       kit_.WriteSlice(image, picture, pictureLength, target);
        // The device's own cut-out grid replaces the slice where it asks for cut-outs.
        if (CutOutEnabled() && Kit::Present(record, "BoundingBox") && !vehicleScenePath_.empty() &&
            kit_.ResolutionCrop(vehicleScenePath_, record["BoundingBox"], target)) {
            written = true;
        }
        if (written) {
            kit_.StoreUrl(step.key, target);
        }
    }
}

}  // namespace Avcore
