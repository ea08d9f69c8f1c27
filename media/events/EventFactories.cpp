#include "media/events/IEvent.h"
#include "media/events/ITrafficPictureStore.h"

namespace Avcore {

EventFactoryTable& CEventFactory() {
    static EventFactoryTable table;
    return table;
}

TrafficStoreTable& TrafficStoreFactory() {
    static TrafficStoreTable table;
    return table;
}

}  // namespace Avcore
