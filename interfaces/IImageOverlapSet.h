#pragma once
// Pictures drawn over a window's video: each window has one image signal. The off-screen image
// is held the way the window library hands it out.
// Registered empty under the object name "".

#include <memory>

#include "framework/FastDelegate.h"
#include "framework/ISignal.h"
#include "framework/TypeName.h"
#include "interfaces/types/wpRect.h"

namespace Panekit {
class IVirtualImage;
}  // namespace Panekit

namespace Partsdeck {

struct IImageOverlapSet {
    using ImagePtr = std::shared_ptr<Panekit::IVirtualImage>;
    using ImageHandler = fastdelegate::FastDelegate2<ImagePtr, wpRect, bool>;

    // 0: (node index, handler, owner)
    fastdelegate::FastDelegate3<int, ImageHandler, Foundation::ISignal::IDestructor*, bool>
        ConnectOverlapImage;
    // 1
    fastdelegate::FastDelegate2<int, ImageHandler, bool> DisconnectOverlapImage;
    // 2
    fastdelegate::FastDelegate3<int, ImagePtr, wpRect, bool> EmitOverlapImage;
};
static_assert(sizeof(IImageOverlapSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IImageOverlapSet);
