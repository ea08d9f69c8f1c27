#pragma once
// The analysis library's C interface, shared by its stand-in and its callers: the two conversions
// between analysis-configuration JSON and fixed binary records, the commands, the record sizes and
// the offsets of the record fields that callers read and write. Callers resolve the functions by
// name from "Scenekit.so" and call them through the pointer types below. All integers are
// little-endian int32 unless said otherwise; points are {int32 x; int32 y} on the 0..8191 grid.
#include <cstdint>

namespace ScenekitApi {

extern "C" {
// Fills record from the JSON text; non-zero on success. 0 leaves the record as it was.
using ParseDataFn = int (*)(const char* command, const char* json, void* record, int recordSize, int* extra);
// Writes the record's JSON text, NUL-terminated, into jsonOut; non-zero on success. 0 leaves jsonOut as it
// was.
using PacketDataFn = int (*)(const char* command, const void* record, int recordSize, char* jsonOut,
                             int jsonOutSize);
}

// Commands.
inline constexpr const char* kRuleCommand = "VideoAnalyseRule";
inline constexpr const char* kModuleCommand = "VideoAnalyseModule";
inline constexpr const char* kGlobalCommand = "VideoAnalyseGlobal";
inline constexpr const char* kGlobalVideoCommand = "VideoAnalyseGlobalVideo";
inline constexpr const char* kGlobalAllCommand = "VideoAnalyseGlobalALL";
inline constexpr const char* kLineShapeCommand = "LineShape";
inline constexpr const char* kRuleRectCommand = "RuleRect";
inline constexpr const char* kObjectSizeCommand = "ObjectSize";

// A polygon field: int32 count, then room for 30 points.
inline constexpr int kPolygonSize = 244;
inline constexpr int kPolygonRoom = 30;

// Record sizes.
inline constexpr int kRuleRecordSize = 31472;
inline constexpr int kRuleRoom = 200;
inline constexpr int kRuleTableSize = 8 + kRuleRoom * kRuleRecordSize;  // count, unused, records
inline constexpr int kModuleRecordSize = 6048;
inline constexpr int kModuleRoom = 16;
inline constexpr int kModuleTableSize = 8 + kModuleRoom * kModuleRecordSize;
inline constexpr int kGlobalRecordSize = 81808;
inline constexpr int kLineShapeItemSize = 500;
inline constexpr int kLineShapeRoom = 200;
inline constexpr int kLineShapeTableSize = 4 + kLineShapeRoom * kLineShapeItemSize;  // count, items
inline constexpr int kRectangleRecordSize = 1152;
inline constexpr int kObjectSizeRecordSize = 512;
inline constexpr int kSceneSize = 2144;
static_assert(kRuleTableSize == 6294408);
static_assert(kModuleTableSize == 96776);
static_assert(kLineShapeTableSize == 100004);

// Rule record header.
namespace Rule {
inline constexpr int kEnable = 0;  // uint8
inline constexpr int kName = 1;    // char[256]
inline constexpr int kNameSize = 256;
inline constexpr int kTypeName = 257;  // char[128]
inline constexpr int kTypeNameSize = 128;
inline constexpr int kPresetId = 2440;
// The parts of the rule types whose direction or shape the engine writes directly.
inline constexpr int kCrossLinePart = 2448;    // direction at +0
inline constexpr int kFencePart = 2896;        // direction at +0
inline constexpr int kCrossRegionPart = 3584;  // direction at +0
inline constexpr int kCountingAreaPart = 7996;
inline constexpr int kCountingDirection = kCountingAreaPart + 624;
inline constexpr int kCountingAreaShape = kCountingAreaPart + 628;
static_assert(kCountingDirection == 8620);
static_assert(kTypeName + kTypeNameSize <= kPresetId);
}  // namespace Rule

// Module record.
namespace Module {
inline constexpr int kEnable = 0;  // uint8
inline constexpr int kId = 4;
inline constexpr int kName = 8;  // char[128]
inline constexpr int kNameSize = 128;
inline constexpr int kDetectRegion = 2836;  // polygon
inline constexpr int kTrackRegion = 3080;   // polygon
inline constexpr int kExcludeCount = 3324;
inline constexpr int kExcludeRegions = 3328;  // 10 polygons
inline constexpr int kExcludeRoom = 10;
}  // namespace Module

// Global record.
namespace Global {
inline constexpr int kLaneCount = 176;
inline constexpr int kLanes = 180;
inline constexpr int kLaneSize = 1128;
inline constexpr int kLaneRoom = 33;  // as many as fit before the main direction
inline constexpr int kLaneId = 0;
inline constexpr int kLaneNumber = 4;
inline constexpr int kLaneLeftLine = 140;   // polygon
inline constexpr int kLaneRightLine = 384;  // polygon
inline constexpr int kLaneLeftLineStyle = 628;
inline constexpr int kLaneRightLineStyle = 632;
inline constexpr int kLaneDetectLine = 880;   // polygon
inline constexpr int kMainDirection = 37692;  // polygon
inline constexpr int kSceneCount = 37952;
inline constexpr int kScenes = 37960;
inline constexpr int kSceneRoom = 10;
inline constexpr int kSceneArea = 248;  // polygon
inline constexpr int kSceneRulerCount = 492;
inline constexpr int kSceneRulers = 496;
inline constexpr int kRulerSize = 152;  // x1, y1, x2, y2, double length, char typeName[128]
inline constexpr int kRulerRoom = 10;
inline constexpr int kRulerLength = 16;
inline constexpr int kRulerTypeName = 24;
inline constexpr int kStereoEntries = 59400;
inline constexpr int kStereoSize = 380;
inline constexpr int kStereoRoom = 10;
inline constexpr int kStereoArea = 0;    // polygon
inline constexpr int kStereoName = 252;  // char[128]
inline constexpr int kParkingCount = 63204;
inline constexpr int kParkingEntries = 63208;
inline constexpr int kParkingSize = 620;
inline constexpr int kParkingRoom = 30;
inline constexpr int kParkingNumber = 0;
inline constexpr int kParkingName = 4;    // char[128]
inline constexpr int kParkingArea = 132;  // polygon
// What the calibration write-back may pass from scene 0 to the end of the record.
inline constexpr int kFromScene0 = kGlobalRecordSize - kScenes;
static_assert(kFromScene0 == 43848);
static_assert(kParkingEntries + kParkingRoom * kParkingSize == kGlobalRecordSize);
}  // namespace Global

// Line-shape item, at 4 + 500 * i of the table.
namespace LineShape {
inline constexpr int kPoints = 0;  // polygon
inline constexpr int kName = 244;  // char[128]
inline constexpr int kType = 372;  // char[128], "twoPntVerLine" for a vertical two-point line
inline constexpr int kTextSize = 128;
}  // namespace LineShape

// Rectangle record: x1, y1, x2, y2 at 0..15; the second rectangle of a double filter at 16..31.
namespace Rectangle {
inline constexpr int kFirst = 0;
inline constexpr int kSecond = 16;
inline constexpr int kName = 1024;  // char[128]
inline constexpr int kNameSize = 128;
}  // namespace Rectangle

// Object-size record.
namespace ObjectSize {
inline constexpr int kMaxWidth = 0;
inline constexpr int kMaxHeight = 4;
inline constexpr int kMinWidth = 8;
inline constexpr int kMinHeight = 12;
}  // namespace ObjectSize

}  // namespace ScenekitApi
