#pragma once
// The traffic picture store of the analytics displays, as the event-picture receiver uses it: one
// store per JSON-coded event of a traffic product, deleted right after the event.
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/events/PictureWriter.h"

namespace Avcore {

class ITrafficPictureStore {
  public:
    virtual ~ITrafficPictureStore() = default;
    virtual void SetFilterType(int type) = 0;
    // (JSON text, picture, length): saves the event's pictures through the writer, sends its event.
    virtual bool OnRealPictureSubscribeInfo(const char* jsonText, const unsigned char* picture, int length) = 0;
};

// Creators take (component context, folder text, writer); the store registers under this name.
constexpr const char* kTrafficStoreName = "CTrafficSubscribeDataStore";
using TrafficStoreTable =
    CNamedFactory<ITrafficPictureStore, const ComponentContext*, const char*, const PictureWriter*>;
TrafficStoreTable& TrafficStoreFactory();

}  // namespace Avcore
