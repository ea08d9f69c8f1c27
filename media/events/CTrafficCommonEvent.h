#pragma once
// The event parser of the ordinary traffic violations: the scene and the vehicle, non-motor vehicle and plate cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CTrafficCommonEvent : public IEvent {
  public:
    CTrafficCommonEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CTrafficCommonEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
    std::string scenePath_;
};

}  // namespace Avcore
