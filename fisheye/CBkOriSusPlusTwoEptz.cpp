/*
 * Registers the mode and hands the floating base layout a shape of windows 0 and 1 with settings.
 */
#include "fisheye/CBkOriSusPlusTwoEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOriSusPlusTwoEptz", CBkOriSusPlusTwoEptz);

CBkOriSusPlusTwoEptz::CBkOriSusPlusTwoEptz(CFisheye* owner, const int* nodeIndex)
    : CBkFloatingLayout(owner, nodeIndex, Shape{{0, 1}, -1, 3, 0, false, -1}, Floating{true, 19, 2, 4.0f, true}) {}

}  // namespace Fisheye
