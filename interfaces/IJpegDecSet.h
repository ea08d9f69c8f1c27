#pragma once
// JPEG decoding through the outside decoder.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/JpegDecodeOutput.h"

namespace Partsdeck {

struct IJpegDecSet {
    // 0: (first, second)
    fastdelegate::FastDelegate2<int, int, bool> OpenJpegDecoder;
    // 1: (data, length, output) -> > 0 on success
    fastdelegate::FastDelegate3<const unsigned char*, int, JpegDecodeOutput*, int> DecodeJpeg;
    // 2
    fastdelegate::FastDelegate0<> CloseJpegDecoder;
};
static_assert(sizeof(IJpegDecSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IJpegDecSet);
