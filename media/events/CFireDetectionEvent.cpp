/*
 * Hands a fire event to the shared box-event steps with the names that belong to a fire: two event
 * words and the link field. The kit made by the constructor supplies the context, folder and
 * picture writer to every call.
 */
#include "media/events/CFireDetectionEvent.h"

#include "media/events/BoxEventSteps.h"

namespace Avcore {

CFireDetectionEvent::CFireDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CFireDetectionEvent::~CFireDetectionEvent() = default;

IEvent* CFireDetectionEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    return new CFireDetectionEvent(context, folder, writer);
}

bool CFireDetectionEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    return HandleBoxEvent(kit_, eventText, picture, pictureLength, "ivs.FireDetection", "ivs.Fire", "urlFire");
}

}  // namespace Avcore
