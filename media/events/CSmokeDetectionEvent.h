#pragma once
// The event parser of a smoke detection: the whole scene and the smoke cut out of it.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CSmokeDetectionEvent : public IEvent {
  public:
    CSmokeDetectionEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CSmokeDetectionEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
