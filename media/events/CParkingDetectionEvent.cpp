/*
 * Adapts one event kind to the shared box-event steps: Handle passes its kit, the event text and
 * picture, and three fixed names to HandleBoxEvent and returns its answer.
 */
#include "media/events/CParkingDetectionEvent.h"

#include "media/events/BoxEventSteps.h"

namespace Avcore {

CParkingDetectionEvent::CParkingDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CParkingDetectionEvent::~CParkingDetectionEvent() = default;

IEvent* CParkingDetectionEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    // Nothing here keeps the pointer, so the caller owns the object.
    return new CParkingDetectionEvent(context, folder, writer);
}

bool CParkingDetectionEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    return HandleBoxEvent(kit_, eventText, picture, pictureLength, "com.ParkingDetection", "ivs.CarBody", "urlSmoke");
}

}  // namespace Avcore
