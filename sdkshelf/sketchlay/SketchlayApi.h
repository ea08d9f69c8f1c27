#pragma once
// The overlay drawer's C interface, shared by the drawer stand-in and by its callers: records,
// callback types and the exported functions. Callers never link the drawer; they resolve each
// function by name in the module "Sdkshelf\Sketchlay" and call it through the matching pointer type
// (`SketchlayApi::Fn::...`). Every function answers an int: nonzero is success. Every function but
// SKETCH_SetStringEncodeType takes the play-library port whose pictures the drawing belongs to.
#include <cstdint>

namespace SketchlayApi {

constexpr const char* kModule = "Sdkshelf\\Sketchlay";

// Event kinds of the per-target callback.
constexpr int kTargetAppear = 1;
constexpr int kTargetMove = 2;
constexpr int kTargetDisappear = 3;

// A target's box: centre and half sizes in the coordinate range of the analysis data (0..1023 or
// 0..8191).
struct TrackBox {
    int16_t x;
    int16_t y;
    int16_t halfWidth;
    int16_t halfHeight;
};
static_assert(sizeof(TrackBox) == 8);

extern "C" {
// One target as the drawer follows it: (object id, sub id, event kind, class, box, box valid,
// user). Called on the drawer's own thread.
using DrawOneTrackCallback = void (*)(int objectId, int subId, int eventKind, int objectClass,
                                      const TrackBox* box, int boxValid, void* user);
}

// Every exported function: X(prefix, name, parameter list); the export is prefix##name.
// clang-format off
#define SKETCHLAY_FUNCTIONS(X)                                                                       \
    X(SKETCH_, SetStringEncodeType, (int type))                                                      \
    X(SKETCH_, SetShowTrackType, (int port, int type))                                               \
    X(SKETCH_, SetDrawOneTrackCallback, (int port, SketchlayApi::DrawOneTrackCallback callback,      \
                                         void* user))                                                \
    X(SKETCH_, SetRuleTrackAlarm, (int port, const char* rule, int enable))                          \
    X(ESKETCH_, SetIVSDisplayRegion, (int port, const int* region, int enable))
// clang-format on

// Function pointer types: SketchlayApi::Fn::SetShowTrackType and so on.
namespace Fn {
#define SKETCHLAY_POINTER_TYPE(prefix, name, params) using name = int(*) params;
SKETCHLAY_FUNCTIONS(SKETCHLAY_POINTER_TYPE)
#undef SKETCHLAY_POINTER_TYPE
}  // namespace Fn

}  // namespace SketchlayApi
