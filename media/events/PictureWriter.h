#pragma once
// How event parsers and picture stores write a picture file: {receiver, SavePictureFile}.
#include "framework/FastDelegate.h"

namespace Avcore {

// (path, bytes, length) -> true when written.
using PictureWriter = fastdelegate::FastDelegate3<const char*, const unsigned char*, int, bool>;

}  // namespace Avcore
