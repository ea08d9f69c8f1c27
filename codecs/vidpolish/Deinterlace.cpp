// Deinterlacing: two fields woven into a frame (with the optional line filter), or one field doubled.
#include <cstring>

#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/FrameShape.h"

namespace Vidpolish {
namespace {

// The five-tap vertical filter runs on rows 3, 5, 7, ... while k < rows - 3, top to bottom; planes
// of fewer than six rows have no row 3 with two rows below it and stay as they are.
bool IsFilteredRow(int k, int rows) {
    return rows >= 6 && k >= 3 && (k == 3 || k < rows - 3);
}

// Field rows are a stride of two frame rows apart, too far for the hardware to fetch them ahead.
constexpr int kPrefetchPairs = 2;
void PrefetchRow(const uint8_t* row, int width) {
    for (int x = 0; x < width; x += 64) {
        __builtin_prefetch(row + x);
    }
}

// Interleaves `pairs` rows of each field: even rows of `out` from `first`, odd ones from `second`.
// With `filterRows` (the woven height) each filtered row is done as soon as the two rows below it
// are woven, while its neighbours are still in the caches; rows stay in top-to-bottom order. A row
// that will be filtered is not copied first: the filter reads it from its field and writes it once.
void WeavePlane(const Kernels& kernels, const ConstPlane& first, const ConstPlane& second, const Plane& out,
                int pairs, int width, int filterRows) {
    auto filtered = [&](int k) { return filterRows > 0 && IsFilteredRow(k, filterRows); };
    for (int p = 0; p < pairs; ++p) {
        if (p + kPrefetchPairs < pairs) {
            PrefetchRow(first.Row(p + kPrefetchPairs), width);
            PrefetchRow(second.Row(p + kPrefetchPairs), width);
        }
        std::memcpy(out.Row(2 * p), first.Row(p), static_cast<size_t>(width));
        const int k = 2 * p - 1;
        if (filtered(k)) {
            // Row k + 2 is not woven yet: its field row is what the filter would find there.
            kernels.lineFilterRow(out.Row(k), second.Row(p - 1), out.Row(k - 2), out.Row(k - 1), out.Row(k + 1),
                                  second.Row(p), width);
        }
        if (!filtered(2 * p + 1) || p + 1 >= pairs) {
            std::memcpy(out.Row(2 * p + 1), second.Row(p), static_cast<size_t>(width));
        }
    }
}

// Field rows r at 2r, their rounded mean with row r + 1 at 2r + 1, the last row twice.
void DoublePlane(const Kernels& kernels, const ConstPlane& field, const Plane& out, int width, int rows) {
    if (rows <= 0) {
        return;
    }
    for (int r = 0; r + 1 < rows; ++r) {
        if (r + 1 + kPrefetchPairs < rows) {
            PrefetchRow(field.Row(r + 1 + kPrefetchPairs), width);
        }
        std::memcpy(out.Row(2 * r), field.Row(r), static_cast<size_t>(width));
        kernels.averageRow(field.Row(r), field.Row(r + 1), out.Row(2 * r + 1), width);
    }
    std::memcpy(out.Row(2 * rows - 2), field.Row(rows - 1), static_cast<size_t>(width));
    std::memcpy(out.Row(2 * rows - 1), field.Row(rows - 1), static_cast<size_t>(width));
}

}  // namespace

int Weave(const Kernels& kernels, const PostprocessFrame* first, const PostprocessFrame* second,
          PostprocessFrame* out, int filter) {
    if (!IsUsableFrame(first) || !IsUsableFrame(second) || !IsUsableFrame(out)) {
        return -1;
    }
    const int width = first->width;
    const int rows = first->height + second->height;
    const int pairs = rows / 2;
    const int chromaPairs = rows / 4;
    const bool fieldsHoldRows = first->height >= pairs && second->height >= pairs &&
                                first->height / 2 >= chromaPairs && second->height / 2 >= chromaPairs;
    if (second->width < width || out->width < width || out->height < rows || !fieldsHoldRows) {
        return -1;
    }
    const bool filterLuma = filter == 2 || filter == 4;
    const bool filterChroma = filter == 4;
    WeavePlane(kernels, LumaOf(*first), LumaOf(*second), LumaOf(*out), pairs, width, filterLuma ? rows : 0);
    WeavePlane(kernels, CbOf(*first), CbOf(*second), CbOf(*out), chromaPairs, width / 2,
               filterChroma ? rows / 2 : 0);
    WeavePlane(kernels, CrOf(*first), CrOf(*second), CrOf(*out), chromaPairs, width / 2,
               filterChroma ? rows / 2 : 0);
    return 0;
}

int DoubleLines(const Kernels& kernels, const PostprocessFrame* field, PostprocessFrame* out) {
    if (!IsUsableFrame(field) || !IsUsableFrame(out)) {
        return -1;
    }
    if (out->width < field->width || out->height < 2 * field->height) {
        return -1;
    }
    DoublePlane(kernels, LumaOf(*field), LumaOf(*out), field->width, field->height);
    DoublePlane(kernels, CbOf(*field), CbOf(*out), field->width / 2, field->height / 2);
    DoublePlane(kernels, CrOf(*field), CrOf(*out), field->width / 2, field->height / 2);
    return 0;
}

}  // namespace Vidpolish
