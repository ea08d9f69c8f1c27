#pragma once
// The event parser of a parking detection: the whole scene and the vehicle cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CParkingDetectionEvent : public IEvent {
  public:
    CParkingDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CParkingDetectionEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
