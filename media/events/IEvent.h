#pragma once
// A parser of one device event that arrives as JSON text, chosen by the event's "Code". One parser
// handles one event and is deleted by its caller.
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/events/PictureWriter.h"

namespace Avcore {

class IEvent {
  public:
    virtual ~IEvent() = default;
    // (JSON text, picture bytes, their length): writes the event's pictures and sends its page event;
    // whether the parser's own rule handled it.
    virtual bool Handle(const char* jsonText, const unsigned char* picture, int pictureLength) = 0;
};

// Creators take (component context, picture folder, writer).
using EventFactoryTable = CNamedFactory<IEvent, const ComponentContext*, const char*, const PictureWriter*>;

// The parsers by event code; filled while the component loads.
EventFactoryTable& CEventFactory();

}  // namespace Avcore
