#pragma once
// The drawing records and callback types shared by the rule overlay engine and its callers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "interfaces/Ruledraw/MemberCallback.h"

// A point in window pixels of the video area.
struct FloatPoint {
    float x;
    float y;
};

// A colour as the engine keeps it: alpha first (0..1), then red, green and blue (0..255).
struct DrawColour {
    float alpha;
    float red;
    float green;
    float blue;
};

// The font of a text: its colour, its size and its NUL-terminated name. A new one is opaque black,
// size 0, with an all-zero name.
struct FontRecord {
    DrawColour colour{1.0f, 0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    char fontName[32] = {};
};
static_assert(sizeof(FontRecord) == 52);
static_assert(offsetof(FontRecord, fontName) == 20);

// Where every result of the engine goes: (output type, record, count); the answer is not read.
using OutputDelegate = MemberCallback<bool, int, const void*, int>;
// Decides before a pointer event is handled whether it is kept: (x, y) -> keep.
using MouseFilter = MemberCallback<bool, float, float>;
// Sees the points of every grid conversion: (x, y pairs, count, mode); may change both.
using PointHook = MemberCallback<void, float*, int*, int>;
// Asked by a layer drawing context to draw the engine into it.
using RedrawCallback = MemberCallback<int, int, int>;

extern "C" {
// The display text of a key, written into out: callback(out, key, user).
using TextCallback = std::string* (*)(std::string* out, const char* key, intptr_t user);
// The display text of a key, or null or "" when there is none.
using TranslateCallback = const char* (*)(const char* key, intptr_t user);
}
