// Rotation by 90, 180 and 270 degrees, and the ending that every filter shares.
#include <cstdio>

#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/FrameShape.h"

namespace Vidpolish {
namespace {

bool IsRotationType(int type) {
    return type == 1 || type == 2 || type == 4;
}

// -2 when the output's size does not fit the rotation, -3 for an unknown type, else 0.
int CheckRotatedSize(const PostprocessFrame& in, const PostprocessFrame& out, int type) {
    if (type == 1 || type == 4) {
        if (in.width != out.height || in.height != out.width) {
            return -2;
        }
    } else if (type == 2) {
        if (in.width != out.width || in.height != out.height) {
            return -2;
        }
    } else {
        return -3;
    }
    // The output must be packed: a luma stride beyond the width is refused.
    return out.width < out.yStride ? -2 : 0;
}

}  // namespace

int Rotate(const Kernels& kernels, const PostprocessFrame* in, PostprocessFrame* out, int type) {
    if (in == nullptr) {
        std::fputs("ROTATE_INPUT is NULL\n", stdout);
        return -1;
    }
    if (out == nullptr) {
        std::fputs("ROTATE_OUTPUT is NULL\n", stdout);
        return -1;
    }
    if (in == out) {
        return -1;
    }
    if (const int sizeResult = CheckRotatedSize(*in, *out, type); sizeResult != 0) {
        return sizeResult;
    }
    if (!IsUsableFrame(in) || !IsUsableFrame(out)) {
        return -1;
    }
    if (in->y == out->y || in->u == out->u || in->v == out->v) {
        return -1;
    }
    kernels.rotatePlane(LumaOf(*in), LumaOf(*out), type);
    kernels.rotatePlane(CbOf(*in), CbOf(*out), type);
    kernels.rotatePlane(CrOf(*in), CrOf(*out), type);
    return 0;
}

int FinishFilter(const Kernels& kernels, const PostprocessFrame& result, PostprocessFrame* rotated,
                 int rotateType, int stretch, bool nullRotationSkips) {
    if (stretch != 0) {
        LumaStretch(result.y, result.y, result.width, result.height, result.yStride);
    }
    if (!IsRotationType(rotateType) || (rotated == nullptr && nullRotationSkips)) {
        return 0;
    }
    const PostprocessFrame source = result;
    const int rotation = Rotate(kernels, &source, rotated, rotateType);
    return rotation < 0 ? rotation : 0;
}

}  // namespace Vidpolish
