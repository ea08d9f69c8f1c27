#pragma once
// The event parser of a parking violation: the scene and the plate cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficParkingEvent : public IEvent {
  public:
    CTrafficParkingEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficParkingEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
