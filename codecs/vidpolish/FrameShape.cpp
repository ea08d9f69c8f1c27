/*
 * Rejects pictures and quantiser maps too small or incomplete to filter, and turns an accepted
 * picture into plane views. The view and copy helpers check nothing, so the checks have to come
 * first.
 */
#include "codecs/vidpolish/FrameShape.h"

#include <cstring>

namespace Vidpolish {

bool IsUsableFrame(const PostprocessFrame* frame) {
    if (frame == nullptr || frame->y == nullptr || frame->u == nullptr || frame->v == nullptr) {
        return false;
    }
    if (frame->width <= 0 || frame->height <= 0) {
        return false;
    }
    // Rounds down: a picture 35 wide has 17 chroma columns.
    const int chromaWidth = frame->width / 2;
    return frame->yStride >= frame->width && frame->uStride >= chromaWidth && frame->vStride >= chromaWidth;
}

bool IsUsableQuantiserMap(const int8_t* qp, int qpStride, int width) {
    // Rounds up so that a partly filled macroblock still needs its quantiser: a width of 33 needs
    // 3 columns.
    const int macroblockColumns = (width + 15) / 16;
    return qp != nullptr && qpStride >= macroblockColumns;
}

Plane LumaOf(const PostprocessFrame& frame) {
    return {frame.y, frame.width, frame.height, frame.yStride};
}
Plane CbOf(const PostprocessFrame& frame) {
    return {frame.u, frame.width / 2, frame.height / 2, frame.uStride};
}
Plane CrOf(const PostprocessFrame& frame) {
    return {frame.v, frame.width / 2, frame.height / 2, frame.vStride};
}

void CopyRows(const ConstPlane& from, const Plane& to, int firstRow, int rows, int width) {
    // memmove: a caller may filter a picture onto itself.
    for (int r = firstRow; r < firstRow + rows; ++r) {
        std::memmove(to.Row(r), from.Row(r), static_cast<size_t>(width));
    }
}

}  // namespace Vidpolish
