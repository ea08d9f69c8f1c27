/*
 * Translates the camera's words into the numbers the records carry, by linear search over fixed
 * tables. Rule types and directions have their number written in the row; alarm actions and
 * analysis classes are numbered by position, so the order of those rows is part of the data.
 * Matching is exact, case included, and the first hit wins. The tables number words independently:
 * "TrafficGate" is 24 as a rule type and 2 as an analysis class. The functions change no state, so
 * threads may search at once.
 */
#include "media/events/AnalysisNameTables.h"

#include <cstring>

namespace Avcore {

// The rows as the device words come; a name that stands again further down keeps its first value.
// clang-format off
const NamedValue RuleTypeTable[] = {
    {"All", 1},
    {"CrossLineDetection", 2},
    {"ClimbDetection", 296},
    {"CrossRegionDetection", 3},
    {"PrisonerRiseDetection", 286},
    {"LeaveDetection", 297},
    {"PasteDetection", 4},
    {"LeftDetection", 5},
    {"StayDetection", 6},
    {"WanderDetection", 7},
    {"Preservation", 8},
    {"MoveDetection", 9},
    {"TailDetection", 10},
    {"RioterDetection", 11},
    {"FireDetection", 12},
    {"ElectroSparkDetection", 272},
    {"SmokeDetection", 13},
    {"FightDetection", 14},
    {"NormalFightDetection", 14},
    {"FlowStat", 15},
    {"NumberStat", 16},
    {"CameraCoverdDetection", 17},
    {"CameraMovedDetection", 18},
    {"VideoAbnormalDetection", 19},
    {"VideoBadDetection", 20},
    {"TrafficControl", 21},
    {"TrafficAccident", 22},
    {"TrafficJunction", 23},
    {"TrafficGate", 24},
    {"TrafficSnapshot", 25},
    {"FaceDetection", 26},
    {"TrafficRunRedLight", 256},
    {"TrafficOverLine", 257},
    {"TrafficRetrograde", 258},
    {"TrafficTurnLeft", 259},
    {"TrafficTurnRight", 260},
    {"TrafficU-Turn", 261},
    {"TrafficOverSpeed", 262},
    {"TrafficUnderSpeed", 263},
    {"TrafficParking", 264},
    {"TrafficParkingB", 264},
    {"TrafficParkingC", 264},
    {"TrafficParkingD", 264},
    {"TrafficJam", 27},
    {"TrafficWrongRoute", 265},
    {"TrafficCrossLane", 266},
    {"TrafficOverYellowLine", 267},
    {"TrafficDrivingOnShoulder", 268},
    {"TrafficYellowPlateInLane", 270},
    {"TrafficNoPassing", 273},
    {"CrossFenceDetection", 287},
    {"RunDetection", 274},
    {"RetrogradeDetection", 275},
    {"InRegionDetection", 276},
    {"TakenAwayDetection", 277},
    {"FaceRecognition", 279},
    {"TrafficManualSnap", 280},
    {"TrafficStay", 282},
    {"TrafficVehicleInBusRoute", 283},
    {"VideoMotion", 284},
    {"AlarmLocal", 285},
    {"TrafficBacking", 293},
    {"TrafficTollGate", 288},
    {"TrafficPedestrain", 301},
    {"ManNumDetection", 526},
    {"StereoManNumDetection", 526},
    {"StereoDistanceDetection", 568},
    {"DistanceDetection", 568},
    {"NearDistanceDetection", 372},
    {"ManStandDetection", 525},
    {"StereoNumberStat", 527},
    {"StereoFightDetection", 567},
    {"StereoFallDetection", 569},
    {"StereoStayDetection", 570},
    {"TrafficParkingSpaceDetection", 563},
    {"BannerDetection", 571},
    {"SpilledMaterialDetection", 584},
    {"TrafficParkingSpaceParking", 299},
    {"TrafficParkingSpaceNoParking", 300},
    {"CityMotorParking", 591},
    {"CityNonMotorParking", 592},
    {"FlowBusiness", 590},
    {"ShopPresence", 582},
    {"QueueDetection", 291},
    {"CrowdDistriMap", 556},
    {"AirplaneDetect", 601},
    {"FloatingObjectDetection", 599},
    {"ParkingDetection", 278},
    {"RadarLineDetection", 660},
    {"RadarRegionDetection", 661},
    {"WalkDetection", 666},
    {"BackToDetection", 667},
    {"WriteOnTheBoardDetection", 668},
    {"ActivityAnalyse", 772},
    {"CongestionDetection", 644},
    {"VehicleLimitDetection", 645},
    {"StereoCrossLineDetection", 65535},
    {"ParkingStatusChangeDetection", 803},
    {"StereoBankNotesDetection", 804},
    {"", -1},
};
// clang-format on
const size_t kRuleTypeRows = sizeof(RuleTypeTable) / sizeof(RuleTypeTable[0]);

// Two vocabularies share the numbers: "LeftToRight" and "Enter" are both 0, "RightToLeft" and
// "Leave" both 1. The empty row gives -1, the same answer as a word that is not listed.
const NamedValue DirectionTable[] = {
    {"LeftToRight", 0}, {"Enter", 0}, {"RightToLeft", 1}, {"Leave", 1}, {"Both", 2}, {"", -1},
};
// Counted here, where the whole array is in view, and handed to LookupNamedValue, which gets just
// a pointer and cannot tell the length.
const size_t kDirectionRows = sizeof(DirectionTable) / sizeof(DirectionTable[0]);

// The index is the value: "Pulse" 0, "Start" 1, "Stop" 2 and the empty text 3. A word inserted in
// front would renumber those after it. The empty row is found like the others and is no end mark.
const char* const AlarmActionTable[] = {"Pulse", "Start", "Stop", ""};
const size_t kAlarmActionRows = sizeof(AlarmActionTable) / sizeof(AlarmActionTable[0]);

// "NumberStatPlan" stands at rows 24 and 45; a search stops at 24.
// clang-format off
const char* const AnalyseClassTable[] = {
    "PluginReserved", "VideoSynopsis", "TrafficGate", "ElectronicPolice", "SinglePtzParking", "PtzParking",
    "Traffic", "Normal", "Prison", "ATM", "MetroIVS", "FaceDetection", "FaceRecognition", "NumberStat",
    "HeatMap", "VideoDiagnosis", "VideoEnhance", "SmokeFire", "VehicleAnalyse", "PersonFeature",
    "SDFaceDetect", "HeatMapPlan", "ATMFD", "SCR", "NumberStatPlan", "CourseRecord", "Highway", "City",
    "LeTrack", "ObjectStruct", "Stereo", "StereoPc", "HumanDetect", "SDPedestrain", "FaceAnalysis",
    "FaceAttribute", "FacePicAnalyse", "SDEP", "XRayDetect", "ObjectDetect", "CrowdDistriMap",
    "StereoBehavior", "Indoor", "SDTraffic", "FaceCompare", "NumberStatPlan", "TrafficPatrol", "Vehicle",
    "ParkingSpace", "IntelliCityMgr", "ProtectiveCabin", "TrafficPark", "TrafficIllegal", "WaterMonitor",
    "DepositDetect", "SmokeDetection", "PhoneCallDetect", "BoatDetection", "SmokingDetect", "AirplaneDetect",
    "LeHeadDetection", "CrowdPosture", "DetectByIFrame", "MixedPlate", "Drive", "IntelliRetail",
    "IntelliTrack", "OperateMonitor", "ClassroomAnalys", "TrafficThrow", "IntelliVehicle", "DriveAssistant",
    "IntelliShelf", "SmartMotion", "FeatureAbstract", "ForceThrow", "FaceBodyDetect", "FaceBodyAnalyse",
    "CrowdAbnormalMonitor", "WeatherMonitor", "IntelliBreed", "VehiclesDistri", "GasStation",
    "ElectricDetection", "RoadEvent", "IntelliPrison", "RadarDetect", "IntelliFinance", "AnatomyTempDetect",
    "IntelliFireControl", "ElevatorAccessControl", "FireControlMonitor", "ConveyorBlock",
    "BlindSpotDetection", "InCabinMonitor", "PedestrainPri", "PedestrainRunRL", "RelayTrack",
    "BreakRuleBuilding", "ForeignDetection", "PortraitDetect", "ProtectiveSuit", "TrafficEvent",
    "PanoramaTraffic", "FinanceRegulation", "AllSeeingEye", "LeftDetection", "KitchenAnimal", "ObjectMonitor",
    "ConveyerBelt", "IntelliLogistics", "FireFacilities", "IntelliParking", "HighToss", "ProductionSafety",
    "Energy", "CoalBelt", "OutletPort", "ValveMotion", "Depth", "ObjectArming", "PersonVehicle",
    "FreightLoading", "DefectDetection", "OCRDetection", "FishDetection", "OpenIntelli", "HealthSupervision",
    "FireControl", "GenealAttitude", "GreenBelt", "RoadDamage", "AnimalDetection", "NonMotorTraffic",
    "NonMotorElecPolice", "ShopTruckDetect", "GestureDetection", "IntelliTobacco", "Iris",
    "TrafficMaintenance", "DoorStateDetect", "RoadsPanorama", "RoadsSection", "RadarVideoCalib",
};
// clang-format on
const size_t kAnalyseClassRows = sizeof(AnalyseClassTable) / sizeof(AnalyseClassTable[0]);

// Returns the value of the first row whose name equals the word. A hit may itself yield -1, as the
// empty rows do, so a caller cannot tell that from a miss. ConvertRuleHeader maps anything up to 0
// to kUnknownRuleType, while ConvertRuleTypeAndEnableInto reports it as an unknown type.
int32_t LookupNamedValue(const NamedValue* table, size_t rows, const char* word) {
    // strcmp needs two real strings, so null is answered before the loop.
    if (table == nullptr || word == nullptr) {
        return -1;
    }
    // An empty row does not end the search; the row count bounds it and so must belong to the same
    // table.
    for (size_t i = 0; i < rows; ++i) {
        if (std::strcmp(table[i].name, word) == 0) {
            return table[i].value;
        }
    }
    return -1;
}

// Gives the row index: "Stop" gives 2, while "stop" differs in case and gives -1. An empty word is
// a hit at 3, which is what NewAlarmRecord gets for an "Action" that Text reads as "".
int32_t AlarmActionFromName(const char* word) {
    if (word == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < kAlarmActionRows; ++i) {
        if (std::strcmp(AlarmActionTable[i], word) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Gives the row index, or the number of rows for null and unknown words, one past the last valid
// index. This differs from the -1 of the other two lookups, so test against kAnalyseClassRows and
// not for a negative value. The table has no empty row, so "" is unknown as well.
int32_t AnalyseClassToType(const char* word) {
    const int32_t notFound = static_cast<int32_t>(kAnalyseClassRows);
    if (word == nullptr) {
        return notFound;
    }
    for (size_t i = 0; i < kAnalyseClassRows; ++i) {
        // The search stops at the first equal name, so a row appended with a name already in the
        // table would never be reached.
        if (std::strcmp(AnalyseClassTable[i], word) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return notFound;
}

}  // namespace Avcore
