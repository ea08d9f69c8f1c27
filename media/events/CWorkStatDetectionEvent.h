#pragma once
// The event parser of a work-state detection: the scene and the person as the device sent them.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CWorkStatDetectionEvent : public IEvent {
  public:
    CWorkStatDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CWorkStatDetectionEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
