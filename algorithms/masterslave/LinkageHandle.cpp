/*
 * Holds the one process-wide linkage handle and the operations that work on it. CreateHandle
 * builds the master model, the slave model or both and then fills a table of functions; each
 * model-bound operation first checks that its model exists and answers -1 if not. InputData wraps
 * a caller's record into a request and sends it through that table, and Deinit frees the models.
 * All state sits in globals without a lock, so calls must not overlap between threads.
 */
#include "algorithms/masterslave/LinkageHandle.h"

#include <cstdlib>
#include <new>

#include "algorithms/masterslave/MasterSlaveApi.h"

namespace Lockstep {

namespace {

LinkageConfig g_config;
LinkageFlags g_flags;
LinkageHandle g_handle;

int ReservedCallback(void*) { return 0; }

// Must hold before views[0] is read, which is where the pair limit comes from.
bool HasViews() { return g_handle.master != nullptr && g_handle.master->viewCount > 0; }

int OpStoreViewPairs(int view, const std::int32_t* mx, const std::int32_t* my, const std::int32_t* sx,
                     const std::int32_t* sy, int count, double pan, double tilt) {
    // Null arrays are accepted when count is 0, since there is nothing to read from them.
    if (g_handle.master == nullptr || (count > 0 && (mx == nullptr || my == nullptr || sx == nullptr || sy == nullptr))) {
        return -1;
    }
    StoreViewPairs(*g_handle.master, view, mx, my, sx, sy, count, pan, tilt);
    return 0;
}

// Matches the two pictures, converts the pairs to camera pixels, writes them to the caller's
// arrays and stores them in the view. The heights are checked here because they are divisors
// below; unusable samples or widths are left to MatchImages, whose 0 ends in -1 as well.
int OpMatchAndStore(const MatchRequest& r) {
    if (!HasViews() || r.masterX == nullptr || r.masterY == nullptr || r.slaveX == nullptr || r.slaveY == nullptr ||
        r.count == nullptr || r.masterHeight <= 0 || r.slaveHeight <= 0) {
        return -1;
    }
    const MasterModel& model = *g_handle.master;
    const int limit = model.views[0].maxPairs;
    // One factor, taken from the heights, serves both x and y, so picture and camera need the same
    // aspect ratio. A camera height of 1080 with a picture of height 540 gives 2.
    const double masterScale = static_cast<double>(model.masterCamera.height) / r.masterHeight;
    const double slaveScale = static_cast<double>(model.slaveCamera.height) / r.slaveHeight;
    std::vector<PointPairOut> pairs;
    const int matched = MatchImages({r.masterImage, r.masterWidth, r.masterHeight},
                                    {r.slaveImage, r.slaveWidth, r.slaveHeight}, pairs);
    // Below ten pairs the call fails before anything is written, so the caller's arrays and the
    // view keep their content.
    if (matched != 1 || pairs.size() < 10) {
        return -1;
    }
    // Cuts the list to the view's limit. The caller's four arrays have no length of their own
    // here, so they must have room for that many entries.
    const std::vector<PointPairOut> chosen = SelectPairs(pairs, limit);
    std::vector<std::int32_t> mx, my, sx, sy;
    for (const PointPairOut& p : chosen) {
        // Truncates twice, before and after scaling: 100.9 at a scale of 1.5 becomes 100 and then
        // 150, whereas scaling first would give 151.
        mx.push_back(static_cast<std::int32_t>(static_cast<std::int32_t>(p.x1) * masterScale));
        my.push_back(static_cast<std::int32_t>(static_cast<std::int32_t>(p.y1) * masterScale));
        sx.push_back(static_cast<std::int32_t>(static_cast<std::int32_t>(p.x2) * slaveScale));
        sy.push_back(static_cast<std::int32_t>(static_cast<std::int32_t>(p.y2) * slaveScale));
    }
    const int count = static_cast<int>(chosen.size());
    for (int i = 0; i < count; ++i) {
        r.masterX[i] = mx[static_cast<std::size_t>(i)];
        r.masterY[i] = my[static_cast<std::size_t>(i)];
        r.slaveX[i] = sx[static_cast<std::size_t>(i)];
        r.slaveY[i] = sy[static_cast<std::size_t>(i)];
    }
    StoreViewPairs(*g_handle.master, r.view, r.masterX, r.masterY, r.slaveX, r.slaveY, count, r.pan, r.tilt);
    *r.count = count;
    return 0;
}

int OpFitLinkage(int maxIterations) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    // Uses the flags kept by CreateHandle, so the kind of fit is chosen when the handle is made
    // and not per call.
    FitLinkage(*g_handle.master, maxIterations, g_handle.fitFlags);
    return 0;
}

int OpMasterRegionToSlave(const int x[2], const int y[2], double* pan, double* tilt, double* zoom, double factor) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    MasterRegionToSlave(*g_handle.master, x, y, pan, tilt, zoom, factor);
    return 0;
}

int OpLocateRegion(double zoom, const int x[2], const int y[2], double pan, double tilt, double* panOut,
                   double* tiltOut, double* zoomOut, double factor) {
    if (g_handle.slave == nullptr) {
        return -1;
    }
    // Passes on the result of LocateRegion itself, unlike the master operations that answer 0 once
    // their model exists.
    return LocateRegion(*g_handle.slave, zoom, x, y, pan, tilt, panOut, tiltOut, zoomOut, factor);
}

int OpSetMasterSphere(int width, int height, double radius) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    // Replaces the camera as a whole, so the last call among this and the fisheye setter wins.
    // OpMatchAndStore takes its scale from the master camera's height, so choose the camera before
    // matching pairs.
    g_handle.master->masterCamera = CreateSphereCamera(width, height, radius);
    return 0;
}

int OpSetMasterFisheye(int width, int height, double focal) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    g_handle.master->masterCamera = CreateFisheyeCamera(width, height, focal);
    return 0;
}

int OpConfigureGeo(const GeoReference& ref) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    ConfigureGeo(*g_handle.master, ref);
    return 0;
}

int OpLoadGeoPairs(const double* lon, const double* lat, const std::int32_t* u, const std::int32_t* v, int count,
                   const GeoReference& ref) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    LoadGeoPairs(*g_handle.master, lon, lat, u, v, count, ref);
    return 0;
}

int OpGeoToSlavePixel(double lon, double lat, std::int32_t* u, std::int32_t* v, const GeoReference& ref) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    // The mapping to slave pixels is asked of the master model, so a handle with a slave model
    // alone answers -1 and leaves u and v untouched.
    GeoToSlavePixel(*g_handle.master, lon, lat, u, v, ref);
    return 0;
}

int OpTransferRectangles(RectangleBatch& batch) {
    // The operations on the slave model need a handle made with slaveKind 1 or 2; a master alone
    // is not enough.
    return g_handle.slave == nullptr ? -1 : TransferRectangles(*g_handle.slave, batch);
}

int OpPanTiltBetween(double zoom, const int x[2], const int y[2], double pan, double tilt, double* dPan, double* dTilt) {
    return g_handle.slave == nullptr ? -1 : PanTiltBetween(*g_handle.slave, zoom, x, y, pan, tilt, dPan, dTilt);
}

int OpGroundDistance(double pan, double tilt, double x, double y, double height, double* distance) {
    return g_handle.slave == nullptr ? -1 : GroundDistance(*g_handle.slave, pan, tilt, x, y, height, distance);
}

int OpLoadPointPairs(const double* X, const double* Y, const double* Z, const std::int32_t* u, const std::int32_t* v,
                     int count, const GeoReference& ref) {
    return g_handle.master == nullptr ? -1 : LoadPointPairs(*g_handle.master, X, Y, Z, u, v, count, ref);
}

int OpPointToSlavePixel(double X, double Y, double Z, std::int32_t* u, std::int32_t* v, const GeoReference& ref) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    PointToSlavePixel(*g_handle.master, X, Y, Z, u, v, ref);
    return 0;
}

int OpSlavePixelToGround(double* X, double* Y, double planeZ, int u, int v, const GeoReference& ref) {
    if (g_handle.master == nullptr) {
        return -1;
    }
    SlavePixelToGround(*g_handle.master, X, Y, planeZ, u, v, ref);
    return 0;
}

int OpTransferPoints(PointBatch& batch) { return g_handle.slave == nullptr ? -1 : TransferPoints(*g_handle.slave, batch); }

// Binds each table entry to its guarded function. The two homography entries point straight at the
// library functions, as they take no model from the handle and need no such check.
OperationTable MakeOperationTable() {
    OperationTable t;
    t.storeViewPairs = OpStoreViewPairs;
    t.matchAndStore = OpMatchAndStore;
    t.fitLinkage = OpFitLinkage;
    t.masterRegionToSlave = OpMasterRegionToSlave;
    t.locateRegion = OpLocateRegion;
    t.setMasterSphere = OpSetMasterSphere;
    t.configureGeo = OpConfigureGeo;
    t.loadGeoPairs = OpLoadGeoPairs;
    t.geoToSlavePixel = OpGeoToSlavePixel;
    t.transferRectangles = OpTransferRectangles;
    t.setMasterFisheye = OpSetMasterFisheye;
    t.panTiltBetween = OpPanTiltBetween;
    t.groundDistance = OpGroundDistance;
    t.loadPointPairs = OpLoadPointPairs;
    t.pointToSlavePixel = OpPointToSlavePixel;
    t.slavePixelToGround = OpSlavePixelToGround;
    t.transferPoints = OpTransferPoints;
    t.estimateHomography = EstimateHomography;
    t.applyHomography = ApplyHomography;
    return t;
}

}  // namespace

// Gives out the live global, not a copy. The model pointers in it change with CreateHandle and
// Deinit, so callers should not keep them across those calls.
LinkageHandle& Handle() { return g_handle; }
const LinkageConfig& Config() { return g_config; }

// A list within the limit, or a negative limit, comes back unchanged. A longer one is cut to its
// first limit entries, which are then shuffled: 500 pairs with a limit of 200 give entries 0 to
// 199 in another order.
std::vector<PointPairOut> SelectPairs(const std::vector<PointPairOut>& pairs, int limit) {
    if (limit < 0 || static_cast<int>(pairs.size()) <= limit) {
        return pairs;
    }
    std::vector<PointPairOut> pool(pairs.begin(), pairs.begin() + limit);
    std::vector<PointPairOut> chosen;
    chosen.reserve(static_cast<std::size_t>(limit));
    for (int i = 0; i < limit; ++i) {
        const int remaining = limit - i;
        // Seeding before each draw makes the order depend only on the limit and the C library's
        // rand, so equal input gives equal output. It also resets the rand sequence for the rest
        // of the process.
        std::srand(static_cast<unsigned>(remaining * 10));
        // The pool loses one entry per round and so always holds exactly remaining entries, which
        // keeps j inside it.
        const int j = std::rand() % remaining;
        chosen.push_back(pool[static_cast<std::size_t>(j)]);
        pool.erase(pool.begin() + j);
    }
    return chosen;
}

int CreateHandle(std::int32_t masterEnabled, std::int32_t fitFlags, std::int32_t slaveKind, double masterFocal,
                 std::int32_t masterWidth, std::int32_t masterHeight, double slaveFocal, std::int32_t slaveWidth,
                 std::int32_t slaveHeight, std::int32_t viewCount, std::int32_t maxPairs) {
    // A handle made again before its release gives its models back first.
    Deinit();
    g_config.masterFocal = masterFocal;
    g_config.masterWidth = masterWidth;
    g_config.masterHeight = masterHeight;
    g_config.slaveFocal = slaveFocal;
    g_config.slaveWidth = slaveWidth;
    g_config.slaveHeight = slaveHeight;
    g_config.viewCount = viewCount;
    g_config.maxPairs = maxPairs;
    g_flags = {masterEnabled, fitFlags, slaveKind};
    g_handle.fitFlags = 0;
    g_handle.reserved = ReservedCallback;
    // Emptied before anything can fail and filled only at the very end, so after a failed creation
    // InputData finds no matchAndStore and refuses.
    g_handle.operations = OperationTable{};
    if (masterEnabled != 0) {
        g_handle.master = new (std::nothrow) MasterModel;
        if (g_handle.master == nullptr) {
            return -1;
        }
        BuildMasterModel(*g_handle.master, viewCount, maxPairs, masterWidth, masterHeight, masterFocal, slaveWidth,
                         slaveHeight, slaveFocal);
        g_handle.fitFlags = fitFlags;
    }
    // Any other kind builds no slave model and is not an error: the call can still return 0, and
    // the slave operations then answer -1.
    if (slaveKind == 1 || slaveKind == 2) {
        g_handle.slave = new (std::nothrow) SlaveModel;
        g_handle.slaveCamera = new (std::nothrow) CameraModel;
        if (g_handle.slave == nullptr || g_handle.slaveCamera == nullptr) {
            // Slave model and camera exist together or not at all, which Deinit relies on;
            // deleting the null one of the two does nothing. A master model built above stays
            // until Deinit or the next CreateHandle.
            delete g_handle.slave;
            delete g_handle.slaveCamera;
            g_handle.slave = nullptr;
            g_handle.slaveCamera = nullptr;
            return -1;
        }
        // The slave picture size and the zoom table are not parameters of this function; they are
        // taken as they stand in g_config.
        BuildSlaveModel(*g_handle.slave, *g_handle.slaveCamera, slaveKind, g_config.slaveImageWidth,
                        g_config.slaveImageHeight, slaveFocal, g_config.zoomKeys, g_config.zoomValues,
                        g_config.zoomCount);
    }
    g_handle.operations = MakeOperationTable();
    return 0;
}

// Runs one match for a caller's record and answers -1 until CreateHandle has succeeded.
int InputData(MasterSlaveInput* input) {
    if (input == nullptr || g_handle.operations.matchAndStore == nullptr) {
        return -1;
    }
    // The record has room for 200 pairs; a larger pair limit would write past it.
    if (HasViews() && g_handle.master->views[0].maxPairs > kMasterSlavePairCapacity) {
        return -1;
    }
    MatchRequest request;
    request.masterImage = input->masterImage;
    request.slaveImage = input->slaveImage;
    request.view = input->viewIndex;
    request.pan = input->pan;
    request.tilt = input->tilt;
    request.masterWidth = input->masterWidth;
    request.masterHeight = input->masterHeight;
    request.slaveWidth = input->slaveWidth;
    request.slaveHeight = input->slaveHeight;
    // The request points into the record itself, so the matched coordinates and the pair count
    // appear there directly. On failure both keep their earlier values.
    request.masterX = input->masterX;
    request.masterY = input->masterY;
    request.slaveX = input->slaveX;
    request.slaveY = input->slaveY;
    request.count = &input->pairCount;
    return g_handle.operations.matchAndStore(request);
}

// Can be called repeatedly, and before any creation, because the pointers are set to null after
// the delete; CreateHandle depends on this. The operation table stays filled, so later calls still
// reach the operations, whose null checks then answer -1.
int Deinit() {
    if (g_handle.master != nullptr) {
        // Must come before the delete, while the model it takes apart still exists.
        DestroyMasterModel(*g_handle.master);
        delete g_handle.master;
        g_handle.master = nullptr;
    }
    if (g_handle.slave != nullptr) {
        delete g_handle.slaveCamera;
        delete g_handle.slave;
    }
    g_handle.slave = nullptr;
    g_handle.slaveCamera = nullptr;
    return 0;
}

}  // namespace Lockstep
