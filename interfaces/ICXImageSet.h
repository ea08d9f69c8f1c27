#pragma once
// Picture files decoded into and encoded from CxImage pictures.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

class CxImage;

namespace Partsdeck {

struct ICXImageSet {
    // 0: (image, path, image type)
    fastdelegate::FastDelegate3<CxImage*, const char*, int, bool> DecodeImageFile;
    // 1: (image, path, image type)
    fastdelegate::FastDelegate3<CxImage*, const char*, int, bool> EncodeImageFile;
};
static_assert(sizeof(ICXImageSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ICXImageSet);
