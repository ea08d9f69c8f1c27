/*
 * Passes encoding 1 to the drawer's SetStringEncodeType and ignores the answer.
 */
#include "media/core/OverlayDrawer.h"

namespace Avcore {

void InitOverlayDrawerEncoding(const ComponentContext* context) {
    Sketch::SetStringEncodeType(context, 1);
}

}  // namespace Avcore
