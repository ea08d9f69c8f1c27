#pragma once
// The event parser of an animal on the road: the whole scene and the animal cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficAnimalDetectionEvent : public IEvent {
  public:
    CTrafficAnimalDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficAnimalDetectionEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
