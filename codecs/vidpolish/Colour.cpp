// Luma gain and offset; hue and saturation of the chroma planes.
#include <cmath>
#include <mutex>

#include "codecs/vidpolish/Filters.h"

namespace Vidpolish {
namespace {

constexpr int kAngles = 361;       // -180..180 degrees
constexpr double kPi = 3.1415926;  // the precision the tables have always been built with

struct HueTables {
    int sine[kAngles];
    int cosine[kAngles];
};

// Built on first use; call_once keeps concurrent first calls from racing on the writes.
const HueTables& Tables() {
    static HueTables tables;
    static std::once_flag built;
    std::call_once(built, [] {
        for (int i = 0; i < kAngles; ++i) {
            const double radians = (i - 180) * kPi / 180;
            tables.sine[i] = static_cast<int>(128 * std::sin(radians));
            tables.cosine[i] = static_cast<int>(128 * std::cos(radians));
        }
    });
    return tables;
}

}  // namespace

int HueSine(int degrees) {
    return Tables().sine[degrees + 180];
}
int HueCosine(int degrees) {
    return Tables().cosine[degrees + 180];
}

void AdjustLum(const Kernels& kernels, const uint8_t* src, uint8_t* dst, int count, int gain, int offset) {
    if (src == nullptr || dst == nullptr || count <= 0) {
        return;
    }
    kernels.adjustLum(src, dst, static_cast<size_t>(count), gain, offset);
}

void AdjustHueSat(const Kernels& kernels, const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU,
                  uint8_t* dstV, int stride, int width, int rows, int hue, int saturation) {
    if (srcU == nullptr || srcV == nullptr || dstU == nullptr || dstV == nullptr) {
        return;
    }
    if (width <= 0 || rows <= 0 || stride < width || hue < -180 || hue > 180) {
        return;
    }
    const int sine = HueSine(hue);
    const int cosine = HueCosine(hue);
    for (int r = 0; r < rows; ++r) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(r) * stride;
        kernels.hueSatRow(srcU + at, srcV + at, dstU + at, dstV + at, width, cosine, sine, saturation);
    }
}

}  // namespace Vidpolish
