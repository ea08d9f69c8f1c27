/*
 * Views of one plane's samples that own no memory, so the buffer must outlive them and copies of a
 * view share its pixels.
 */
#pragma once
// One plane of a picture as the filters see it.
#include <cstddef>
#include <cstdint>

namespace Vidpolish {

struct Plane {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    uint8_t* Row(int row) const { return data + row * stride; }
};

struct ConstPlane {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    ConstPlane() = default;
    ConstPlane(const uint8_t* d, int w, int h, ptrdiff_t s) : data(d), width(w), height(h), stride(s) {}
    // Left implicit so that a writable Plane can be passed wherever a ConstPlane is read.
    ConstPlane(const Plane& p)
        : data(p.data), width(p.width), height(p.height), stride(p.stride) {}  // NOLINT
    const uint8_t* Row(int row) const { return data + row * stride; }
};

}  // namespace Vidpolish
