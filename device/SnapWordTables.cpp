/*
 * Holds the tables that turn words from device events into numeric codes, in two kinds. The
 * feature, emotion and sex tables are constant and are built with their contents on the first call
 * of their function. The scene class, colour and compliance tables start empty and get their
 * contents from FillSnapWordTables, while callers reach them through const references. That fill
 * has to finish before another thread looks anything up, since the lookups take no lock. A lookup
 * made too early finds an empty table and so no word.
 */
#include "device/SnapWordTables.h"

#include <mutex>

namespace Sidegate {

namespace {

// The table is a function-local static, built on the first call, so it does not depend on the
// order in which other globals are initialised. The writable reference stays inside this file;
// SceneClassTable gives the same object out as const.
WordTable& MutableSceneClassTable() {
    static WordTable table;
    return table;
}

WordTable& MutableColourTable() {
    static WordTable table;
    return table;
}

WordTable& MutableComplianceItemTable() {
    static WordTable table;
    return table;
}

// Leaves a filled table untouched, so references and iterators that readers already hold into it
// stay valid when FillSnapWordTables runs again. The contents come by value and are moved in,
// which spares a second copy of the map.
void FillIfEmpty(WordTable& table, WordTable contents) {
    if (table.empty()) {
        table = std::move(contents);
    }
}

}  // namespace

// These codes are not interchangeable with those of EmotionTable: "Happy" is 11 here and 10 there,
// because "NoGlasses" takes 10 in this table.
const WordTable& FaceFeatureTable() {
    static const WordTable table = {{"WearGlasses", 1}, {"Smile", 2},      {"Anger", 3},    {"Sadness", 4},
                                    {"Disgust", 5},     {"Fear", 6},       {"Surprise", 7}, {"Neutral", 8},
                                    {"Laugh", 9},       {"NoGlasses", 10}, {"Happy", 11},   {"Confused", 12},
                                    {"Scream", 13},     {"SunGlasses", 14}};
    return table;
}

// Codes 2 to 9 agree with FaceFeatureTable; they part from "Happy" on, and code 1 means "Normal"
// here but "WearGlasses" there.
const WordTable& EmotionTable() {
    static const WordTable table = {{"Normal", 1},  {"Smile", 2},  {"Anger", 3},     {"Sadness", 4},
                                    {"Disgust", 5}, {"Fear", 6},   {"Surprise", 7},  {"Neutral", 8},
                                    {"Laugh", 9},   {"Happy", 10}, {"Confused", 11}, {"Scream", 12}};
    return table;
}

// Shares the codes 2 to 12 with EmotionTable, but has no "Normal" and adds "Calmness" as 13. Code
// 1 therefore does not occur.
const WordTable& ClassroomEmotionTable() {
    static const WordTable table = {{"Smile", 2},  {"Anger", 3},     {"Sadness", 4}, {"Disgust", 5},
                                    {"Fear", 6},   {"Surprise", 7},  {"Neutral", 8}, {"Laugh", 9},
                                    {"Happy", 10}, {"Confused", 11}, {"Scream", 12}, {"Calmness", 13}};
    return table;
}

const WordTable& SexTableA() {
    static const WordTable table = {{"Man", 1}, {"Male", 1}, {"Woman", 2}, {"Female", 2}};
    return table;
}

// "Male" is not found in this table, nor "Man" in SexTableC. A caller has to pick the table that
// matches the vocabulary of its event, or SexTableA, which takes both.
const WordTable& SexTableB() {
    static const WordTable table = {{"Man", 1}, {"Woman", 2}};
    return table;
}

const WordTable& SexTableC() {
    static const WordTable table = {{"Male", 1}, {"Female", 2}};
    return table;
}

// Gives the live table rather than a copy, so a reference taken before the fill shows the contents
// afterwards.
const WordTable& SceneClassTable() {
    return MutableSceneClassTable();
}

const WordTable& ColourTable() {
    return MutableColourTable();
}

const WordTable& ComplianceItemTable() {
    return MutableComplianceItemTable();
}

// The lock keeps two fillers apart, so that one cannot see a table empty while the other is moving
// contents into it. It does nothing for readers, which go straight to the maps; the first call
// must be over before they start.
void FillSnapWordTables() {
    static std::mutex fillMutex;
    std::lock_guard<std::mutex> lock(fillMutex);
    // The codes are written out because they are not simply the position in the list: "SCR" is 23
    // and "CourseRecord" 25, with no word for 24. A new word must not shift the existing numbers.
    FillIfEmpty(MutableSceneClassTable(), {{"VideoSynopsis", 1},
                                           {"TrafficGate", 2},
                                           {"ElectronicPolice", 3},
                                           {"SinglePtzParking", 4},
                                           {"PtzParking", 5},
                                           {"Traffic", 6},
                                           {"Normal", 7},
                                           {"Prison", 8},
                                           {"ATM", 9},
                                           {"MetroIVS", 10},
                                           {"FaceDetection", 11},
                                           {"FaceRecognition", 12},
                                           {"NumberStat", 13},
                                           {"HeatMap", 14},
                                           {"VideoDiagnosis", 15},
                                           {"VideoEnhance", 16},
                                           {"SmokeFireDetect", 17},
                                           {"VehicleAnalyse", 18},
                                           {"PersonFeature", 19},
                                           {"SDFaceDetect", 20},
                                           {"HeatMapPlan", 21},
                                           {"ATMFD", 22},
                                           {"SCR", 23},
                                           {"CourseRecord", 25},
                                           {"Highway", 26},
                                           {"City", 27},
                                           {"LeTrack", 28},
                                           {"ObjectStruct", 29},
                                           {"Stereo", 30},
                                           {"StereoPc", 31},
                                           {"HumanDetect", 32},
                                           {"SDPedestrain", 33},
                                           {"FaceAnalysis", 34},
                                           {"FaceAttribute", 35},
                                           {"FacePicAnalyse", 36},
                                           {"SDEP", 37},
                                           {"XRayDetect", 38},
                                           {"ObjectDetect", 39},
                                           {"CrowdDistriMap", 40},
                                           {"StereoBehavior", 41},
                                           {"Indoor", 42},
                                           {"SDTraffic", 43},
                                           {"FaceCompare", 44},
                                           {"NumberStatPlan", 45},
                                           {"TrafficPatrol", 46},
                                           {"Vehicle", 47},
                                           {"ParkingSpace", 48},
                                           {"IntelliCityManager", 49}});
    // "Other" is an entry of its own with code 0, so a lookup finds it. Code 0 alone does not tell
    // a caller whether the word was known.
    FillIfEmpty(MutableColourTable(),
                {{"White", 1},        {"Orange", 2},          {"Pink", 3},         {"Black", 4},
                 {"Red", 5},          {"Yellow", 6},          {"Gray", 7},         {"Blue", 8},
                 {"Green", 9},        {"Purple", 10},         {"Brown", 11},       {"Sliver", 12},
                 {"Darkviolet", 13},  {"Maroon", 14},         {"Dimgray", 15},     {"Whitesmoke", 16},
                 {"Darkorange", 17},  {"Mistyrose", 18},      {"Tomato", 19},      {"Olive", 20},
                 {"Gold", 21},        {"Darkolivegreen", 22}, {"Chartreuse", 23},  {"Greenyellow", 24},
                 {"Forestgreen", 25}, {"Seagreen", 26},       {"Deepskyblue", 27}, {"Cyan", 28},
                 {"Other", 0}});
    // Codes run from 1 to 9 without a gap, and 0 belongs to no item.
    FillIfEmpty(MutableComplianceItemTable(), {{"Mask", 1},
                                               {"Helmet", 2},
                                               {"Vest", 3},
                                               {"Glasses", 4},
                                               {"CoatColor", 5},
                                               {"TrousersColor", 6},
                                               {"BackBag", 7},
                                               {"CarrierBag", 8},
                                               {"CrashHelmet", 9}});
}

}  // namespace Sidegate
