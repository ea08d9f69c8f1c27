#pragma once
// The pan-tilt-zoom slave of a linkage: a camera at a pan, tilt and field of view, the mapping
// between its pixels and world rays, and a zoom table that turns a zoom value into a field of view.

#include <cstdint>

#include "algorithms/masterslave/CameraModel.h"

namespace Lockstep {

constexpr int kZoomTableSize = 100;
constexpr double kMinFieldOfView = 0.00017453292519943296;  // 0.01 degree
// Marks of a transfer that failed, below and above every real coordinate.
constexpr std::int32_t kFarLow = -1215752192;
constexpr std::int32_t kFarHigh = 1215752192;

struct SlaveModel {
    CameraModel* camera = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    double roll = 0;
    double zoomKeys[kZoomTableSize] = {};
    double zoomValues[kZoomTableSize] = {};
    std::int32_t zoomCount = 0;
    double zoom = 0;
    double pan = 0;
    double tilt = 0;
    double panOut = 0;
    double tiltOut = 0;
    double zoomOut = 0;
};

struct PointBatch {
    std::int32_t* sourceX[100];
    std::int32_t* sourceY[100];
    double pan[100];
    double tilt[100];
    double zoom[100];
    std::int32_t sourceCount;
    double targetPan;
    double targetTilt;
    double targetZoom;
    std::int32_t* outX[100];
    std::int32_t* outY[100];
    std::int32_t* status[100];
    std::int32_t pointsPerSource;
};

struct RectangleBatch {
    std::int32_t cornerOne[100][2];
    std::int32_t cornerTwo[100][2];
    double pan[100];
    double tilt[100];
    double zoom[100];
    std::int32_t count;
    double targetPan;
    double targetTilt;
    double targetZoom;
    std::int32_t leftTop[100][2];
    std::int32_t rightBottom[100][2];
};

// kind 1: perspective camera, the given zoom table copied; kind 2: fisheye camera, empty table.
// The camera record belongs to the caller and must outlive the model.
void BuildSlaveModel(SlaveModel& model, CameraModel& camera, int kind, int width, int height, double focal,
                     const double* zoomKeys, const double* zoomValues, int zoomCount);

double FovLookup(SlaveModel& model, double zoom);
Ray PixelToWorld(double pan, double tilt, double fov, int width, int height, double x, double y);
int WorldToPixel(double pan, double tilt, double fov, int width, int height, const Ray& world, double* x, double* y);
int TransferPixel(SlaveModel& model, const double pans[2], const double tilts[2], const double zooms[2], double xs[2],
                  double ys[2]);

int LocateRegion(SlaveModel& model, double zoom, const int x[2], const int y[2], double pan, double tilt,
                 double* panOut, double* tiltOut, double* zoomOut, double factor);
int PanTiltBetween(SlaveModel& model, double zoom, const int x[2], const int y[2], double pan, double tilt,
                   double* dPan, double* dTilt);
int GroundDistance(SlaveModel& model, double pan, double tilt, double x, double y, double height, double* distance);
int TransferRectangles(SlaveModel& model, RectangleBatch& batch);
int TransferPoints(SlaveModel& model, PointBatch& batch);

}  // namespace Lockstep
