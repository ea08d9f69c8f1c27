#pragma once
// The master model of a master-slave linkage: both cameras, one view per calibration scene with
// its point pairs and the slave's orientation, and the rotation that carries master rays into the
// slave's base frame, estimated by a staged Levenberg-Marquardt fit. Geographic and 3-D point
// calibrations use the same model.

#include <cstdint>
#include <vector>

#include "algorithms/masterslave/CameraModel.h"

namespace Lockstep {

constexpr int kMaxViews = 100;
constexpr int kViewSlots = 21;
constexpr int kFitParameters = 9;
constexpr int kFitStages = 3;

struct LinkageView;
using ViewEvaluate = void (*)(LinkageView& view, int block, int mode);
using ViewPrepare = void (*)(LinkageView& view);

struct LinkageView {
    double slots[kViewSlots] = {};
    // Per stage, the parameter number (1..9) of each slot, or <= 0 for a fixed slot.
    std::int32_t index[kFitStages][kViewSlots] = {};
    double pointResiduals[3] = {};
    double pointJacobian[3][kViewSlots] = {};
    double constraintResiduals[2] = {};
    double constraintJacobian[2][kViewSlots] = {};
    std::int32_t pointBlocks = 0;
    std::int32_t constraintBlocks = 0;
    std::int32_t block = 0;
    std::int32_t mode = 0;  // 0 a point pair, 1 the constraints
    std::int32_t firstRow = 0;
    ViewEvaluate evaluate = nullptr;
    ViewPrepare prepare = nullptr;
    ViewPrepare restore = nullptr;
    std::int32_t stage = 0;
    CameraModel* cameraA = nullptr;  // the slave camera
    CameraModel* cameraB = nullptr;  // the master camera
    Pose* poseA = nullptr;           // the view's pose
    Pose* poseB = nullptr;           // the model's global pose
    double extra = 0;
    std::vector<ImagePoint> pointsA;  // slave points
    std::vector<ImagePoint> pointsB;  // master points
    // The stored points while a fit works on their scaled copies, so they come back exactly.
    std::vector<ImagePoint> savedA;
    std::vector<ImagePoint> savedB;
    std::int32_t pairCount = 0;
    std::int32_t maxPairs = 0;
};

struct FitProblem {
    LinkageView* views[kMaxViews] = {};
    std::int32_t viewCount = 0;
    std::int32_t residualCount = 0;
    std::int32_t parameterCount = kFitParameters;
    std::int32_t stageCount = kFitStages;
    std::int32_t failed = 0;
    double bestCost = 0;
    double lastCost = 0;
    double meanCostChange = 0;
};

struct GeoReference {
    double x = 0;       // reference x or longitude
    double y = 0;       // reference y or latitude
    double z = 0;       // reference z or height
    double radius = 0;  // panorama radius of the slave
    double offsetX = 0;
    double offsetY = 0;
    std::int32_t mode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double focal = 0;
};

struct MasterModel {
    CameraModel masterCamera;
    CameraModel slaveCamera;
    std::vector<LinkageView> views;
    std::vector<Pose> viewPoses;
    Pose globalPose;
    std::int32_t viewCount = 0;
    FitProblem fit;
};

// Builds the model in place (views point into it, so it must not move afterwards). viewCount of
// 100 or more, or storage that cannot be had, leaves it without views.
void BuildMasterModel(MasterModel& model, int viewCount, int maxPairs, int masterWidth, int masterHeight,
                      double masterFocal, int slaveWidth, int slaveHeight, double slaveFocal);
void DestroyMasterModel(MasterModel& model);
void StoreViewPairs(MasterModel& model, int view, const std::int32_t* mx, const std::int32_t* my,
                    const std::int32_t* sx, const std::int32_t* sy, int count, double pan, double tilt);
// Fills each view's index rows for the given flags (exposed for its tests).
void AssignFitParameters(MasterModel& model, int fitFlags);
void FitLinkage(MasterModel& model, int maxIterations, int fitFlags);
void MasterRegionToSlave(MasterModel& model, const int x[2], const int y[2], double* panOut, double* tiltOut,
                         double* zoomOut, double factor);

void ConfigureGeo(MasterModel& model, const GeoReference& ref);
void LoadGeoPairs(MasterModel& model, const double* longitude, const double* latitude, const std::int32_t* u,
                  const std::int32_t* v, int count, const GeoReference& ref);
void GeoToSlavePixel(MasterModel& model, double longitude, double latitude, std::int32_t* uOut, std::int32_t* vOut,
                     const GeoReference& ref);
int LoadPointPairs(MasterModel& model, const double* X, const double* Y, const double* Z, const std::int32_t* u,
                   const std::int32_t* v, int count, const GeoReference& ref);
void PointToSlavePixel(MasterModel& model, double X, double Y, double Z, std::int32_t* uOut, std::int32_t* vOut,
                       const GeoReference& ref);
void SlavePixelToGround(MasterModel& model, double* XOut, double* YOut, double planeZ, int u, int v,
                        const GeoReference& ref);

}  // namespace Lockstep
