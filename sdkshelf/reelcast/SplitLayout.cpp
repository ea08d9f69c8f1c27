#include "sdkshelf/reelcast/SplitLayout.h"

#include <array>

#include "sdkshelf/reelcast/Pictures.h"

namespace Reelcast {

namespace {

// A part of the window as fractions of its width and height.
using Fraction = std::array<float, 4>;

constexpr float kThird = 1.0f / 3;
constexpr float kTwoThirds = 2.0f / 3;

struct Layout {
    Fraction full;
    std::vector<Fraction> subViews;
};

// Where each mode puts its full view and its sub-views.
Layout LayoutOf(int mode) {
    switch (mode) {
        case 1:  // one plus three: four quarters
            return {{0, 0, 0.5f, 0.5f}, {{0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}}};
        case 2:  // one plus five: the full view over two thirds, five cells round it
            return {{0, 0, kTwoThirds, kTwoThirds},
                    {{kTwoThirds, 0, 1, kThird},
                     {kTwoThirds, kThird, 1, kTwoThirds},
                     {0, kTwoThirds, kThird, 1},
                     {kThird, kTwoThirds, kTwoThirds, 1},
                     {kTwoThirds, kTwoThirds, 1, 1}}};
        case 4:  // one plus three beside it
            return {{0, 0, kTwoThirds, 1},
                    {{kTwoThirds, 0, 1, kThird}, {kTwoThirds, kThird, 1, kTwoThirds}, {kTwoThirds, kTwoThirds, 1, 1}}};
        case 5:  // one plus six: the full view on the left half, six cells on the right
            return {{0, 0, 0.5f, 1},
                    {{0.5f, 0, 0.75f, kThird},
                     {0.75f, 0, 1, kThird},
                     {0.5f, kThird, 0.75f, kTwoThirds},
                     {0.75f, kThird, 1, kTwoThirds},
                     {0.5f, kTwoThirds, 0.75f, 1},
                     {0.75f, kTwoThirds, 1, 1}}};
        case 7:  // one plus one: the full view over the upper two thirds
            return {{0, 0, 1, kTwoThirds}, {}};
        case 8:  // one plus three below
            return {{0, 0, 1, kTwoThirds},
                    {{0, kTwoThirds, kThird, 1}, {kThird, kTwoThirds, kTwoThirds, 1}, {kTwoThirds, kTwoThirds, 1, 1}}};
        default:
            return {{0, 0, 1, 1}, {}};
    }
}

std::array<int, 4> InRaster(const Fraction& part, const platform::Raster& raster) {
    return {static_cast<int>(part[0] * raster.width()), static_cast<int>(part[1] * raster.height()),
            static_cast<int>(part[2] * raster.width()), static_cast<int>(part[3] * raster.height())};
}

// A rectangle of picture pixels as a part of the window.
Fraction PictureFraction(const int* rect, const Streamformat::Picture& picture) {
    const float width = static_cast<float>(picture.Width());
    const float height = static_cast<float>(picture.Height());
    return {rect[0] / width, rect[1] / height, rect[2] / width, rect[3] / height};
}

bool IsValid(const int* rect) {
    return rect[2] > rect[0] && rect[3] > rect[1];
}

void Part(const Streamformat::Picture& picture, const int* source, const Fraction& where,
          platform::Raster& raster) {
    const std::array<int, 4> destination = InRaster(where, raster);
    ClearPart(raster, destination.data());
    if (source == nullptr || IsValid(source)) {
        RenderInto(picture, source, raster, destination.data());
    }
}

// The panorama: the picture from the first strip's left edge on, then the second strip, side by side.
void RenderPanorama(const Streamformat::Picture& picture, const std::vector<int>& record, platform::Raster& raster) {
    const int first = record[2] - record[0];
    const int second = record[6] - record[4];
    if (first <= 0 || second <= 0) {
        Part(picture, nullptr, {0, 0, 1, 1}, raster);
        return;
    }
    const float split = static_cast<float>(first) / static_cast<float>(first + second);
    Part(picture, &record[0], {0, 0, split, 1}, raster);
    Part(picture, &record[4], {split, 0, 1, 1}, raster);
}

}  // namespace

int SplitRecordLength(int mode) {
    switch (mode) {
        case 1:
        case 4:
            return 12;
        case 2:
            return 20;
        case 5:
            return 24;
        case 6:
        case 7:
            return 8;
        case 8:
            return 16;
        default:
            return 0;
    }
}

bool IsSplitLayout(int mode) {
    return SplitRecordLength(mode) > 0;
}

void RenderSplit(const Streamformat::Picture& picture, int mode, const std::vector<int>& record,
                 platform::Raster& raster) {
    const bool haveRecord = static_cast<int>(record.size()) >= SplitRecordLength(mode);
    if (mode == 6) {
        if (haveRecord) {
            RenderPanorama(picture, record, raster);
        } else {
            Part(picture, nullptr, {0, 0, 1, 1}, raster);
        }
        return;
    }
    Layout layout = LayoutOf(mode);
    // One plus one: the record names where the sub-view goes, then what it shows. One plus three
    // below: where the full view goes, then what the three sub-views show.
    const int* sources = haveRecord ? record.data() : nullptr;
    if (mode == 7 && haveRecord) {
        layout.subViews.push_back(PictureFraction(record.data(), picture));
        sources = record.data() + 4;
    }
    if (mode == 8 && haveRecord) {
        layout.full = PictureFraction(record.data(), picture);
        sources = record.data() + 4;
    }
    ClearPart(raster, InRaster({0, 0, 1, 1}, raster).data());
    Part(picture, nullptr, layout.full, raster);
    for (size_t i = 0; i < layout.subViews.size(); ++i) {
        if (sources == nullptr) {
            continue;  // black until the first update says what the sub-views show
        }
        Part(picture, sources + 4 * i, layout.subViews[i], raster);
    }
}

}  // namespace Reelcast
