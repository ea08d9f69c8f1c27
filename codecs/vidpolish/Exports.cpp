// The seventeen exports: each runs its operation on the SSE2 kernels and ends as its kind ends.
#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/Vidpolish.h"

using Vidpolish::Sse2Kernels;

// Returns nothing, so a null plane or a count of 0 or less leaves dst untouched without telling
// the caller.
VIDPOLISH_API void POSTPROCESS_adjust_lum(const uint8_t* src, uint8_t* dst, int count, int gain, int offset) {
    Vidpolish::AdjustLum(Sse2Kernels(), src, dst, count, gain, offset);
}

// One stride serves all four planes and must be at least width. A hue outside -180..180 changes
// nothing, again silently.
VIDPOLISH_API void POSTPROCESS_adjust_hueSat(const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU,
                                             uint8_t* dstV, int stride, int width, int rows, int hue,
                                             int saturation) {
    Vidpolish::AdjustHueSat(Sse2Kernels(), srcU, srcV, dstU, dstV, stride, width, rows, hue, saturation);
}

VIDPOLISH_API int POSTPROCESS_lumaStretch(const uint8_t* src, uint8_t* dst, int width, int height,
                                          int stride) {
    return Vidpolish::LumaStretch(src, dst, width, height, stride);
}

VIDPOLISH_API int POSTPROCESS_rotate(const PostprocessFrame* in, PostprocessFrame* out, int type) {
    return Vidpolish::Rotate(Sse2Kernels(), in, out, type);
}

VIDPOLISH_API void POSTPROCESS_rotate_init() {}
VIDPOLISH_API void POSTPROCESS_rotate_deinit() {}

// The filter writes only the planes its flags select. With no luma or chroma bit set it still
// returns 0, and FinishFilter then works on what out already held.
VIDPOLISH_API int POSTPROCESS_deblock(const PostprocessFrame* in, PostprocessFrame* out,
                                      PostprocessFrame* rotated, const int8_t* qp, int qpStride, int flags,
                                      int rotateType, int stretch) {
    // A refused frame or quantiser map ends the call here, before rotated is passed on.
    if (const int result = Vidpolish::Deblock(Sse2Kernels(), in, out, qp, qpStride, flags); result != 0) {
        return result;
    }
    return Vidpolish::FinishFilter(Sse2Kernels(), *out, rotated, rotateType, stretch, false);
}

// Fills the clamping table on the first call only: entry 100 holds 0, 200 holds 72 and 400 holds
// 255. The result is 384 each time, not the 0 that the filters return for success.
VIDPOLISH_API int POSTPROCESS_deblock_init() {
    return Vidpolish::DeblockInit();
}
// The clamping table stays filled, so a later init has nothing to rebuild.
VIDPOLISH_API void POSTPROCESS_deblock_deinit() {}

// Either bit of 0x03 selects luma and either bit of 0x0C both chroma planes. Unlike in
// POSTPROCESS_deblock, the bits of a pair don't choose an edge direction.
VIDPOLISH_API int POSTPROCESS_deblock_tessaly(const PostprocessFrame* src, PostprocessFrame* dst,
                                              PostprocessFrame* rotated, const int8_t* qp, int qpStride,
                                              int flags, int rotateType, int stretch) {
    if (const int result = Vidpolish::DeblockTessaly(Sse2Kernels(), src, dst, qp, qpStride, flags);
        result != 0) {
        return result;
    }
    return Vidpolish::FinishFilter(Sse2Kernels(), *dst, rotated, rotateType, stretch, false);
}

// Works in place: frame is input and output, and planes not selected by flags keep their samples.
VIDPOLISH_API int POSTPROCESS_dering(PostprocessFrame* frame, PostprocessFrame* rotated, const int8_t* qp,
                                     int qpStride, int flags, int rotateType, int stretch) {
    if (const int result = Vidpolish::Dering(Sse2Kernels(), frame, qp, qpStride, flags); result != 0) {
        return result;
    }
    return Vidpolish::FinishFilter(Sse2Kernels(), *frame, rotated, rotateType, stretch, false);
}

VIDPOLISH_API void POSTPROCESS_dering_init() {}
VIDPOLISH_API void POSTPROCESS_dering_deinit() {}

// The woven height is the sum of both field heights: two fields of 240 rows need an out of at
// least 480. A filter of 2 smooths luma, 4 luma and chroma, and other values only weave.
VIDPOLISH_API int POSTPROCESS_deInterlace(const PostprocessFrame* first, const PostprocessFrame* second,
                                          PostprocessFrame* out, PostprocessFrame* rotated, int filter,
                                          int rotateType, int stretch) {
    if (const int result = Vidpolish::Weave(Sse2Kernels(), first, second, out, filter); result != 0) {
        return result;
    }
    return Vidpolish::FinishFilter(Sse2Kernels(), *out, rotated, rotateType, stretch, true);
}

VIDPOLISH_API void POSTPROCESS_deInterlace_init() {}
VIDPOLISH_API void POSTPROCESS_deInterlace_deinit() {}

// Neither reserved argument is read. The out frame needs at least twice the field's rows, and the
// field's last row is written twice because it has no row below to average with.
VIDPOLISH_API int POSTPROCESS_deInterlace_interpolation(const PostprocessFrame* field, int reservedA,
                                                        PostprocessFrame* out, PostprocessFrame* rotated,
                                                        int reservedB, int rotateType, int stretch) {
    if (const int result = Vidpolish::DoubleLines(Sse2Kernels(), field, out); result != 0) {
        return result;
    }
    // The final argument is true for both deinterlacing exports and false for the deblocking and
    // deringing ones.
    return Vidpolish::FinishFilter(Sse2Kernels(), *out, rotated, rotateType, stretch, true);
}
