/*
 * Saves up to three pictures that the device packed into one buffer, then sends the page event.
 * Each picture is found by the Offset and Length in its own JSON node, and its URL enters the
 * result only once its file is written. One missing picture therefore does not hold back the
 * others or the event.
 */
#include "media/events/CTrafficParkingSpaceEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

// False leaves out the image codec: the pictures are copied as byte ranges and not decoded or cut.
CTrafficParkingSpaceEvent::CTrafficParkingSpaceEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, false) {}

CTrafficParkingSpaceEvent::~CTrafficParkingSpaceEvent() = default;

IEvent* CTrafficParkingSpaceEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    return new CTrafficParkingSpaceEvent(context, folder, writer);
}

bool CTrafficParkingSpaceEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    const Json::Value& data = kit_.Data();
    // An event without a Name stores no pictures but is still sent.
    if (Kit::Present(data, "Name")) {
        const Json::Value& code = Kit::Member(kit_.Root(), "Code");
        const std::string codeText = code.isString() ? kit_.Label(code.asCString()) : "";
        const Json::Value& name = data["Name"];
        // Cleaned before c_str() is taken from it: a NUL inside the name becomes '_' and cannot
        // cut the file name short.
        const std::string place = Kit::SafePiece(name.isString() ? name.asString() : "");
        const Json::Value& vehicle = Kit::Member(data, "Vehicle");
        const uint32_t vehicleID = Kit::UInt(Kit::Member(vehicle, "ObjectID"));
        const std::string motor = kit_.Label("ivs.MotorVehicle");
        std::string scene = Kit::Format("%s-%s_%d_%s_%u_%s_%s_%d_%d_%u", motor.c_str(), kit_.Label("com.Panorama").c_str(),
                                        kit_.Channel(), place.c_str(), kit_.Tag(), kit_.Stamp().c_str(),
                                        codeText.c_str(), kit_.CountInGroup(), kit_.IndexInGroup(), kit_.PictureType());
        // The vehicle number is added only when the device gave one: ObjectID 7 ends the name in
        // "_7.jpg", no ObjectID in ".jpg".
        scene += Kit::Present(vehicle, "ObjectID") ? Kit::Format("_%u.jpg", vehicleID) : ".jpg";
        const std::string scenePath = kit_.PathOf(Kit::SafePiece(scene));
        if (kit_.WriteSlice(Kit::Member(data, "GlobalScene"), picture, pictureLength, scenePath)) {
            kit_.StoreUrl("url", scenePath);
        }
        // Unlike the scene's name, these names carry the vehicle number ahead of the group counts,
        // and 0 stands there when ObjectID is absent.
        auto path = [&](const char* word) {
            return kit_.PathOf(Kit::SafePiece(Kit::Format(
                "%s-%s_%d_%s_%u_%s_%s_%u_%d_%d_%u.jpg", motor.c_str(), kit_.Label(word).c_str(), kit_.Channel(),
                place.c_str(), kit_.Tag(), kit_.Stamp().c_str(), codeText.c_str(), vehicleID, kit_.CountInGroup(),
                kit_.IndexInGroup(), kit_.PictureType())));
        };
        const std::string parking = path("ivs.CarBody");
        if (kit_.WriteSlice(Kit::Member(data, "ParkingImage"), picture, pictureLength, parking)) {
            kit_.StoreUrl("urlMotor", parking);
        }
        const Json::Value& object = Kit::Member(data, "Object");
        const Json::Value& type = Kit::Member(object, "ObjectType");
        if (type.isString() && type.asString() == "Plate") {
            const std::string plate = path("itc.PlateNo");
            if (kit_.WriteSlice(Kit::Member(object, "Image"), picture, pictureLength, plate)) {
                kit_.StoreUrl("urlPlate", plate);
            }
        }
    }
    return kit_.Send();
}

}  // namespace Avcore
