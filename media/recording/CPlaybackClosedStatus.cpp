/*
 * Clears the applied_ mark on reset and makes no library call.
 */
#include "media/recording/CPlaybackClosedStatus.h"

namespace Avcore {

bool CPlaybackClosedStatus::Reset() {
    applied_ = 0;
    return false;
}

}  // namespace Avcore
