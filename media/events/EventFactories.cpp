/*
 * Maps the event codes a device sends to the functions that create their parsers. One fixed table
 * lists the pairs, and the first call of CEventFactory registers them before the table is handed
 * out, so a caller does not see it half filled. The picture-store table is made the same way on
 * first use, but nothing is put into it here.
 */
#include "media/events/CCityMotorParking.h"
#include "media/events/CFireDetectionEvent.h"
#include "media/events/CHumanTraitEvent.h"
#include "media/events/CManStandDetectionEvent.h"
#include "media/events/CParkingDetectionEvent.h"
#include "media/events/CSmokeDetectionEvent.h"
#include "media/events/CTrafficAccidentEvent.h"
#include "media/events/CTrafficAnimalDetectionEvent.h"
#include "media/events/CTrafficCommonEvent.h"
#include "media/events/CTrafficJunctionEvent.h"
#include "media/events/CTrafficParkingEvent.h"
#include "media/events/CTrafficParkingSpaceEvent.h"
#include "media/events/CTrafficPedestrainEvent.h"
#include "media/events/CTrafficRoadBlockEvent.h"
#include "media/events/CWorkStatDetectionEvent.h"
#include "media/events/IEvent.h"
#include "media/events/ITrafficPictureStore.h"

#include <iterator>

namespace Avcore {

namespace {

// One code and the function that makes its parser. Several codes may share a creator:
// TrafficParking and TrafficParkingB both give a CTrafficParkingEvent, which can tell them apart
// only by the event's text.
struct CodeEntry {
    const char* code;
    EventFactoryTable::Creator creator;
};

// The codes in registration order with the parser each selects.
const CodeEntry kCodes[] = {
    {"CityMotorParking", &CCityMotorParking::Create},
    {"FireDetection", &CFireDetectionEvent::Create},
    {"HumanTrait", &CHumanTraitEvent::Create},
    {"WorkClothesDetection", &CHumanTraitEvent::Create},
    {"SmartKitchenClothesDetection", &CHumanTraitEvent::Create},
    {"ManStandDetection", &CManStandDetectionEvent::Create},
    {"ParkingDetection", &CParkingDetectionEvent::Create},
    {"SmokeDetection", &CSmokeDetectionEvent::Create},
    {"TrafficAccident", &CTrafficAccidentEvent::Create},
    {"AnimalDetection", &CTrafficAnimalDetectionEvent::Create},
    {"TrafficU-Turn", &CTrafficCommonEvent::Create},
    {"TrafficBacking", &CTrafficCommonEvent::Create},
    {"TrafficPedestrainPriority", &CTrafficCommonEvent::Create},
    {"TrafficWrongRoute", &CTrafficCommonEvent::Create},
    {"TrafficTruckforbid", &CTrafficCommonEvent::Create},
    {"TrafficUnderSpeed", &CTrafficCommonEvent::Create},
    {"TrafficWithoutSafeBelt", &CTrafficCommonEvent::Create},
    {"TrafficJam", &CTrafficCommonEvent::Create},
    {"TrafficQueueJump", &CTrafficCommonEvent::Create},
    {"TrafficVehicleInRoute", &CTrafficCommonEvent::Create},
    {"TrafficYellowPlateInLane", &CTrafficCommonEvent::Create},
    {"TrafficVehicleInBusRoute", &CTrafficCommonEvent::Create},
    {"TrafficOverSpeed", &CTrafficCommonEvent::Create},
    {"TrafficOverLine", &CTrafficCommonEvent::Create},
    {"TrafficOverYellowLine", &CTrafficCommonEvent::Create},
    {"TrafficRetrograde", &CTrafficCommonEvent::Create},
    {"TrafficCrossLane", &CTrafficCommonEvent::Create},
    {"TrafficManualSnap", &CTrafficCommonEvent::Create},
    {"TrafficJunction", &CTrafficJunctionEvent::Create},
    {"TrafficParking", &CTrafficParkingEvent::Create},
    {"TrafficParkingB", &CTrafficParkingEvent::Create},
    {"TrafficParkingC", &CTrafficParkingEvent::Create},
    {"TrafficParkingD", &CTrafficParkingEvent::Create},
    {"TrafficParkingManual", &CTrafficParkingEvent::Create},
    {"TrafficParkingSpaceNoParking", &CTrafficParkingSpaceEvent::Create},
    {"TrafficParkingSpaceParking", &CTrafficParkingSpaceEvent::Create},
    {"CarDrivingInOut", &CTrafficParkingSpaceEvent::Create},
    {"TrafficPedestrain", &CTrafficPedestrainEvent::Create},
    {"TrafficRoadBlock", &CTrafficRoadBlockEvent::Create},
    {"TrafficRoadConstruction", &CTrafficRoadBlockEvent::Create},
    {"TrafficThrow", &CTrafficRoadBlockEvent::Create},
    {"FogDetection", &CTrafficRoadBlockEvent::Create},
    {"WorkStatDetection", &CWorkStatDetectionEvent::Create},
};
// Fails the build when a line is added or lost unnoticed; change the number together with the
// table.
static_assert(std::size(kCodes) == 43);

}  // namespace

// Returns the one table of the process, by reference, so later registrations by a caller would be
// seen by the others.
EventFactoryTable& CEventFactory() {
    // The parsers register as the table is made rather than from load-time code of their own files:
    // the component links this folder as a static library, which leaves unreferenced files out.
    static EventFactoryTable table;
    // A function-local static runs its initializer once, and threads arriving meanwhile wait for
    // it. Calling Register directly in the body would repeat all 43 registrations on every call.
    static const bool filled = [] {
        for (const CodeEntry& entry : kCodes) {
            // The code strings are literals and live as long as the process, so the table may keep
            // the bare pointers.
            table.Register(entry.code, entry.creator);
        }
        return true;
    }();
    (void)filled;
    // Reached only after the initializer above has finished, on the first call as on later ones.
    return table;
}

// Also made on first use, which spares callers from depending on the order in which static objects
// are built.
TrafficStoreTable& TrafficStoreFactory() {
    static TrafficStoreTable table;
    return table;
}

}  // namespace Avcore
