#include "media/events/CTrafficAccidentEvent.h"

namespace Avcore {

namespace {

using Kit = EventParserKit;

}  // namespace

CTrafficAccidentEvent::CTrafficAccidentEvent(const ComponentContext* context, const char* folder, const PictureWriter* writer)
    : kit_(context, folder, writer, true) {}

CTrafficAccidentEvent::~CTrafficAccidentEvent() = default;

IEvent* CTrafficAccidentEvent::Create(const ComponentContext* context, const char* folder, const PictureWriter* writer) {
    return new CTrafficAccidentEvent(context, folder, writer);
}

bool CTrafficAccidentEvent::Handle(const char* eventText, const unsigned char* picture, int pictureLength) {
    if (!kit_.Begin(eventText)) {
        return false;
    }
    scenePath_ = kit_.Path("%s-%s_%d_%u_%s_%d_%d_%d_%u.jpg", kit_.Code().c_str(), kit_.Label("com.Panorama").c_str(),
                           kit_.Channel(), kit_.Tag(), kit_.Stamp().c_str(), static_cast<int>(kit_.EventID()),
                           kit_.CountInGroup(), kit_.IndexInGroup(), kit_.PictureType());
    if (kit_.WriteWholeScene(picture, pictureLength, scenePath_)) {
        kit_.StoreUrl("url", scenePath_);
    }
    return kit_.Send();
}

}  // namespace Avcore
