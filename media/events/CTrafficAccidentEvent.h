#pragma once
// The event parser of a traffic accident: the whole scene.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficAccidentEvent : public IEvent {
  public:
    CTrafficAccidentEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficAccidentEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
    std::string scenePath_;
};

}  // namespace Avcore
