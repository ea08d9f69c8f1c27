#pragma once
// The camera's analysis rules and alarms (JSON inside the play library's analysis data) as the fixed
// records of the overlay drawer. Free functions without state: several players' analysis threads may
// convert at once. Points are copied unchanged, on the 0..8191 grid of the video.
#include <json/json.h>

#include <cstdint>
#include <vector>

#include "sdkshelf/sketchlay/SketchlayApi.h"

namespace Avcore {

using SketchlayApi::IvsAlarmRecord;
using SketchlayApi::IvsPoint;
using SketchlayApi::IvsPolygon;
using SketchlayApi::IvsRuleList;
using SketchlayApi::IvsRuleRecord;

constexpr int kMaxPolygonPoints = 32;
constexpr int kMaxExcludeRegions = 10;
constexpr int kMaxAlarmObjects = 64;
constexpr int32_t kUnknownRuleType = 65535;

// Fills `list` from a rule text ("VideoAnalyseRule", "VideoAnalyseModule"). False and `list`
// untouched for a null text or one without "VideoAnalyseRule"; false with count 0 for a text that
// does not parse. Clears `drawFlag` for rules of a class drawn its own way. The records block is
// the caller's: FreeAnalyseRules releases it.
bool ConvertAnalyseRules(const char* text, IvsRuleList& list, bool& drawFlag);
void FreeAnalyseRules(IvsRuleList& list);

// Appends the alarm records of an event text ("Event"); true when `alarms` is not empty afterwards.
bool ConvertAnalyseEvents(const char* text, std::vector<IvsAlarmRecord>& alarms);

// Reads [x, y] entries (at most maxCount) into points[i], adding one to `count` per point read
// (kept within the table's 32); a polygon whose points all equal the first counts 0.
void ReadPolygonPoints(IvsPoint* points, const Json::Value& array, int maxCount, int32_t& count);
// "ExcludeRegion" of the node: at most 10 polygons of at most 32 points; true when one was read.
bool ConvertExcludeRegion(const Json::Value& node, IvsPolygon* regions, int32_t& count);

// The steps, for the parsers and the tests.
bool ConvertOneRule(const Json::Value& rule, bool& drawFlag, std::vector<IvsRuleRecord>& records);
void ConvertRuleHeader(const Json::Value& rule, IvsRuleRecord& record);
void ConvertRuleShapes(const Json::Value& node, IvsRuleRecord& record);
void ConvertModuleRegion(const Json::Value& module, IvsRuleList& list);
void ConvertEventToAlarm(const Json::Value& event, std::vector<IvsAlarmRecord>& alarms);

}  // namespace Avcore
