/*
 * Turns two kinds of camera text into flat records. Rules go from ConvertAnalyseRules through
 * ConvertOneRule, which picks a path by the rule's class; the general path runs ConvertRuleHeader
 * and then ConvertRuleShapes, an order that matters because the direction step reads the rule
 * type. Records are gathered in a vector, copied to a heap block, and only then completed by
 * ConvertModuleRegion. Events go from ConvertAnalyseEvents to a converter chosen by event code.
 * ReadPolygonPoints adds to its count, so records start zeroed, and Guarded turns JSON exceptions
 * into false at both entries.
 */
#include "media/events/AnalyseConverter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "framework/JsonText.h"
#include "media/events/AnalysisJson.h"
#include "media/events/AnalysisNameTables.h"
#include "media/events/CExcludeRegionParserFactory.h"

namespace Avcore {

namespace {

using AnalysisJson::Bool;
using AnalysisJson::Entry;
using AnalysisJson::Int;
using AnalysisJson::Member;
using AnalysisJson::Present;
using AnalysisJson::Text;

// Each stop line takes two region points, so 16 lines fill 32, as many as kMaxPolygonPoints
// allows.
constexpr int kMaxStopLines = 16;
// Marks an action slot without an entry; 0 cannot, since it stands for "Appear".
constexpr uint8_t kNoAction = 255;

// Copies at most 127 characters and ends them with a zero.
void CopyName(char (&target)[128], const std::string& text) {
    const size_t length = std::min(text.size(), sizeof(target) - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

IvsRuleRecord NewRuleRecord() {
    IvsRuleRecord record;
    // Zeroed counts are a precondition of ReadPolygonPoints, which adds to the count it is given.
    std::memset(&record, 0, sizeof(record));
    record.size = sizeof(IvsRuleRecord);
    return record;
}

bool IsTextEqual(const Json::Value& value, const char* text) {
    // The kind is checked first, as asString would also turn a number into text and would throw
    // for an array or object.
    return value.isString() && value.asString() == text;
}

int ArrayLimit(const Json::Value& array, int limit) {
    return array.isArray() ? std::min(static_cast<int>(array.size()), limit) : 0;
}

// The action bytes; true when one of them was "Cross".
bool ConvertRuleAction(const Json::Value& actions, IvsRuleRecord& record) {
    bool cross = false;
    const int used = ArrayLimit(actions, 4);
    for (int i = 0; i < 4; ++i) {
        // Slots past the array's end get kNoAction: ["Appear", "Cross"] gives 0, 3, 255, 255 and
        // returns true.
        if (i >= used) {
            record.actions[i] = kNoAction;
            continue;
        }
        const Json::Value& action = actions[static_cast<Json::ArrayIndex>(i)];
        if (action.isNull()) {
            record.actions[i] = kNoAction;
            continue;
        }
        const std::string word = Text(action);
        if (word == "Appear") {
            record.actions[i] = 0;
        } else if (word == "Disappear") {
            record.actions[i] = 1;
        } else if (word == "Inside") {
            record.actions[i] = 2;
        } else if (word == "Cross") {
            record.actions[i] = 3;
            cross = true;
        }
    }
    return cross;
}

void ConvertActionAndDirection(const Json::Value& node, IvsRuleRecord& record) {
    const Json::Value& actions = Member(node, "Action");
    bool cross = false;
    if (Present(actions)) {
        cross = ConvertRuleAction(actions, record);
    }
    const Json::Value& direction = Member(node, "Direction");
    // For type 3, "CrossRegionDetection", a direction counts only with a crossing: ["Inside"] with
    // "Enter" gives -1, ["Cross"] with "Enter" gives 0. Without any "Action" the direction is read
    // as it stands. The rule type must be set before this runs.
    if (!Present(direction) || (Present(actions) && record.ruleType == 3 && !cross)) {
        record.direction = -1;
        return;
    }
    if (direction.isString()) {
        record.direction = LookupNamedValue(DirectionTable, kDirectionRows, direction.asCString());
        return;
    }
    // A direction drawn as two points goes to directionPoints instead of through the name table.
    // The number is set to -1 when the first point lies off 0,0; otherwise it keeps what the
    // caller put there.
    if (direction.isArray()) {
        int32_t count = 0;
        ReadPolygonPoints(record.directionPoints, direction, 2, count);
        if (count > 0 && (record.directionPoints[0].x != 0 || record.directionPoints[0].y != 0)) {
            record.direction = -1;
        }
    }
}

void ConvertStopLines(const Json::Value& lines, IvsRuleRecord& record) {
    const int used = ArrayLimit(lines, kMaxStopLines);
    record.regionCount = 2 * used;
    for (int i = 0; i < used; ++i) {
        const Json::Value& line = lines[static_cast<Json::ArrayIndex>(i)];
        for (int end = 0; end < 2; ++end) {
            const Json::Value& point = Entry(line, static_cast<Json::ArrayIndex>(end));
            IvsPoint& target = record.regionPoints[2 * i + end];
            target.x = Int(Entry(point, 0));
            target.y = Int(Entry(point, 1));
        }
    }
}

// An unknown type leaves -1 here and the caller drops the record; ConvertRuleHeader stores
// kUnknownRuleType in that case and the record is kept.
void ConvertRuleTypeAndEnableInto(const Json::Value& rule, IvsRuleRecord& record, bool& typeKnown) {
    record.enable = Bool(Member(rule, "Enable")) ? 1 : 0;
    const std::string type = Text(Member(rule, "Type"));
    record.ruleType = LookupNamedValue(RuleTypeTable, kRuleTypeRows, type.c_str());
    typeKnown = record.ruleType > 0;
}

// Gives one record per region, all carrying the rule's type, with the shapes read from the region
// itself rather than from "Config". As the type is the same for each region, the last result
// speaks for all; an empty array gives false.
bool ConvertPeopleStatRegions(const Json::Value& rule, std::vector<IvsRuleRecord>& records) {
    const Json::Value& regions = Member(Member(rule, "Config"), "PeopleStatRegions");
    if (!regions.isArray()) {
        return false;
    }
    bool result = false;
    for (const Json::Value& region : regions) {
        IvsRuleRecord record = NewRuleRecord();
        record.direction = -1;
        bool typeKnown = false;
        ConvertRuleTypeAndEnableInto(rule, record, typeKnown);
        result = typeKnown;
        if (!typeKnown) {
            continue;
        }
        CopyName(record.name, Text(Member(region, "Name")));
        ConvertRuleShapes(region, record);
        records.push_back(record);
    }
    return result;
}

// Gives one record per parking space, across all groups. Each starts from the rule's header and
// the shapes of the shared "Config"; a name of the space's own then replaces the rule's.
bool ConvertParkingConfig(const Json::Value& rule, std::vector<IvsRuleRecord>& records) {
    const Json::Value& config = Member(rule, "Config");
    const Json::Value& groups = Member(config, "ParkingGroup");
    if (!groups.isArray()) {
        return false;
    }
    for (const Json::Value& group : groups) {
        const Json::Value& spaces = Member(group, "ParkingArray");
        if (!spaces.isArray()) {
            continue;
        }
        for (const Json::Value& space : spaces) {
            IvsRuleRecord record = NewRuleRecord();
            record.direction = -1;
            ConvertRuleHeader(rule, record);
            ConvertRuleShapes(config, record);
            const Json::Value& region = Member(space, "Region");
            if (Present(region)) {
                std::memset(record.regionPoints, 0, sizeof(record.regionPoints));
                ReadPolygonPoints(record.regionPoints, region, kMaxPolygonPoints, record.regionCount);
            }
            const Json::Value& centre = Member(space, "CenterPoint");
            if (Present(centre)) {
                record.centerPoint = {Int(Entry(centre, 0)), Int(Entry(centre, 1))};
            } else {
                // Marks a space without a centre, because 0,0 is a point of the grid.
                record.centerPoint = {-1, -1};
            }
            const Json::Value& name = Member(space, "Name");
            if (Present(name)) {
                CopyName(record.name, Text(name));
            }
            records.push_back(record);
        }
    }
    // Tells whether this rule gave a record only if the vector came in empty, as
    // ConvertAnalyseRules hands it over.
    return !records.empty();
}

bool HasParkingType(const Json::Value& rule) {
    const Json::Value& type = Member(rule, "Type");
    return IsTextEqual(type, "ParkingLimitDetection") || IsTextEqual(type, "ParkingStatusChangeDetection") ||
           IsTextEqual(type, "ParkingLotStatusDetection");
}

// ---- Events ----

IvsAlarmRecord NewAlarmRecord(const Json::Value& event) {
    IvsAlarmRecord record;
    // ConvertObjects and the event converters set just the fields they find, so the rest must read
    // as 0.
    std::memset(&record, 0, sizeof(record));
    CopyName(record.code, Text(Member(event, "Code")));
    const Json::Value& action = Member(event, "Action");
    // An event without "Action" keeps 0, the number of "Pulse"; for an unknown word
    // AlarmActionFromName gives -1.
    if (Present(action)) {
        record.action = AlarmActionFromName(Text(action).c_str());
    }
    return record;
}

int32_t ObjectIdOf(const Json::Value& object) {
    return Int(Member(object, "ObjectID"));
}

// IDs of the entries of an array (at most 64); the count is the array's, within the room.
void ObjectsOfArray(const Json::Value& array, IvsAlarmRecord& record, bool faceOrHuman) {
    const int used = ArrayLimit(array, kMaxAlarmObjects);
    record.objectCount = used;
    for (int i = 0; i < used; ++i) {
        const Json::Value& entry = array[static_cast<Json::ArrayIndex>(i)];
        // A null entry keeps its slot with ID 0, so later IDs stay at the index of their entry.
        if (!Present(entry)) {
            continue;
        }
        int32_t id = 0;
        // "FaceObject" is preferred to "HumanObject" when an entry has both; the entry's own
        // "ObjectID" is the last choice.
        if (faceOrHuman && Present(Member(entry, "FaceObject"))) {
            id = ObjectIdOf(Member(entry, "FaceObject"));
        } else if (faceOrHuman && Present(Member(entry, "HumanObject"))) {
            id = ObjectIdOf(Member(entry, "HumanObject"));
        } else {
            id = ObjectIdOf(entry);
        }
        record.objects[i].objectId = id;
    }
}

// The objects of an event's data node, first matching case.
void ConvertObjects(const std::string& code, const Json::Value& data, IvsAlarmRecord& record, bool powerLine) {
    if (Present(Member(data, "Objects"))) {
        ObjectsOfArray(Member(data, "Objects"), record, true);
        return;
    }
    // One object is assumed for the cases below, with ID 0 when none of them fits; the two array
    // cases overwrite the count with the array's.
    record.objectCount = 1;
    int32_t& first = record.objects[0].objectId;
    if ((code == "HelmetDetection" || code == "WorkClothesDetection") && Present(Member(data, "ObjectID"))) {
        first = Int(Member(data, "ObjectID"));
    } else if (powerLine && code == "PowerLineForeignDetection" && Present(Member(data, "ForeignMatterObjects"))) {
        ObjectsOfArray(Member(data, "ForeignMatterObjects"), record, false);
    } else if (code == "AirportVehicleDetect" && Present(Member(data, "VehicleObject"))) {
        ObjectsOfArray(Member(data, "VehicleObject"), record, false);
    } else if ((code == "TrafficParkingSpaceNoParking" || code == "TrafficParkingSpaceParking") &&
               Present(Member(data, "Vehicle"))) {
        first = ObjectIdOf(Member(data, "Vehicle"));
    } else if (code == "TrafficNonMotorRetrograde" && Present(Member(data, "NonMotor"))) {
        first = ObjectIdOf(Member(data, "NonMotor"));
    } else if (code == "TrafficVehicleInRoute" && Present(Member(data, "Vehicle"))) {
        first = ObjectIdOf(Member(data, "Vehicle"));
    } else if (Present(Member(data, "Object"))) {
        first = ObjectIdOf(Member(data, "Object"));
    }
}

void ConvertRegionListEvent(const Json::Value& event, std::vector<IvsAlarmRecord>& alarms) {
    const Json::Value& regions = Member(Member(event, "Data"), "RegionList");
    if (!regions.isArray()) {
        return;
    }
    for (const Json::Value& region : regions) {
        // The region must carry an ID, yet only its name goes into the record; a list without one
        // gives no alarm at all.
        if (!Present(Member(region, "RegionID"))) {
            continue;
        }
        IvsAlarmRecord record = NewAlarmRecord(event);
        CopyName(record.ruleName, Text(Member(region, "Name")));
        alarms.push_back(record);
    }
}

void ConvertParkingStatusEvent(const Json::Value& event, std::vector<IvsAlarmRecord>& alarms) {
    const Json::Value& status = Member(Member(event, "Data"), "ParkingStatus");
    const int used = ArrayLimit(status, kMaxAlarmObjects);
    for (int i = 0; i < used; ++i) {
        const Json::Value& entry = status[static_cast<Json::ArrayIndex>(i)];
        IvsAlarmRecord record = NewAlarmRecord(event);
        CopyName(record.ruleName, Text(Member(entry, "Name")));
        record.parkedNumber = static_cast<uint8_t>(Int(Member(entry, "ParkedNumber")) & 0xFF);
        alarms.push_back(record);
    }
}

void ConvertOpenData(const Json::Value& open, const std::string& code, IvsAlarmRecord& record) {
    if (Present(Member(open, "Name"))) {
        CopyName(record.ruleName, Text(Member(open, "Name")));
    }
    if (Present(Member(open, "Class"))) {
        record.classIndex = AnalyseClassToType(Text(Member(open, "Class")).c_str());
    }
    // The false shuts out the "ForeignMatterObjects" case, which applies to events read directly
    // from "Data".
    ConvertObjects(code, open, record, false);
}

void ConvertOpenDataEvent(const Json::Value& event, std::vector<IvsAlarmRecord>& alarms) {
    IvsAlarmRecord record = NewAlarmRecord(event);
    const Json::Value& open = Member(Member(event, "Data"), "OpenData");
    if (Present(open)) {
        ConvertOpenData(open, Text(Member(event, "Code")), record);
    }
    alarms.push_back(record);
}

template <class Work>
bool Guarded(Work work) {
    // Only JSON exceptions end here; others, such as a failed allocation, go on to the caller.
    try {
        return work();
    } catch (const Json::Exception&) {
        return false;  // a member of a shape no step expected
    }
}

}  // namespace

void ReadPolygonPoints(IvsPoint* points, const Json::Value& array, int maxCount, int32_t& count) {
    // The caller's limit is capped as well, so a larger one cannot write past 32 points.
    const int limit = std::min(maxCount, kMaxPolygonPoints);
    for (int i = 0; i < limit; ++i) {
        const Json::Value& entry = Entry(array, static_cast<Json::ArrayIndex>(i));
        // Entry gives null past the array's end, so a short array just runs out here, and the
        // check for two entries covers the direct indexing below.
        if (!entry.isArray() || entry.size() < 2) {
            continue;
        }
        count = std::min(count + 1, kMaxPolygonPoints);
        points[i] = {Int(entry[0]), Int(entry[1])};
    }
    // A single point stays counted; with two or more, one that differs from the first is enough.
    // Three times 5,5 counts 0, though the points remain written.
    if (count < 2) {
        return;
    }
    for (int i = 1; i < count; ++i) {
        if (points[i].x != points[0].x || points[i].y != points[0].y) {
            return;
        }
    }
    count = 0;
}

bool ConvertExcludeRegion(const Json::Value& node, IvsPolygon* regions, int32_t& count) {
    count = 0;
    const Json::Value& list = Member(node, "ExcludeRegion");
    const int used = ArrayLimit(list, kMaxExcludeRegions);
    for (int i = 0; i < used; ++i) {
        const Json::Value& polygon = list[static_cast<Json::ArrayIndex>(i)];
        if (!polygon.isArray()) {
            continue;
        }
        // Adds to the polygon's own count, which has to be 0 on entry.
        ReadPolygonPoints(regions[i].points, polygon, ArrayLimit(polygon, kMaxPolygonPoints), regions[i].count);
        ++count;
    }
    return count > 0;
}

// Writes just the members that are present, so a caller's defaults survive.
void ConvertRuleHeader(const Json::Value& rule, IvsRuleRecord& record) {
    if (Present(Member(rule, "Name"))) {
        CopyName(record.name, Text(Member(rule, "Name")));
    }
    if (Present(Member(rule, "Enable"))) {
        record.enable = Bool(Member(rule, "Enable")) ? 1 : 0;
    }
    if (Present(Member(rule, "Type"))) {
        const int32_t type = LookupNamedValue(RuleTypeTable, kRuleTypeRows, Text(Member(rule, "Type")).c_str());
        // An absent "Type" leaves the field alone, but an unknown word becomes 65535, so the rule
        // is still passed on with a type above 0.
        record.ruleType = type <= 0 ? kUnknownRuleType : type;
    }
}

// Many keys share two tables, linePoints and regionPoints, and a later step writes over the points
// of an earlier one, so the order of the steps decides which shape stays. Run ConvertRuleHeader
// first: the direction step needs the type.
void ConvertRuleShapes(const Json::Value& node, IvsRuleRecord& record) {
    for (const char* key : {"DetectLine", "UpstairsLine"}) {
        if (Present(Member(node, key))) {
            ReadPolygonPoints(record.linePoints, Member(node, key), kMaxPolygonPoints, record.lineCount);
        }
    }
    if (Present(Member(node, "DownstairsLine"))) {
        ReadPolygonPoints(record.regionPoints, Member(node, "DownstairsLine"), kMaxPolygonPoints, record.regionCount);
    }
    const Json::Value& detectRegion = Member(node, "DetectRegion");
    // The region comes as a bare array or wrapped in an object under "value".
    if (detectRegion.isArray()) {
        ReadPolygonPoints(record.regionPoints, detectRegion, kMaxPolygonPoints, record.regionCount);
    } else if (Present(Member(detectRegion, "value"))) {
        ReadPolygonPoints(record.regionPoints, Member(detectRegion, "value"), kMaxPolygonPoints, record.regionCount);
    }
    // A second region goes to the line table, which leaves the first one in regionPoints.
    for (const char* key : {"HumanDetectRegion", "DetectRegion2"}) {
        if (Present(Member(node, key))) {
            ReadPolygonPoints(record.linePoints, Member(node, key), kMaxPolygonPoints, record.lineCount);
        }
    }
    const Json::Value regions = Member(node, "Regions");
    if (regions.isArray() && !regions.empty()) {
        // Only the first entry is used, and its name replaces the one from the header.
        const Json::Value& first = regions[0u];
        if (Present(Member(first, "DetectRegion"))) {
            ReadPolygonPoints(record.regionPoints, Member(first, "DetectRegion"), kMaxPolygonPoints,
                              record.regionCount);
        }
        if (Present(Member(first, "RegionName"))) {
            CopyName(record.name, Text(Member(first, "RegionName")));
        }
    }
    ConvertActionAndDirection(node, record);
    if (Present(Member(node, "GuideLine"))) {
        record.lineCount = 2;
        ReadPolygonPoints(record.linePoints, Member(node, "GuideLine"), kMaxPolygonPoints, record.lineCount);
    }
    if (Present(Member(node, "StopLine"))) {
        ConvertStopLines(Member(node, "StopLine"), record);
    }
    if (Present(Member(node, "AreaID"))) {
        record.areaId = Int(Member(node, "AreaID"));
    }
    if (Present(Member(node, "Region"))) {
        ReadPolygonPoints(record.regionPoints, Member(node, "Region"), kMaxPolygonPoints, record.regionCount);
    }
    for (const char* key : {"BlinkDetectLineEnable", "BlinkDetectRegionEnable"}) {
        if (Present(Member(node, key))) {
            // The key enables blinking while the field forbids it, hence the inversion; if both
            // keys are present the second decides.
            record.noBlink = Bool(Member(node, key)) ? 0 : 1;
        }
    }
    if (Present(Member(node, "BedMiddleLine"))) {
        ReadPolygonPoints(record.linePoints, Member(node, "BedMiddleLine"), kMaxPolygonPoints, record.lineCount);
    }
}

// Clears the flag for the special classes and never sets it, so the caller chooses the starting
// value and one such rule decides for the whole text. The crowd and parking classes may give
// several records or none, other rules give exactly one.
bool ConvertOneRule(const Json::Value& rule, bool& drawFlag, std::vector<IvsRuleRecord>& records) {
    const Json::Value& ruleClass = Member(rule, "Class");
    if (IsTextEqual(ruleClass, "CrowdDistriMap")) {
        drawFlag = false;
        return ConvertPeopleStatRegions(rule, records);
    }
    // A "ParkingSpace" rule of another type falls through to the general path, with the flag
    // untouched.
    if (IsTextEqual(ruleClass, "IntelliParking") || (IsTextEqual(ruleClass, "ParkingSpace") && HasParkingType(rule))) {
        drawFlag = false;
        return ConvertParkingConfig(rule, records);
    }
    if (IsTextEqual(ruleClass, "VehiclesDistri") || IsTextEqual(ruleClass, "TrafficDensity") ||
        IsTextEqual(ruleClass, "ElevatorAccessControl")) {
        drawFlag = false;
    }
    IvsRuleRecord record = NewRuleRecord();
    ConvertRuleHeader(rule, record);
    const Json::Value& config = Member(rule, "Config");
    const Json::Value& ruleConfig = Member(config, "RuleConfig");
    // A nested "RuleConfig" object takes the place of "Config" for the shapes, while the parser
    // below still gets "Config".
    ConvertRuleShapes(ruleConfig.isObject() ? ruleConfig : config, record);
    const std::string classWord = ruleClass.isString() ? ruleClass.asString() : "";
    const Json::Value& type = Member(rule, "Type");
    // "ObjectDetect" is looked up with an empty type, so one key serves all its rules.
    const std::string second = classWord == "ObjectDetect" ? "" : (type.isString() ? type.asString() : "");
    if (IDetectExculdeRegionParser* parser = CExcludeRegionParserFactory::Instance().Find(classWord, second)) {
        parser->Parse(config, record);
    }
    records.push_back(record);
    return true;
}

// An array pairs entry i with record i and stops at the shorter of both: 3 entries and 2 records
// handle 2. A single object applies to every record.
void ConvertModuleRegion(const Json::Value& module, IvsRuleList& list) {
    const bool perRule = module.isArray();
    const int handled = perRule ? std::min(static_cast<int>(module.size()), list.count) : list.count;
    for (int i = 0; i < handled; ++i) {
        const Json::Value& node = perRule ? module[static_cast<Json::ArrayIndex>(i)] : module;
        IvsRuleRecord& record = list.records[i];
        const Json::Value& detect = Member(node, "DetectRegion");
        // Only fills gaps: an area or exclusion that the rule brought itself is kept.
        if (record.detectAreaCount < 1 && detect.isArray()) {
            ReadPolygonPoints(record.detectAreaPoints, detect, ArrayLimit(detect, kMaxPolygonPoints),
                              record.detectAreaCount);
        }
        if (record.excludeRegionCount < 1) {
            int32_t count = 0;
            if (ConvertExcludeRegion(node, record.excludeRegions, count)) {
                record.excludeRegionCount = count;
            }
        }
    }
}

bool ConvertAnalyseRules(const char* text, IvsRuleList& list, bool& drawFlag) {
    // Checked on the raw text before the list is touched, which spares parsing texts without
    // rules.
    if (text == nullptr || std::strstr(text, "VideoAnalyseRule") == nullptr) {
        return false;
    }
    list.count = 0;
    Json::Value root;
    const bool parsed = Foundation::ParseJson(text, root);
    std::vector<IvsRuleRecord> records;
    // If an exception stops the loop, the result is false but the records of the rules before it
    // are still handed over.
    bool result = Guarded([&] {
        const Json::Value& rules = Member(root, "VideoAnalyseRule");
        if (!parsed || (Present(rules) && !rules.isArray())) {
            return false;
        }
        list.size = sizeof(IvsRuleList);
        for (const Json::Value& rule : rules) {
            std::vector<IvsRuleRecord> produced;
            if (ConvertOneRule(rule, drawFlag, produced)) {
                records.insert(records.end(), produced.begin(), produced.end());
            }
        }
        return true;
    });
    list.count = static_cast<int32_t>(records.size());
    // The old pointer is overwritten without being released, so call FreeAnalyseRules before
    // filling a list again.
    list.records = nullptr;
    if (list.count > 0) {
        list.records = new IvsRuleRecord[records.size()];
        std::copy(records.begin(), records.end(), list.records);
    }
    if (!parsed || root.isNull()) {
        return result;
    }
    // Has to follow the copy above, since the module step writes into the records of that block.
    const Json::Value& module = Member(root, "VideoAnalyseModule");
    if (module.isArray() || module.isObject()) {
        Guarded([&] {
            ConvertModuleRegion(module, list);
            return true;
        });
        // A module node counts as success even when the rules step gave false.
        result = true;
    }
    return result;
}

// Takes a block made with new[] by ConvertAnalyseRules, or null. Clearing the pointer makes a
// second call harmless.
void FreeAnalyseRules(IvsRuleList& list) {
    delete[] list.records;
    list.records = nullptr;
    list.count = 0;
}

void ConvertEventToAlarm(const Json::Value& event, std::vector<IvsAlarmRecord>& alarms) {
    if (!Present(Member(event, "Code"))) {
        return;
    }
    IvsAlarmRecord record = NewAlarmRecord(event);
    const Json::Value& data = Member(event, "Data");
    if (Present(Member(data, "Name"))) {
        CopyName(record.ruleName, Text(Member(data, "Name")));
    }
    if (Present(Member(data, "Class"))) {
        record.classIndex = AnalyseClassToType(Text(Member(data, "Class")).c_str());
    }
    ConvertObjects(Text(Member(event, "Code")), data, record, true);
    alarms.push_back(record);
}

bool ConvertAnalyseEvents(const char* text, std::vector<IvsAlarmRecord>& alarms) {
    if (text == nullptr) {
        return false;
    }
    Json::Value root;
    if (!Foundation::ParseJson(text, root)) {
        return false;
    }
    const Json::Value& events = Member(root, "Event");
    if (!events.isArray() || events.empty()) {
        return false;
    }
    // Built aside and appended whole, so a failure leaves the vector as it was.
    std::vector<IvsAlarmRecord> built;
    const bool converted = Guarded([&] {
        for (const Json::Value& event : events) {
            // A missing code reads as "" and ends in the last branch, where the event is dropped.
            // The first two branches may give several alarms or none per event, the others at most
            // one.
            const std::string code = Text(Member(event, "Code"));
            if (code == "CrowdDetection") {
                ConvertRegionListEvent(event, built);
            } else if (code == "TrafficParkingStatistics" || code == "ParkingStatusChangeDetection") {
                ConvertParkingStatusEvent(event, built);
            } else if (code == "OpenIntelli") {
                ConvertOpenDataEvent(event, built);
            } else {
                ConvertEventToAlarm(event, built);
            }
        }
        return true;
    });
    if (converted) {
        alarms.insert(alarms.end(), built.begin(), built.end());
    }
    return !alarms.empty();
}

}  // namespace Avcore
