/*
 * Registers the mode and hands the floating base layout a shape of windows 0 to 3 with its
 * settings.
 */
#include "fisheye/CBkOriSusPlusFourEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOriSusPlusFourEptz", CBkOriSusPlusFourEptz);

CBkOriSusPlusFourEptz::CBkOriSusPlusFourEptz(CFisheye* owner, const int* nodeIndex)
    : CBkFloatingLayout(owner, nodeIndex, Shape{{0, 1, 2, 3}, -1, 3, 0, false, -1}, Floating{false, 21, 2, 1.0f, false}) {}

}  // namespace Fisheye
