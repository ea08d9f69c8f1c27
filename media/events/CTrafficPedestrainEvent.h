#pragma once
// The event parser of a pedestrian on the road: the scene and the passer-by cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficPedestrainEvent : public IEvent {
  public:
    CTrafficPedestrainEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficPedestrainEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
    std::string scenePath_;
};

}  // namespace Avcore
