/*
 * Passes a smoke event to HandleBoxEvent with the two words and the URL key that are its own, and
 * returns that call's result; the kit holds the context, folder and writer.
 */
#include "media/events/CSmokeDetectionEvent.h"

#include "media/events/BoxEventSteps.h"

namespace Avcore {

CSmokeDetectionEvent::CSmokeDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CSmokeDetectionEvent::~CSmokeDetectionEvent() = default;

IEvent* CSmokeDetectionEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    // Nothing here deletes the object, so whoever receives it has to.
    return new CSmokeDetectionEvent(context, folder, writer);
}

bool CSmokeDetectionEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    return HandleBoxEvent(kit_, eventText, picture, pictureLength, "com.SmokeDetection", "com.SmokingSensor", "urlSmoke");
}

}  // namespace Avcore
