#pragma once
// One plus six: six sub-views that the play library lays out (split mode 5).
#include "media/players/CSubViewSplitMode.h"

namespace Avcore {

class COnePlusSixSplitMode : public CLibraryLaidSplitMode {
  public:
    COnePlusSixSplitMode(const ComponentContext* context, int windowId, int playerId)
        : CLibraryLaidSplitMode(context, windowId, playerId, 6, 5) {}
};

}  // namespace Avcore
