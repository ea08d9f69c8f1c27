#pragma once
// Carries every block of analysis data that the analysis overlay of a player receives, one signal per
// player id: (kind of the block, the block, its length in bytes), the block valid only during the
// call. The overlay calls its delegate from the play library's analysis thread.
#include "framework/TypeName.h"
#include "media/players/CPlayerPublisherMgr.h"

namespace Avcore {

class CIntelligentDrawInforPublisherMgr : public CPlayerPublisherMgr<int, void*, int> {
  public:
    using CPlayerPublisherMgr::CPlayerPublisherMgr;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CIntelligentDrawInforPublisherMgr);
