#pragma once
// The event parser of people standing still: the whole scene and one cut-out per listed person.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CManStandDetectionEvent : public IEvent {
  public:
    CManStandDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CManStandDetectionEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
