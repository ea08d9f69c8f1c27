#pragma once
// The exports of the video post-processing library Vidpolish.so: colour adjustment, luma stretch,
// rotation, deblocking, deringing and deinterlacing of planar YUV 4:2:0 pictures. Callers are outside
// programs that load the library and resolve these names; every function works on the buffers it is
// given and keeps nothing between calls.
//
// Every export checks the picture shape it is given (planes present, width and height positive,
// strides at least the plane widths, outputs large enough) and answers -1 instead of reading or
// writing past a row or a plane; the two exports without a result then leave their output untouched.
#include <cstddef>
#include <cstdint>

#define VIDPOLISH_API extern "C" __attribute__((visibility("default")))

// One picture: three planes, luma width x height, chroma (width / 2) x (height / 2).
struct PostprocessFrame {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int width;
    int height;
    int yStride;
    int uStride;
    int vStride;
};
static_assert(sizeof(PostprocessFrame) == 48);
static_assert(offsetof(PostprocessFrame, y) == 0);
static_assert(offsetof(PostprocessFrame, u) == 8);
static_assert(offsetof(PostprocessFrame, v) == 16);
static_assert(offsetof(PostprocessFrame, width) == 24);
static_assert(offsetof(PostprocessFrame, height) == 28);
static_assert(offsetof(PostprocessFrame, yStride) == 32);
static_assert(offsetof(PostprocessFrame, uStride) == 36);
static_assert(offsetof(PostprocessFrame, vStride) == 40);

// Rotation types.
constexpr int kPostprocessRotate90 = 1;  // clockwise
constexpr int kPostprocessRotate180 = 2;
constexpr int kPostprocessRotate270 = 4;  // 90 degrees counter-clockwise

// Flags of POSTPROCESS_deblock and POSTPROCESS_deblock_tessaly (the latter reads 3 as luma, 0x0C
// as chroma) and of POSTPROCESS_dering.
constexpr int kDeblockLumaVertical = 0x01;
constexpr int kDeblockLumaHorizontal = 0x02;
constexpr int kDeblockChromaVertical = 0x04;
constexpr int kDeblockChromaHorizontal = 0x08;
constexpr int kDeringLuma = 0x10;
constexpr int kDeringChroma = 0x20;

// dst = clamp(offset + (gain * src + 64) / 128) over count bytes; gain in 1/128, 16-bit arithmetic.
VIDPOLISH_API void POSTPROCESS_adjust_lum(const uint8_t* src, uint8_t* dst, int count, int gain, int offset);
// Hue rotation (degrees, -180..180) and saturation (1/64) of rows of Cb and Cr sharing one stride.
VIDPOLISH_API void POSTPROCESS_adjust_hueSat(const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU,
                                             uint8_t* dstV, int stride, int width, int rows, int hue,
                                             int saturation);
// The fixed luma stretch curve; dst null means in place. 0 or -1.
VIDPOLISH_API int POSTPROCESS_lumaStretch(const uint8_t* src, uint8_t* dst, int width, int height,
                                          int stride);

// 0; -1 missing picture or plane, bad shape; -2 sizes that do not fit the type; -3 unknown type.
VIDPOLISH_API int POSTPROCESS_rotate(const PostprocessFrame* in, PostprocessFrame* out, int type);
VIDPOLISH_API void POSTPROCESS_rotate_init();
VIDPOLISH_API void POSTPROCESS_rotate_deinit();

// The filters end alike: the luma stretch of the result when `stretch` is not 0, then, for rotation
// type 1, 2 or 4, the rotation of the result into `rotated`, whose negative result they answer.
// qp: one signed quantiser per 16 x 16 macroblock, qpStride entries from one macroblock row to the next.
VIDPOLISH_API int POSTPROCESS_deblock(const PostprocessFrame* in, PostprocessFrame* out,
                                      PostprocessFrame* rotated, const int8_t* qp, int qpStride, int flags,
                                      int rotateType, int stretch);
// Fills the 512-byte clamping table and answers 384.
VIDPOLISH_API int POSTPROCESS_deblock_init();
VIDPOLISH_API void POSTPROCESS_deblock_deinit();
VIDPOLISH_API int POSTPROCESS_deblock_tessaly(const PostprocessFrame* src, PostprocessFrame* dst,
                                              PostprocessFrame* rotated, const int8_t* qp, int qpStride,
                                              int flags, int rotateType, int stretch);
VIDPOLISH_API int POSTPROCESS_dering(PostprocessFrame* frame, PostprocessFrame* rotated, const int8_t* qp,
                                     int qpStride, int flags, int rotateType, int stretch);
VIDPOLISH_API void POSTPROCESS_dering_init();
VIDPOLISH_API void POSTPROCESS_dering_deinit();

// Weaves two fields into `out` (even rows from `first`, odd from `second`); filter 2 smooths the
// luma lines of the second field, 4 luma and chroma. A null `rotated` skips the rotation.
VIDPOLISH_API int POSTPROCESS_deInterlace(const PostprocessFrame* first, const PostprocessFrame* second,
                                          PostprocessFrame* out, PostprocessFrame* rotated, int filter,
                                          int rotateType, int stretch);
VIDPOLISH_API void POSTPROCESS_deInterlace_init();
VIDPOLISH_API void POSTPROCESS_deInterlace_deinit();
// Doubles one field into `out`, averaging neighbours in between; reservedA and reservedB are not read.
VIDPOLISH_API int POSTPROCESS_deInterlace_interpolation(const PostprocessFrame* field, int reservedA,
                                                        PostprocessFrame* out, PostprocessFrame* rotated,
                                                        int reservedB, int rotateType, int stretch);
