/*
 * Registers the mode under its name and hands the base constructor fixed shape and floating
 * settings, adding no behaviour here.
 */
#include "fisheye/CBkPanoSusPlusFourEptz.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkPanoSusPlusFourEptz", CBkPanoSusPlusFourEptz);

CBkPanoSusPlusFourEptz::CBkPanoSusPlusFourEptz(CFisheye* owner, const int* nodeIndex)
    : CBkFloatingLayout(owner, nodeIndex, Shape{{0, 1, 2, 3}, -1, 5, 0, true, 2}, Floating{false, 21, 3, 4.0f, true}) {}

}  // namespace Fisheye
