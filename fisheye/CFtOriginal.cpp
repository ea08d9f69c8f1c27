/*
 * Registers the mode that leaves the picture untouched under its name.
 */
#include "fisheye/CFtOriginal.h"

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {
FISHEYE_REGISTER_MODE("FtOriginal", CFtOriginal);
}  // namespace Fisheye
