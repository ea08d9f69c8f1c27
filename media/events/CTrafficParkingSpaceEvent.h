#pragma once
// The event parser of a parking-space event: the global scene, the parking picture and the plate as the device sent them.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficParkingSpaceEvent : public IEvent {
  public:
    CTrafficParkingSpaceEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficParkingSpaceEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
