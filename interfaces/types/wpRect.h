#pragma once
// A rectangle of four floats in window pixels (or grid units, as the caller says).

struct wpRect {
    float left;
    float top;
    float right;
    float bottom;
};
static_assert(sizeof(wpRect) == 16);
