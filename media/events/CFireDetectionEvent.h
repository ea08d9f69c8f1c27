#pragma once
// The event parser of a fire detection: the whole scene and the fire cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CFireDetectionEvent : public IEvent {
  public:
    CFireDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CFireDetectionEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
