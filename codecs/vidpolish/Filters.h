#pragma once
// The operations behind the exports, each on the kernel set it is given. They check the shapes they
// are given and answer -1 (or leave the output untouched where there is no result) on a bad one.
#include <cstdint>
#include <vector>

#include "codecs/vidpolish/Kernels.h"
#include "codecs/vidpolish/Vidpolish.h"

namespace Vidpolish {

// Colour.cpp
void AdjustLum(const Kernels& kernels, const uint8_t* src, uint8_t* dst, int count, int gain, int offset);
void AdjustHueSat(const Kernels& kernels, const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU,
                  uint8_t* dstV, int stride, int width, int rows, int hue, int saturation);
// The hue tables' entries for an angle in -180..180: 128 sin and 128 cos, truncated.
int HueSine(int degrees);
int HueCosine(int degrees);

// LumaStretch.cpp
int LumaStretch(const uint8_t* src, uint8_t* dst, int width, int height, int stride);
const uint8_t* LumaStretchTable();  // 256 entries
// The forms of one stretched row (src may be dst); the export runs the fastest one available.
using StretchRowFunction = void (*)(const uint8_t* src, uint8_t* dst, int width);
struct StretchRowForm {
    const char* name;
    StretchRowFunction row;
    bool available;  // whether this processor runs it
};
std::vector<StretchRowForm> StretchRowForms();

// Rotation.cpp
int Rotate(const Kernels& kernels, const PostprocessFrame* in, PostprocessFrame* out, int type);
// The ending every filter shares: optional stretch of the result's luma, optional rotation.
int FinishFilter(const Kernels& kernels, const PostprocessFrame& result, PostprocessFrame* rotated,
                 int rotateType, int stretch, bool nullRotationSkips);

// Deblock.cpp
int Deblock(const Kernels& kernels, const PostprocessFrame* in, PostprocessFrame* out, const int8_t* qp,
            int qpStride, int flags);
int DeblockTessaly(const Kernels& kernels, const PostprocessFrame* src, PostprocessFrame* dst,
                   const int8_t* qp, int qpStride, int flags);
int DeblockInit();
const uint8_t* DeblockClampTable();  // 512 entries

// Dering.cpp
int Dering(const Kernels& kernels, PostprocessFrame* frame, const int8_t* qp, int qpStride, int flags);

// Deinterlace.cpp
int Weave(const Kernels& kernels, const PostprocessFrame* first, const PostprocessFrame* second,
          PostprocessFrame* out, int filter);
int DoubleLines(const Kernels& kernels, const PostprocessFrame* field, PostprocessFrame* out);

}  // namespace Vidpolish
