#pragma once
// Carries every decoded frame of a window player to whoever asks for it, one signal per player id:
// (play port, decoded frame, frame facts) as the library gives them, valid only during the call.
#include "framework/TypeName.h"
#include "media/players/CPlayerPublisherMgr.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

class CVisibleDecodeDataPublisherMgr
    : public CPlayerPublisherMgr<long, const ReelcastApi::DecodedFrame*, const ReelcastApi::FrameInfoEx*> {
  public:
    using CPlayerPublisherMgr::CPlayerPublisherMgr;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CVisibleDecodeDataPublisherMgr);
