/*
 * Groups the state and entry points through which a camera linkage is set up, fitted and queried.
 * CreateHandle takes the settings; the operations then load or match point pairs, fit the linkage
 * and convert regions or points with the result, and Deinit ends the cycle. The handle refers to
 * the two models by pointer, and its table starts with null entries, so an operation can be called
 * only once its entry is set. Since Handle() and Config() take no arguments, callers share one
 * linkage.
 */
#pragma once
// The single process-wide linkage handle behind the library's exports: the configuration, the
// master and slave models, and the table of operations on them.

#include <cstdint>
#include <vector>

#include "algorithms/masterslave/CameraModel.h"
#include "algorithms/masterslave/ImageMatching.h"
#include "algorithms/masterslave/LinkageModel.h"
#include "algorithms/masterslave/SlaveModel.h"

struct MasterSlaveInput;

namespace Lockstep {

struct LinkageConfig {
    double masterFocal = 0;
    std::int32_t masterWidth = 0;
    std::int32_t masterHeight = 0;
    double slaveFocal = 0;
    std::int32_t slaveWidth = 0;
    std::int32_t slaveHeight = 0;
    // BuildMasterModel accepts 0 to 99 views; a negative count, or one of kMaxViews (100) or more,
    // leaves the model without views.
    std::int32_t viewCount = 0;
    // Capacity of each view's point lists: with 50 here, StoreViewPairs keeps the first 50 of 80
    // pairs.
    std::int32_t maxPairs = 0;
    std::int32_t slaveImageWidth = 0;  // no export sets the slave model's image size or zoom table
    std::int32_t slaveImageHeight = 0;
    double zoomKeys[kZoomTableSize] = {};
    double zoomValues[kZoomTableSize] = {};
    std::int32_t zoomCount = 0;
};

struct LinkageFlags {
    std::int32_t masterEnabled = 0;
    // A bit mask in the form AssignFitParameters reads: 1 frees the master's cx, 2 holds its k[0],
    // 4 holds its focal, 8 holds the slave's focal, and 16 frees the master's cx and cy and holds
    // k[0].
    std::int32_t fitFlags = 0;
    std::int32_t slaveKind = 0;
};

// The images and outputs of one MatchAndStore call.
struct MatchRequest {
    const std::uint8_t* masterImage = nullptr;
    const std::uint8_t* slaveImage = nullptr;
    int view = 0;
    double pan = 0;
    double tilt = 0;
    int masterWidth = 0;
    int masterHeight = 0;
    int slaveWidth = 0;
    int slaveHeight = 0;
    // The request owns none of its buffers; they have to stay valid for the whole call.
    std::int32_t* masterX = nullptr;
    std::int32_t* masterY = nullptr;
    std::int32_t* slaveX = nullptr;
    std::int32_t* slaveY = nullptr;
    std::int32_t* count = nullptr;
};

struct OperationTable {
    int (*storeViewPairs)(int view, const std::int32_t* mx, const std::int32_t* my, const std::int32_t* sx,
                          const std::int32_t* sy, int count, double pan, double tilt) = nullptr;
    int (*matchAndStore)(const MatchRequest& request) = nullptr;
    int (*fitLinkage)(int maxIterations) = nullptr;
    int (*masterRegionToSlave)(const int x[2], const int y[2], double* pan, double* tilt, double* zoom,
                               double factor) = nullptr;
    int (*locateRegion)(double zoom, const int x[2], const int y[2], double pan, double tilt, double* panOut,
                        double* tiltOut, double* zoomOut, double factor) = nullptr;
    int (*setMasterSphere)(int width, int height, double radius) = nullptr;
    int (*configureGeo)(const GeoReference& ref) = nullptr;
    int (*loadGeoPairs)(const double* lon, const double* lat, const std::int32_t* u, const std::int32_t* v, int count,
                        const GeoReference& ref) = nullptr;
    int (*geoToSlavePixel)(double lon, double lat, std::int32_t* u, std::int32_t* v, const GeoReference& ref) = nullptr;
    int (*transferRectangles)(RectangleBatch& batch) = nullptr;
    int (*setMasterFisheye)(int width, int height, double focal) = nullptr;
    int (*panTiltBetween)(double zoom, const int x[2], const int y[2], double pan, double tilt, double* dPan,
                          double* dTilt) = nullptr;
    int (*groundDistance)(double pan, double tilt, double x, double y, double height, double* distance) = nullptr;
    int (*loadPointPairs)(const double* X, const double* Y, const double* Z, const std::int32_t* u,
                          const std::int32_t* v, int count, const GeoReference& ref) = nullptr;
    int (*pointToSlavePixel)(double X, double Y, double Z, std::int32_t* u, std::int32_t* v,
                             const GeoReference& ref) = nullptr;
    int (*slavePixelToGround)(double* X, double* Y, double planeZ, int u, int v, const GeoReference& ref) = nullptr;
    // Takes index 16, counting from 0, so transferPoints sits at 17; dropping it would shift the
    // three entries below.
    void* unused16 = nullptr;
    int (*transferPoints)(PointBatch& batch) = nullptr;
    int (*estimateHomography)(const double* x, const double* y, const double* u, const double* v, int count,
                              double h[9]) = nullptr;
    int (*applyHomography)(const double h[9], double x, double y, double* xOut, double* yOut) = nullptr;
};

struct LinkageHandle {
    MasterModel* master = nullptr;
    std::int32_t fitFlags = 0;
    SlaveModel* slave = nullptr;
    // Depends on the slave model's lifetime, so it has to change together with the pointer above.
    CameraModel* slaveCamera = nullptr;  // the slave model's camera record
    int (*reserved)(void*) = nullptr;
    OperationTable operations;
};

LinkageHandle& Handle();
const LinkageConfig& Config();

// The first three arguments follow the order of LinkageFlags, the other eight the first eight
// fields of LinkageConfig. Neighbouring integers share a type, so the compiler does not notice a
// swapped pair.
int CreateHandle(std::int32_t masterEnabled, std::int32_t fitFlags, std::int32_t slaveKind, double masterFocal,
                 std::int32_t masterWidth, std::int32_t masterHeight, double slaveFocal, std::int32_t slaveWidth,
                 std::int32_t slaveHeight, std::int32_t viewCount, std::int32_t maxPairs);
int InputData(MasterSlaveInput* input);
int Deinit();

// The output order of the pairs: when there are more than limit, the first limit pairs are
// ordered by picks seeded with (limit - i) x 10; otherwise all pairs in list order.
std::vector<PointPairOut> SelectPairs(const std::vector<PointPairOut>& pairs, int limit);

}  // namespace Lockstep
