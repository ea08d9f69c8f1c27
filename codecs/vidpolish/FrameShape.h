#pragma once
// The shape checks every export makes before touching a pixel, and the planes of a checked picture.
#include "codecs/vidpolish/Plane.h"
#include "codecs/vidpolish/Vidpolish.h"

namespace Vidpolish {

// Present, all three planes set, width and height positive, each stride at least its plane's width.
bool IsUsableFrame(const PostprocessFrame* frame);
// The quantiser map covers every macroblock column of a picture `width` samples wide.
bool IsUsableQuantiserMap(const int8_t* qp, int qpStride, int width);

Plane LumaOf(const PostprocessFrame& frame);
Plane CbOf(const PostprocessFrame& frame);
Plane CrOf(const PostprocessFrame& frame);

// Copies `rows` rows of `width` bytes between two planes, each with its own stride; the two may be one.
void CopyRows(const ConstPlane& from, const Plane& to, int firstRow, int rows, int width);

}  // namespace Vidpolish
