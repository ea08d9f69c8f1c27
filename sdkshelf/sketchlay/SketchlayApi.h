#pragma once
// The overlay drawer's C interface, shared by the drawer stand-in and by its callers: records,
// callback types and the exported functions. Callers never link the drawer; they resolve each
// function by name in the module "Sdkshelf\Sketchlay" and call it through the matching pointer type
// (`SketchlayApi::Fn::...`). Every function answers an int: nonzero is success. Every function but
// SKETCH_SetStringEncodeType takes the play-library port whose pictures the drawing belongs to.
#include <cstddef>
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

// ---- Records the drawer takes (built by the media component in zeroed memory) ----

struct IvsPoint {
    int32_t x;
    int32_t y;
};
struct IvsPolygon {
    int32_t count;
    IvsPoint points[32];
};
static_assert(sizeof(IvsPolygon) == 260);

// One analysis rule as the drawer draws it; points on the 0..8191 grid of the video.
struct IvsRuleRecord {
    int32_t size;  // 4472
    int32_t ruleType;
    int32_t enable;
    int32_t direction;
    uint8_t reserved0[4];
    uint8_t actions[4];
    uint8_t reserved1[680];
    char name[128];
    int32_t lineCount;
    IvsPoint linePoints[32];
    int32_t regionCount;
    IvsPoint regionPoints[32];
    int32_t detectAreaCount;
    IvsPoint detectAreaPoints[32];
    IvsPolygon excludeRegions[10];
    int32_t excludeRegionCount;
    int32_t areaId;
    IvsPoint directionPoints[2];
    IvsPoint centerPoint;
    uint8_t noBlink;
    uint8_t reserved2[227];
};
static_assert(sizeof(IvsRuleRecord) == 4472);
static_assert(offsetof(IvsRuleRecord, actions) == 20);
static_assert(offsetof(IvsRuleRecord, name) == 704);
static_assert(offsetof(IvsRuleRecord, lineCount) == 832);
static_assert(offsetof(IvsRuleRecord, linePoints) == 836);
static_assert(offsetof(IvsRuleRecord, regionCount) == 1092);
static_assert(offsetof(IvsRuleRecord, regionPoints) == 1096);
static_assert(offsetof(IvsRuleRecord, detectAreaCount) == 1352);
static_assert(offsetof(IvsRuleRecord, detectAreaPoints) == 1356);
static_assert(offsetof(IvsRuleRecord, excludeRegions) == 1612);
static_assert(offsetof(IvsRuleRecord, excludeRegionCount) == 4212);
static_assert(offsetof(IvsRuleRecord, areaId) == 4216);
static_assert(offsetof(IvsRuleRecord, directionPoints) == 4220);
static_assert(offsetof(IvsRuleRecord, centerPoint) == 4236);
static_assert(offsetof(IvsRuleRecord, noBlink) == 4244);

// The rules handed over at once: the size field carries sizeof(IvsRuleList); the records belong to
// whoever filled the list.
struct IvsRuleList {
    int32_t size;
    int32_t count;
    IvsRuleRecord* records;
};
static_assert(sizeof(IvsRuleList) == 16);

struct IvsAlarmObject {
    int32_t objectId;
    uint8_t reserved[676];
};
static_assert(sizeof(IvsAlarmObject) == 680);

// One alarm of a frame.
struct IvsAlarmRecord {
    char code[128];
    char ruleName[128];
    uint8_t parkedNumber;
    uint8_t reserved0[27];
    int32_t action;
    uint8_t reserved1[4];
    int32_t objectCount;
    IvsAlarmObject objects[64];
    int32_t classIndex;
    uint8_t reserved2[4];
};
static_assert(sizeof(IvsAlarmRecord) == 43824);
static_assert(offsetof(IvsAlarmRecord, ruleName) == 128);
static_assert(offsetof(IvsAlarmRecord, parkedNumber) == 256);
static_assert(offsetof(IvsAlarmRecord, action) == 284);
static_assert(offsetof(IvsAlarmRecord, objectCount) == 292);
static_assert(offsetof(IvsAlarmRecord, objects) == 296);
static_assert(offsetof(IvsAlarmRecord, classIndex) == 43816);

// Track display settings (general configuration kind 14).
struct IvsTrackConfig {
    int32_t size;  // 136
    int32_t command;
    int32_t objectId;
    uint16_t objectKind;
    uint16_t shape;
    uint8_t plainFlag;
    uint8_t stopFlag;
    uint8_t reserved0[2];
    int32_t mask;
    int32_t colour;  // 0x00BBGGRR
    uint8_t reserved1[4];
    int32_t value32;
    int32_t value36;
    uint8_t reserved2;
    uint8_t boxTailOff;
    uint8_t reserved3[94];
};
static_assert(sizeof(IvsTrackConfig) == 136);
static_assert(offsetof(IvsTrackConfig, objectKind) == 12);
static_assert(offsetof(IvsTrackConfig, stopFlag) == 17);
static_assert(offsetof(IvsTrackConfig, mask) == 20);
static_assert(offsetof(IvsTrackConfig, colour) == 24);
static_assert(offsetof(IvsTrackConfig, value36) == 36);
static_assert(offsetof(IvsTrackConfig, boxTailOff) == 41);

// A mark on one object: the track configuration with command 1, the mark value in objectKind.
using IvsMarkRecord = IvsTrackConfig;

// Rule text settings (general configuration kind 3).
struct IvsTextConfig {
    int32_t size;  // 260
    int32_t selection;
    int32_t ruleType;
    char ruleName[168];
    int32_t subKind;
    uint8_t specialRules;
    uint8_t byType;
    uint8_t reserved0[2];
    int32_t flags;
    int32_t colour;
    uint8_t textSize;
    uint8_t reserved1[3];
    uint8_t posFlag;
    uint8_t refPos;
    uint8_t reserved2[2];
    int32_t absX;
    int32_t absY;
    uint8_t reserved3[48];
};
static_assert(sizeof(IvsTextConfig) == 260);
static_assert(offsetof(IvsTextConfig, subKind) == 180);
static_assert(offsetof(IvsTextConfig, flags) == 188);
static_assert(offsetof(IvsTextConfig, textSize) == 196);
static_assert(offsetof(IvsTextConfig, posFlag) == 200);
static_assert(offsetof(IvsTextConfig, absX) == 204);

// The hit test of an object (control command 6): the point in, the object ID and its mark value out.
struct IvsHitRecord {
    int32_t xOrObjectId;
    int32_t y;
    uint8_t reserved0[88];
    uint16_t markValue;
    uint8_t reserved1[30];
};
static_assert(sizeof(IvsHitRecord) == 128);
static_assert(offsetof(IvsHitRecord, markValue) == 96);

// A tracked object of a track packet (types 6 and 7) as the stand-in's analysis packets carry it:
// int32 count, then this many records; boxes in the packet's coordinate range.
struct TrackObject {
    int32_t objectId;
    int32_t objectClass;
    TrackBox box;
};
static_assert(sizeof(TrackObject) == 16);

// An object of an extra-draw buffer of type 1 (1,232 bytes each), the fields callers read.
constexpr int kExtraObjectSize = 1232;
constexpr int kExtraRegionsSize = 11492;
constexpr int kExtraLanesSize = 103200;

extern "C" {
// The drawer asks for the display text of a key: (key, key length, out, out length in/out, user).
using TranslateCallback = int (*)(const char* key, int keyLength, char* out, int* outLength, void* user);
// The drawer hands extra buffers while it paints: (type, buffer, length, user).
using DrawExtraCallback = void (*)(int type, void* buffer, int length, void* user);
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
    X(ESKETCH_, SetIVSDisplayRegion, (int port, const int* region, int enable))                      \
    X(SKETCH_, Open, (int port))                                                                     \
    X(SKETCH_, Close, (int port))                                                                    \
    X(SKETCH_, SetEnable, (int port, int item, int value))                                           \
    X(SKETCH_, Reset, (int port, int item))                                                          \
    X(SKETCH_, SetPen, (int port, int pen, int style, int width, int colour))                        \
    X(SKETCH_, Ioctl, (int port, int command, void* record, int length))                             \
    X(SKETCH_, SetTranslateCallback, (int port, SketchlayApi::TranslateCallback callback, void* user)) \
    X(SKETCH_, SetDrawExtraCallback, (int port, SketchlayApi::DrawExtraCallback callback, void* user)) \
    X(SKETCH_, SetTrackEx2Config, (int port, int a, int b, int c, int d))                            \
    X(SKETCH_, SetTrackEX2Sharp, (int port, int sharp))                                              \
    X(SKETCH_, SetLifeCount, (int port, int kind, int frames))                                       \
    X(SKETCH_, SetTrackObjectColor, (int port, int kind, int objectId, int colour, int a, int b))    \
    X(SKETCH_, IVSGeneralConfig, (int port, int kind, void* record, int length))                     \
    X(SKETCH_, InputRuleDataEx, (int port, int kind, void* block, int value))                        \
    X(SKETCH_, InputAlarmDataEx, (int port, int kind, void* block, int length))                      \
    X(SKETCH_, InputTrackData, (int port, int kind, char* buffer, int lengthA, int lengthB))         \
    X(SKETCH_, InputTrackDataEx2, (int port, int type, char* buffer, int lengthA, int lengthB))      \
    X(SKETCH_, InputMoveCheckData, (int port, int kind, char* buffer, int lengthA, int lengthB))     \
    X(SKETCH_, InputJsonData, (int port, const char* text, int length, int value))                   \
    X(SKETCH_, Draw, (int port, void* dc, void* window, int value))                                  \
    X(SKETCH_, ClearRulesetupData, (int port, int kind))                                             \
    X(SKETCH_, ExtraEllipse, (int port, const int* rect, int colour))                                \
    X(SKETCH_, ExtraRectangle, (int port, const int* rect, int colour, int width))                   \
    X(SKETCH_, ExtraPolyLine, (int port, const int* points, int count, int colour, int width))       \
    X(SKETCH_, ExtraText, (int port, const char* text, const int* position, int colour, int size,    \
                           int a, int b, int c))
// clang-format on

// Function pointer types: SketchlayApi::Fn::SetShowTrackType and so on.
namespace Fn {
#define SKETCHLAY_POINTER_TYPE(prefix, name, params) using name = int(*) params;
SKETCHLAY_FUNCTIONS(SKETCHLAY_POINTER_TYPE)
#undef SKETCHLAY_POINTER_TYPE
}  // namespace Fn

}  // namespace SketchlayApi
