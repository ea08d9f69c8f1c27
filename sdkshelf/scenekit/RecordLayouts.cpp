/*
 * Describes where JSON members lie in the binary records, as tables that the record codec walks in
 * both directions. Small builders turn a key and its offsets into a field, constants combine
 * fields into layouts, and accessor functions hand these out by reference. Rules share one header,
 * and a map from type name to an offset and a layout finds the part that a type uses. The numbers
 * are byte positions, so changing one moves the data for parsing and packing alike. Nested layouts
 * are held by address and therefore need static lifetime.
 */
#include "sdkshelf/scenekit/RecordLayouts.h"

#include <map>

#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Scenekit {
namespace {

namespace G = ScenekitApi::Global;
constexpr int kRoom = ScenekitApi::kPolygonRoom;

// A polygon whose count lies at `count` and whose points follow four bytes later.
RecordField Polygon(const char* key, int count, int room = kRoom) {
    // For Polygon("DetectLine", 4) the count lies at 4 and the first point at 8.
    return RecordField{key, FieldKind::Polygon, count + 4, count, room};
}

RecordField Int(const char* key, int offset) {
    return RecordField{key, FieldKind::Int32, offset};
}

RecordField Text(const char* key, int offset, int room) {
    // The -1 only fills the count's place, so that room lands in the right member.
    return RecordField{key, FieldKind::Text, offset, -1, room};
}

RecordField Array(const char* key, int offset, int countOffset, int room, int stride,
                  const RecordLayout& items) {
    // Keeps the address of items, so a temporary layout must not be passed here.
    return RecordField{key, FieldKind::RecordArray, offset, countOffset, room, stride, &items};
}

// The parts of the rule types, by their shape members.
const RecordLayout kDirectedLine = {Int("Direction", 0), Polygon("DetectLine", 4)};
// A full polygon takes 4 + 30 * 8 = 244 bytes, so the second line's count follows the first line
// at 4 + 244 = 248.
const RecordLayout kFence = {Int("Direction", 0), Polygon("UpstairsLine", 4), Polygon("DownstairsLine", 248)};
const RecordLayout kDirectedRegion = {Int("Direction", 0), Polygon("DetectRegion", 4)};
// The number in these names is where the polygon's count starts within the part. Bytes before it
// are not mapped: a parse leaves them zero and a packet does not show them.
const RecordLayout kRegionAt0 = {Polygon("DetectRegion", 0)};
const RecordLayout kRegionAt4 = {Polygon("DetectRegion", 4)};
const RecordLayout kRegionAt8 = {Polygon("DetectRegion", 8)};
const RecordLayout kRegionAt12 = {Polygon("DetectRegion", 12)};
const RecordLayout kRegionAt24 = {Polygon("DetectRegion", 24)};
const RecordLayout kRegionAt128 = {Polygon("DetectRegion", 128)};
const RecordLayout kLineAt0 = {Polygon("DetectLine", 0)};
const RecordLayout kLineAt8 = {Polygon("DetectLine", 8)};
const RecordLayout kRetrograde = {Polygon("DetectRegion", 0), Polygon("DirectionLine", 248)};
// The region ends at 8 + 244 = 252, where the direction line begins.
const RecordLayout kTrafficDirected = {Polygon("DetectRegion", 8), Polygon("DirectionLine", 252)};
const RecordLayout kStereoNumberStat = {Polygon("DetectRegion", 0), Polygon("DirectionLine", 244)};
// The direction line accepts only two points but still occupies a full polygon's space: 380 + 244
// = 624, where Direction lies.
const RecordLayout kNumberStat = {Text("AreaType", 0, 136), Polygon("DetectRegion", 136),
                                  Polygon("DirectionLine", 380, 2), Int("Direction", 624),
                                  Int("AreaShape", 628)};
// Each line or region follows its own enable number: 4 + 244 = 248 holds RegionEnable and 252 the
// region's count.
const RecordLayout kManStand = {Int("LineEnable", 0), Polygon("DetectLine", 4), Int("RegionEnable", 248),
                                Polygon("DetectRegion", 252)};
// Three polygons back to back: 4, 4 + 244 = 248 and 248 + 244 = 492.
const RecordLayout kPrisonerRise = {Polygon("DetectRegion", 4), Polygon("RiseLine1", 248),
                                    Polygon("RiseLine2", 492)};

// Built once, on the first call, and not changed afterwards, so pointers to its entries stay
// valid.
const std::map<std::string, RulePart>& RuleParts() {
    static const std::map<std::string, RulePart> parts = [] {
        std::map<std::string, RulePart> table;
        // Gives several type names the same part. The map keeps the address of fields, so only
        // layouts that live as long as the map may be passed.
        const auto add = [&table](std::initializer_list<const char*> types, int offset,
                                  const RecordLayout& fields) {
            for (const char* type : types) {
                table[type] = RulePart{offset, &fields};
            }
        };
        // Part and field offsets add up: Direction lies at 2448 in the rule record, the line's
        // count at 2448 + 4 = 2452 and its first point at 2456.
        add({"CrossLineDetection", "SpilledMaterialDetection", "ClimbDetection"}, 2448, kDirectedLine);
        add({"CrossFenceDetection"}, 2896, kFence);
        add({"CrossRegionDetection"}, 3584, kDirectedRegion);
        add({"MoveDetection", "PasteDetection", "Preservation", "TailDetection", "FightDetection",
             "FireDetection", "SmokeDetection", "SleepDetect"},
            4560, kRegionAt4);
        add({"LeftDetection", "TakenAwayDetection", "ParkingDetection", "LeaveDetection", "DistanceDetection",
             "StereoFightDetection", "StereoFallDetection", "StereoStayDetection", "NormalFightDetection",
             "BannerDetection", "StereoPramDetection", "StereoBigBaggageDetection",
             "StereoTicketEvadeDetection"},
            4808, kRegionAt4);
        add({"StayDetection", "WanderDetection"}, 5256, kRegionAt4);
        add({"RioterDetection"}, 5712, kRegionAt0);
        add({"RetrogradeDetection"}, 6216, kRetrograde);
        add({"RunDetection"}, 6904, kRegionAt0);
        add({"FlowStat"}, 7744, kLineAt8);
        // Here the region's count lies at 7996 + 136 = 8132, after the 136 bytes of AreaType.
        add({"NumberStat", "NumberStatNew"}, 7996, kNumberStat);
        add({"TrafficAccident"}, 15448, kRegionAt0);
        add({"FaceDetection"}, 19472, kRegionAt0);
        add({"TrafficParking", "TrafficParkingB", "TrafficParkingC", "TrafficParkingD",
             "TrafficParkingSpaceDetection"},
            20896, kRegionAt24);
        add({"TrafficJam"}, 21164, kRegionAt24);
        add({"TrafficPedestrain"}, 21432, kRegionAt0);
        add({"TrafficCrossLane"}, 21688, kRegionAt8);
        // Names are looked up exactly as spelled, hyphen included; a name that differs in one
        // letter gets no part.
        add({"TrafficU-Turn"}, 21940, kRegionAt4);
        add({"TrafficBacking"}, 22188, kTrafficDirected);
        add({"TrafficVehicleInBusRoute"}, 22684, kRegionAt12);
        add({"TrafficTollGate"}, 22940, kLineAt8);
        add({"TrafficOverLine"}, 23936, kRegionAt8);
        add({"TrafficOverYellowLine"}, 24188, kRegionAt8);
        add({"TrafficRetrograde"}, 24444, kTrafficDirected);
        add({"HeatMap"}, 24952, kRegionAt0);
        add({"ShootingScoreRecognition"}, 25196, kRegionAt0);
        // From here to the end the parts adjoin, which helps to check an offset: two polygons from
        // 28520 end at 28520 + 488 = 29008, the next part's start.
        add({"StereoNumberStat"}, 28520, kStereoNumberStat);
        add({"ManNumDetection", "StereoManNumDetection", "StereoDistanceDetection"}, 29008, kRegionAt0);
        add({"NearDistanceDetection"}, 29252, kLineAt0);
        // The part is 252 + 244 = 496 bytes long, so the next one starts at 29496 + 496 = 29992.
        add({"ManStandDetection"}, 29496, kManStand);
        add({"PrisonerRiseDetection"}, 29992, kPrisonerRise);
        // The region ends 128 + 244 = 372 bytes in, and 30728 + 372 = 31100 is where the last part
        // begins.
        add({"ObjectDetection"}, 30728, kRegionAt128);
        add({"ObjectRemoval", "ObjectPlacement"}, 31100, kRegionAt128);
        return table;
    }();
    return parts;
}

const RecordLayout kLane = {Int("Id", G::kLaneId),
                            Int("Number", G::kLaneNumber),
                            Polygon("LeftLine", G::kLaneLeftLine),
                            Polygon("RightLine", G::kLaneRightLine),
                            Int("LeftLineStyle", G::kLaneLeftLineStyle),
                            Int("RightLineStyle", G::kLaneRightLineStyle),
                            Polygon("DetectLine", G::kLaneDetectLine)};
// A point is two int32, so End follows Start at offset 8.
const RecordLayout kRuler = {
    RecordField{"Start", FieldKind::Point, 0}, RecordField{"End", FieldKind::Point, 8},
    RecordField{"Length", FieldKind::Double, G::kRulerLength}, Text("Type", G::kRulerTypeName, 128)};
// An array within an array item: the ruler count and the rulers are placed relative to the scene,
// not to the whole record.
const RecordLayout kScene = {
    Polygon("Area", G::kSceneArea),
    Array("Rulers", G::kSceneRulers, G::kSceneRulerCount, G::kRulerRoom, G::kRulerSize, kRuler)};
const RecordLayout kStereo = {Polygon("Area", G::kStereoArea), Text("Name", G::kStereoName, 128)};
const RecordLayout kParking = {Int("Number", G::kParkingNumber), Text("Name", G::kParkingName, 128),
                               Polygon("Area", G::kParkingArea)};

RecordField LanesField() {
    return Array("TrafficLane", G::kLanes, G::kLaneCount, G::kLaneRoom, G::kLaneSize, kLane);
}
RecordField StereoField() {
    // The -1 means that no count is kept, so the codec takes the entries up to the last one with a
    // nonzero byte.
    return Array("StereoVision", G::kStereoEntries, -1, G::kStereoRoom, G::kStereoSize, kStereo);
}
// Shared by the video layout and the full layout, so both place the scenes alike.
RecordField ScenesField() {
    return Array("CalibrateScene", G::kScenes, G::kSceneCount, G::kSceneRoom, ScenekitApi::kSceneSize,
                 kScene);
}

}  // namespace

// DecodeRule and EncodeRule read the type name back from the bytes that the Type field describes
// here, so field and constants must agree.
const RecordLayout& RuleHeaderLayout() {
    namespace R = ScenekitApi::Rule;
    static const RecordLayout layout = {
        RecordField{"Enable", FieldKind::Byte, R::kEnable}, Text("Name", R::kName, R::kNameSize),
        Text("Type", R::kTypeName, R::kTypeNameSize), Int("PtzPresetId", R::kPresetId)};
    return layout;
}

// Returns null for a type without a part; the rule functions then handle the header alone.
const RulePart* FindRulePart(const std::string& typeName) {
    const auto found = RuleParts().find(typeName);
    return found == RuleParts().end() ? nullptr : &found->second;
}

// ExcludeRegion has two levels of counts: one for the number of polygons, and one at the start of
// each polygon for its points.
const RecordLayout& ModuleLayout() {
    namespace M = ScenekitApi::Module;
    static const RecordLayout layout = {
        RecordField{"Enable", FieldKind::Byte, M::kEnable},
        Int("Id", M::kId),
        Text("Name", M::kName, M::kNameSize),
        Polygon("DetectRegion", M::kDetectRegion),
        Polygon("TrackRegion", M::kTrackRegion),
        RecordField{"ExcludeRegion", FieldKind::PolygonArray, M::kExcludeRegions, M::kExcludeCount,
                    M::kExcludeRoom, ScenekitApi::kPolygonSize}};
    return layout;
}

// Has no calibration scenes, so a CalibrateScene member given with this layout is ignored.
const RecordLayout& GlobalLayout() {
    static const RecordLayout layout = {LanesField(), Polygon("MainDirection", G::kMainDirection),
                                        StereoField(),
                                        Array("ParkingSpace", G::kParkingEntries, G::kParkingCount,
                                              G::kParkingRoom, G::kParkingSize, kParking)};
    return layout;
}

const RecordLayout& GlobalAllLayout() {
    static const RecordLayout layout = [] {
        // Starts from a copy of GlobalLayout, so a field added there appears here too.
        RecordLayout all = GlobalLayout();
        all.push_back(ScenesField());
        return all;
    }();
    return layout;
}

const RecordLayout& GlobalVideoLayout() {
    static const RecordLayout layout = {ScenesField(), StereoField()};
    return layout;
}

// The same layout serves a scene inside the array and a scene handled alone, as its offsets start
// at the scene.
const RecordLayout& SceneLayout() {
    return kScene;
}

// LineShapeTableLayout keeps a pointer to this layout, so it must be the static object and not a
// copy.
const RecordLayout& LineShapeItemLayout() {
    namespace L = ScenekitApi::LineShape;
    static const RecordLayout layout = {Polygon("Points", L::kPoints), Text("Name", L::kName, L::kTextSize),
                                        Text("Type", L::kType, L::kTextSize)};
    return layout;
}

}  // namespace Scenekit
