/*
 * Maps each split mode's name to a function that news that mode as an ISplitMode, in one table
 * built on the first call and returned by reference to every caller after it.
 */
#include "media/players/CSplitModeFactory.h"

#include "media/players/COnePlusFiveSplitMode.h"
#include "media/players/COnePlusOneSplitMode.h"
#include "media/players/COnePlusSixSplitMode.h"
#include "media/players/COnePlusThreeExSplitMode.h"
#include "media/players/COnePlusThreeSplitMode.h"
#include "media/players/COnePlusThreeUDSplitMode.h"
#include "media/players/COriginalSplitMode.h"
#include "media/players/CPanoSplitMode.h"

namespace Avcore {

namespace {

template <class Mode>
ISplitMode* Make(const ComponentContext* context, int windowId, int playerId) {
    return new Mode(context, windowId, playerId);
}

bool RegisterModes(SplitModeFactory& table) {
    // The chain stops at the first Register that returns false, and the names after it then stay
    // out of the table.
    return table.Register("OnePlusFive", &Make<COnePlusFiveSplitMode>) &&
           table.Register("OnePlusOne", &Make<COnePlusOneSplitMode>) &&
           table.Register("OnePlusSix", &Make<COnePlusSixSplitMode>) &&
           table.Register("OnePlusThreeEx", &Make<COnePlusThreeExSplitMode>) &&
           table.Register("OnePlusThree", &Make<COnePlusThreeSplitMode>) &&
           table.Register("OnePlusThreeUD", &Make<COnePlusThreeUDSplitMode>) &&
           table.Register("Original", &Make<COriginalSplitMode>) && table.Register("Pano", &Make<CPanoSplitMode>);
}

}  // namespace

// Filled as the table is made: the component links this folder as a static library, which would
// leave out files that only register themselves.
SplitModeFactory& CSplitModeFactory() {
    // The table must be declared before the flag, whose initializer fills it. Both are
    // function-local statics, so the filling runs once even when threads make the first call
    // together.
    static SplitModeFactory table;
    static const bool filled = RegisterModes(table);
    (void)filled;
    return table;
}

}  // namespace Avcore
