#include "media/core/YuvToRgb.h"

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
    for (int row = 0; row < rows; ++row) {
        const int sourceRow = fromBottom ? rows - 1 - row : row;
        const unsigned char* lumaRow = y + static_cast<long>(sourceRow) * lumaStride;
        const unsigned char* uRow = u + static_cast<long>(sourceRow / 2) * chromaStride;
        const unsigned char* vRow = v + static_cast<long>(sourceRow / 2) * chromaStride;
        unsigned char* out = dest + static_cast<long>(rows - 1 - row) * destRowBytes;
        for (int x = 0; x < width; ++x) {
            const int32_t luma = gTables.y[lumaRow[x]];
            const unsigned char cu = uRow[x / 2];
            const unsigned char cv = vRow[x / 2];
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
    std::memset(out + kBmpHeadersSize, 0, static_cast<std::size_t>(total - kBmpHeadersSize));
    ConvertRows(width, rowBytes, out + kBmpHeadersSize, i420, i420 + area, i420 + area * 5 / 4, width / 2,
                width, height);
    if (size != nullptr) {
        *size = total;
    }
}

}  // namespace Avcore
