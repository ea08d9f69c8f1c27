/*
 * Passes an animal event to HandleBoxEvent, which gets the kit, the event text, the picture and
 * the three strings that belong to this event, and returns its result.
 */
#include "media/events/CTrafficAnimalDetectionEvent.h"

#include "media/events/BoxEventSteps.h"

namespace Avcore {

CTrafficAnimalDetectionEvent::CTrafficAnimalDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficAnimalDetectionEvent::~CTrafficAnimalDetectionEvent() = default;

IEvent* CTrafficAnimalDetectionEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    // Ownership passes to the caller, as nothing here keeps the pointer.
    return new CTrafficAnimalDetectionEvent(context, folder, writer);
}

bool CTrafficAnimalDetectionEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    return HandleBoxEvent(kit_, eventText, picture, pictureLength, "ivs.AnimalDetect", "com.Animal", "urlAnimal");
}

}  // namespace Avcore
