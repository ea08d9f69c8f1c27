/*
 * Writes the delivered picture whole and sends the event with its URL; an event text that Begin
 * turns down ends the call with false and nothing sent.
 */
#include "media/events/CTrafficAccidentEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CTrafficAccidentEvent::CTrafficAccidentEvent(const ComponentContext* context, const char* folder,
                                             const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficAccidentEvent::~CTrafficAccidentEvent() = default;

IEvent* CTrafficAccidentEvent::Create(const ComponentContext* context, const char* folder,
                                      const PictureWriter* writer) {
    return new CTrafficAccidentEvent(context, folder, writer);
}

bool CTrafficAccidentEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    scenePath_ = kit_.CodeScenePath();
    // A failed write just leaves "url" out. The event is sent either way, and Send's result is
    // returned.
    if (kit_.WriteWholeScene(picture, pictureLength, scenePath_)) {
        kit_.StoreUrl("url", scenePath_);
    }
    return kit_.Send();
}

}  // namespace Avcore
