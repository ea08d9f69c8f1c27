/*
 * Handles one parking event: it builds a code text, names and writes the scene and the vehicle as
 * slices of the one attached buffer, stores their links and sends the event. The kit holds the
 * parsed text, so Begin must succeed before the rest runs. A picture that cannot be written only
 * leaves its link out; the event is still sent.
 */
#include "media/events/CCityMotorParking.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CCityMotorParking::CCityMotorParking(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, false) {}

CCityMotorParking::~CCityMotorParking() = default;

// The caller owns the new parser; CEventPicReceiver keeps it in a unique_ptr.
IEvent* CCityMotorParking::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    return new CCityMotorParking(context, folder, writer);
}

bool CCityMotorParking::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    const Json::Value& data = kit_.Data();
    const Json::Value& code = Kit::Member(kit_.Root(), "Code");
    std::string codeText = code.isString() ? kit_.Label(code.asCString()) : "";
    // The status adds a translated word in brackets: nonzero gives "ivs.TrafficOverLeave", 0 gives
    // "ivs.TrafficVehicleInRoute". Without a status the code stands alone.
    if (Kit::Present(data, "Status")) {
        codeText += "(" + kit_.Label(Kit::UInt(data["Status"]) != 0 ? "ivs.TrafficOverLeave" : "ivs.TrafficVehicleInRoute") +
                    ")";
    }
    const Json::Value& name = Kit::Member(data, "Name");
    // The place is part of both file names, so an event without a Name is sent without pictures.
    if (Kit::Present(data, "Name")) {
        const std::string place = Kit::SafePiece(name.isString() ? name.asString() : "");
        const Json::Value& objects = Kit::Member(data, "Objects");
        // A missing or empty list gives the JSON null value, so the lines below need no case of
        // their own for it.
        const Json::Value& first = objects.isArray() && !objects.empty() ? objects[0] : Json::Value::nullSingleton();
        const std::string motor = kit_.Label("ivs.MotorVehicle");
        if (picture != nullptr && pictureLength > 0) {
            std::string scene = Kit::Format("%s-%s_%d_%s_%u_%s_%s_%d_%d_%u", motor.c_str(),
                                            kit_.Label("com.Panorama").c_str(), kit_.Channel(), place.c_str(),
                                            kit_.Tag(), kit_.Stamp().c_str(), codeText.c_str(), kit_.CountInGroup(),
                                            kit_.IndexInGroup(), kit_.PictureType());
            // The scene carries the object number at its end, and only when there is one; the
            // vehicle's name below has it in the middle in either case.
            scene += Kit::Present(first, "ObjectID") ? Kit::Format("_%u.jpg", Kit::UInt(first["ObjectID"])) : ".jpg";
            const std::string path = kit_.PathOf(Kit::SafePiece(scene));
            if (kit_.WriteSlice(Kit::Member(data, "SceneImage"), picture, pictureLength, path)) {
                kit_.StoreUrl("url", path);
            }
        }
        const std::string vehicle = kit_.PathOf(Kit::SafePiece(Kit::Format(
            "%s-%s_%d_%s_%u_%s_%s_%u_%d_%d_%u.jpg", motor.c_str(), kit_.Label("ivs.CarBody").c_str(), kit_.Channel(),
            place.c_str(), kit_.Tag(), kit_.Stamp().c_str(), codeText.c_str(), Kit::UInt(Kit::Member(first, "ObjectID")),
            kit_.CountInGroup(), kit_.IndexInGroup(), kit_.PictureType())));
        // The whole buffer is passed with the object's own Image reference, which selects the
        // slice.
        if (kit_.WriteSlice(Kit::Member(first, "Image"), picture, pictureLength, vehicle)) {
            kit_.StoreUrl("urlMotor", vehicle);
        }
    }
    return kit_.Send();
}

}  // namespace Avcore
