#pragma once
// The event parser of a road block, construction, thrown object or fog: the scene and the object cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficRoadBlockEvent : public IEvent {
  public:
    CTrafficRoadBlockEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficRoadBlockEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
    std::string scenePath_;
};

}  // namespace Avcore
