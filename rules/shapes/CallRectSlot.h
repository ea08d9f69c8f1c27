#pragma once
// A delegate slot that answers a rectangle for one integer (the window's video rectangle of the
// display's slot 35, for one): the zero rectangle while the slot is empty.
#include "framework/FastDelegate.h"
#include "interfaces/types/wpRect.h"

namespace Rulepen {

inline wpRect CallRectSlot(const fastdelegate::FastDelegate1<int, wpRect>& slot, int id) {
    return slot.empty() ? wpRect{0, 0, 0, 0} : slot(id);
}

}  // namespace Rulepen
