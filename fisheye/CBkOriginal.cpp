/*
 * Registers the mode as "Original", although its GetName returns "BkOriginal".
 */
#include "fisheye/CBkOriginal.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {
FISHEYE_REGISTER_MODE("Original", CBkOriginal);
}  // namespace Fisheye
