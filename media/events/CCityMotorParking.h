#pragma once
// The event parser of a city parking event: the parking scene and its vehicle, named with the parking place.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CCityMotorParking : public IEvent {
  public:
    CCityMotorParking(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CCityMotorParking() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
