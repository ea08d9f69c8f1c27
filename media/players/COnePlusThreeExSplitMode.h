#pragma once
// One plus three, laid out by the play library (split mode 4).
#include "media/players/CSubViewSplitMode.h"

namespace Avcore {

class COnePlusThreeExSplitMode : public CLibraryLaidSplitMode {
  public:
    COnePlusThreeExSplitMode(const ComponentContext* context, int windowId, int playerId)
        : CLibraryLaidSplitMode(context, windowId, playerId, 3, 4) {}
};

}  // namespace Avcore
