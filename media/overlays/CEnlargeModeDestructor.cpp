/*
 * Deletes the mode on the first Notify; a later call deletes null, which does nothing.
 */
#include "media/overlays/CEnlargeModeDestructor.h"

#include "media/overlays/CEnlargeMode.h"

namespace Avcore {

void CEnlargeModeDestructor::Notify() {
    delete mode_;
    mode_ = nullptr;
}

}  // namespace Avcore
