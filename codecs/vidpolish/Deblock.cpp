// Deblocking: the two-mode block-edge filter, the lighter six-sample edge smoother and the
// clamping table of the init export.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "codecs/vidpolish/EdgeModes.h"
#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/FrameShape.h"

namespace Vidpolish {
namespace {

// Quantisers of one plane: luma samples share a macroblock over 16 x 16, chroma over 8 x 8.
struct QuantiserMap {
    const int8_t* qp;
    int stride;
    int shift;  // 4 for luma, 3 for chroma

    int At(int x, int y) const { return qp[(y >> shift) * stride + (x >> shift)]; }
};

// Bands of four rows are copied and filtered across their vertical edges; the horizontal edge four
// rows above a band is filtered once the band below it is done. Edges whose ten-sample line would
// leave the plane (pictures not in whole blocks) are left as copied.
void DeblockPlane(const Kernels& kernels, const ConstPlane& in, const Plane& out, const QuantiserMap& qp,
                  bool vertical, bool horizontal) {
    if (kernels.deblockPlane != nullptr) {
        kernels.deblockPlane(in, out, qp.qp, qp.stride, qp.shift, vertical, horizontal);
        return;
    }
    std::vector<int> qps(static_cast<size_t>(in.width / 8 + 1));
    for (int r = 0; r < in.height; r += 4) {
        const int rows = std::min(4, in.height - r);
        CopyRows(in, out, r, rows, in.width);
        if (vertical && rows == 4) {
            for (int x = 8; x + 4 < in.width; x += 8) {
                qps[x / 8 - 1] = qp.At(x, r);
            }
            kernels.verticalEdges(out.Row(r), out.stride, in.width, qps.data());
        }
        if (horizontal && r % 8 == 4 && r >= 12) {
            const int edgeRow = r - 4;
            for (int x = 0; x + 8 <= in.width; x += 8) {
                kernels.horizontalEdge(out.Row(edgeRow) + x, out.stride, qp.At(x, edgeRow));
            }
        }
    }
}

// Columns [x0, x1) of `rows` rows from firstRow.
void CopyColumns(const ConstPlane& from, const Plane& to, int firstRow, int rows, int x0, int x1) {
    for (int r = firstRow; r < firstRow + rows && x0 < x1; ++r) {
        std::memmove(to.Row(r) + x0, from.Row(r) + x0, static_cast<size_t>(x1 - x0));
    }
}

// Copies a plane while smoothing it in cells of 8 x 8 centred on the block corners, one cell row at
// a time. Each row and column of a cell is smoothed across the edge through the cell's middle. A
// cell changes only its own samples, so the cells are read from the input and written once, already
// smoothed; the rest of the plane is copied as it is.
void CopyAndSmoothCells(const Kernels& kernels, const ConstPlane& in, const Plane& out,
                        const QuantiserMap& qp) {
    if (kernels.smoothCellsPlane != nullptr) {
        kernels.smoothCellsPlane(in, out, qp.qp, qp.stride, qp.shift);
        return;
    }
    std::vector<int> qps;
    int copied = 0;
    for (int y = 4; y < in.height - 8; y += 8) {
        qps.clear();
        for (int x = 4; x < in.width - 8; x += 8) {
            qps.push_back(qp.At(x, y));
        }
        CopyRows(in, out, copied, y - copied, in.width);
        const int count = static_cast<int>(qps.size());
        if (count == 0) {
            CopyRows(in, out, y, 8, in.width);
        } else {
            CopyColumns(in, out, y, 8, 0, 4);
            CopyColumns(in, out, y, 8, 4 + 8 * count, in.width);
            kernels.smoothCells(in.Row(y) + 4, in.stride, out.Row(y) + 4, out.stride, count, qps.data());
        }
        copied = y + 8;
    }
    CopyRows(in, out, copied, in.height - copied, in.width);
}

bool IsUsableFilterPair(const PostprocessFrame* in, const PostprocessFrame* out) {
    return IsUsableFrame(in) && IsUsableFrame(out) && out->width >= in->width && out->height >= in->height;
}

}  // namespace

int Deblock(const Kernels& kernels, const PostprocessFrame* in, PostprocessFrame* out, const int8_t* qp,
            int qpStride, int flags) {
    if (!IsUsableFilterPair(in, out)) {
        return -1;
    }
    const bool luma = (flags & (kDeblockLumaVertical | kDeblockLumaHorizontal)) != 0;
    const bool chroma = (flags & (kDeblockChromaVertical | kDeblockChromaHorizontal)) != 0;
    if ((luma || chroma) && !IsUsableQuantiserMap(qp, qpStride, in->width)) {
        return -1;
    }
    if (luma) {
        DeblockPlane(kernels, LumaOf(*in), LumaOf(*out), {qp, qpStride, 4},
                     (flags & kDeblockLumaVertical) != 0, (flags & kDeblockLumaHorizontal) != 0);
    }
    if (chroma) {
        const bool vertical = (flags & kDeblockChromaVertical) != 0;
        const bool horizontal = (flags & kDeblockChromaHorizontal) != 0;
        DeblockPlane(kernels, CbOf(*in), CbOf(*out), {qp, qpStride, 3}, vertical, horizontal);
        DeblockPlane(kernels, CrOf(*in), CrOf(*out), {qp, qpStride, 3}, vertical, horizontal);
    }
    return 0;
}

int DeblockTessaly(const Kernels& kernels, const PostprocessFrame* src, PostprocessFrame* dst,
                   const int8_t* qp, int qpStride, int flags) {
    if (!IsUsableFilterPair(src, dst)) {
        return -1;
    }
    const bool luma = (flags & 0x03) != 0;
    const bool chroma = (flags & 0x0C) != 0;
    if ((luma || chroma) && !IsUsableQuantiserMap(qp, qpStride, src->width)) {
        return -1;
    }
    if (luma) {
        CopyAndSmoothCells(kernels, LumaOf(*src), LumaOf(*dst), {qp, qpStride, 4});
    }
    if (chroma) {
        CopyAndSmoothCells(kernels, CbOf(*src), CbOf(*dst), {qp, qpStride, 3});
        CopyAndSmoothCells(kernels, CrOf(*src), CrOf(*dst), {qp, qpStride, 3});
    }
    return 0;
}

namespace {
uint8_t clampTable[512];
std::once_flag clampTableFilled;
}  // namespace

int DeblockInit() {
    std::call_once(clampTableFilled, [] {
        for (int i = 0; i < 512; ++i) {
            clampTable[i] = static_cast<uint8_t>(std::clamp(i - 128, 0, 255));
        }
    });
    return 384;
}

const uint8_t* DeblockClampTable() {
    return clampTable;
}

}  // namespace Vidpolish
