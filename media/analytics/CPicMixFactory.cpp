/*
 * Builds the process's one name-to-mixer table and the functions it calls to make each mixer. The
 * two human-count mixers are one class told apart by the string given to its constructor; the
 * track mixer is a class of its own.
 */
#include "media/analytics/CPicMixFactory.h"

#include <new>

#include "media/analytics/CHeatMapDataHandler.h"
#include "media/analytics/CHumanTrackDataHandler.h"

namespace Avcore {
namespace {

CPicMixProcess* MakeHumanStatistics(const ComponentContext* context, int node) {
    return new (std::nothrow) CHeatMapDataHandler(context, node, "com.Human");
}
CPicMixProcess* MakeAverageStayTime(const ComponentContext* context, int node) {
    return new (std::nothrow) CHeatMapDataHandler(context, node, "com.Second");
}
CPicMixProcess* MakeHumanTrack(const ComponentContext* context, int node) {
    return new (std::nothrow) CHumanTrackDataHandler(context, node);
}

void RegisterMixers(PicMixFactory& factory) {
    // The stay-time mixer shares the statistics mixer's code and comes only with it.
    if (factory.Register("HumanStatistics", &MakeHumanStatistics)) {
        factory.Register("AverageStayTime", &MakeAverageStayTime);
    }
    factory.Register("HumanTrack", &MakeHumanTrack);
}

}  // namespace

PicMixFactory& CPicMixFactory() {
    // The lambda runs once, on the first call, even when threads race for it. The factory is never
    // deleted, so it stays usable while other statics are destroyed.
    static PicMixFactory* factory = [] {
        auto* made = new PicMixFactory();
        RegisterMixers(*made);
        return made;
    }();
    return *factory;
}

}  // namespace Avcore
