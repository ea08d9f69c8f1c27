#pragma once
// The event parser of a person with body and face attributes: the body and face scenes and pictures as the device sent them.
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"

namespace Avcore {

class CHumanTraitEvent : public IEvent {
  public:
    CHumanTraitEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer);
    ~CHumanTraitEvent() override;
    bool Handle(const char* eventText, const unsigned char* picture, int pictureLength) override;

    static IEvent* Create(const ComponentContext* context, const char* folder, const PictureWriter* writer);

  private:
    EventParserKit kit_;
};

}  // namespace Avcore
