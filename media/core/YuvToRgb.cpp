/*
 * Converts planar I420 frames to blue, green, red bytes with tables scaled by 8192, so that a
 * pixel costs only lookups, additions and a shift. Both public converters check their arguments,
 * make sure the tables exist and hand over to one row loop; the BMP variant also writes the
 * headers and finds the chroma planes itself.
 */
#include "media/core/YuvToRgb.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "media/core/BmpHeaders.h"

namespace Avcore {

namespace {

struct YuvTables {
    int32_t y[256];
    int32_t bu[256];
    int32_t gu[256];
    int32_t gv[256];
    int32_t rv[256];
};

YuvTables gTables;
std::once_flag gTablesBuilt;

void BuildTables() {
    for (int i = 0; i < 256; ++i) {
        // The factors are the conversion coefficients times 8192: 9535 / 8192 is about 1.164. Luma
        // 235 with neutral chroma 128 gives 219 * 9535 = 2088165, and shifting by 13 leaves 254.
        // The largest sums stay near 4.4 million, well inside 32 bits.
        gTables.y[i] = (i - 16) * 9535;
        gTables.bu[i] = (i - 128) * 16531;
        gTables.gu[i] = (i - 128) * 3203;
        gTables.gv[i] = (i - 128) * 6660;
        gTables.rv[i] = (i - 128) * 13074;
    }
}

unsigned char Clamp(int32_t value) {
    value >>= 13;  // arithmetic shift of a signed value
    return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

void ConvertRows(int lumaStride, long destRowBytes, unsigned char* dest, const unsigned char* y,
                 const unsigned char* u, const unsigned char* v, int chromaStride, int width, int height) {
    const bool fromBottom = height < 0;
    const int rows = std::abs(height);
    // With an odd width or height the last column or row has no chroma sample of its own: it shares
    // the one before, so reads stay inside planes of (width / 2) x (height / 2) samples.
    const int lastChromaColumn = std::max(chromaStride - 1, 0);
    const int lastChromaRow = std::max(rows / 2 - 1, 0);
    for (int row = 0; row < rows; ++row) {
        const int sourceRow = fromBottom ? rows - 1 - row : row;
        // With 5 rows there are 2 chroma rows, so source row 4 would ask for chroma row 2 and is
        // held at row 1.
        const int chromaRow = std::min(sourceRow / 2, lastChromaRow);
        const unsigned char* lumaRow = y + static_cast<long>(sourceRow) * lumaStride;
        const unsigned char* uRow = u + static_cast<long>(chromaRow) * chromaStride;
        const unsigned char* vRow = v + static_cast<long>(chromaRow) * chromaStride;
        // Output is filled from its last row upwards. A negative height has already reversed the
        // source row, and the two reversals together keep the source's order.
        unsigned char* out = dest + static_cast<long>(rows - 1 - row) * destRowBytes;
        for (int x = 0; x < width; ++x) {
            const int32_t luma = gTables.y[lumaRow[x]];
            const int chromaColumn = std::min(x / 2, lastChromaColumn);
            const unsigned char cu = uRow[chromaColumn];
            const unsigned char cv = vRow[chromaColumn];
            out[3 * x] = Clamp(luma + gTables.bu[cu]);
            out[3 * x + 1] = Clamp(luma - gTables.gu[cu] - gTables.gv[cv]);
            out[3 * x + 2] = Clamp(luma + gTables.rv[cv]);
        }
    }
}

}  // namespace

void InitYuvTables() {
    std::call_once(gTablesBuilt, BuildTables);
}

void I420ToRgb24(int lumaStride, int destStride, unsigned char* dest, const unsigned char* y,
                 const unsigned char* u, const unsigned char* v, int chromaStride, int width, int height) {
    if (dest == nullptr || y == nullptr || u == nullptr || v == nullptr || width < 1 || height == 0) {
        return;
    }
    InitYuvTables();
    ConvertRows(lumaStride, static_cast<long>(destStride) * 3, dest, y, u, v, chromaStride, width, height);
}

int BmpImageSize(int width, int height) {
    return BmpRowBytes(width, 24) * height + kBmpHeadersSize;
}

void I420ToBmpImage(int width, unsigned char* out, int* size, const unsigned char* i420, int height) {
    if (out == nullptr || i420 == nullptr || width < 1 || height < 1) {
        return;
    }
    InitYuvTables();
    const int total = BmpImageSize(width, height);
    WriteBmpHeaders(out, width, height, 24);
    const long area = static_cast<long>(width) * height;
    const int rowBytes = BmpRowBytes(width, 24);
    // ConvertRows writes only 3 * width bytes of a row, so the padding has to be cleared here: a
    // width of 5 fills 15 of 16 bytes.
    std::memset(out + kBmpHeadersSize, 0, static_cast<std::size_t>(total - kBmpHeadersSize));
    // The chroma planes follow the luma plane, (width / 2) x (height / 2) samples each.
    const long chromaArea = static_cast<long>(width / 2) * (height / 2);
    // For a 5 x 3 frame the luma plane takes 15 bytes and each chroma plane 2 * 1 = 2, so the
    // planes start at offsets 0, 15 and 17.
    ConvertRows(width, rowBytes, out + kBmpHeadersSize, i420, i420 + area, i420 + area + chromaArea, width / 2,
                width, height);
    if (size != nullptr) {
        *size = total;
    }
}

}  // namespace Avcore
