#pragma once
// Camera models on unit rays: each kind turns a pixel into a ray in its own frame, a ray back into
// a pixel, and gives the derivatives of the ray over its own parameters for the linkage fit.
// A camera looks along +z; +x goes with the pixel column and +y with the row. Angles in radians.

#include <cstdint>

namespace Lockstep {

struct Ray {
    double alpha = 0;  // azimuth (RaySetAngles)
    double beta = 0;   // polar angle from +y (RaySetAngles)
    double x = 0;
    double y = 0;
    double z = 0;
    double length = 0;
    std::int32_t isZero = 0;
};

struct ImagePoint {
    double u = 0;
    double v = 0;
    double dx = 0;
    double dy = 0;
    double radius = 0;
    double scale = 0;
    double undistortedRadius = 0;
    double xu = 0;
    double yu = 0;
    double pointZ = 0;  // the position kind carries a 3-D point in (xu, yu, pointZ)
};

constexpr int kCameraParameters = 12;  // focal, cx, cy, k1..k7 and two columns that stay 0

struct CameraModel;
using UnprojectRoutine = Ray (*)(const CameraModel& camera, ImagePoint& point);
using ProjectRoutine = ImagePoint (*)(const CameraModel& camera, const Ray& ray);
using JacobianRoutine = void (*)(CameraModel& camera, const ImagePoint& point);

struct CameraModel {
    double focal = 0;  // sphere kinds: the radius; position kind: the point's x
    double cx = 0;     // position kind: the point's y
    double cy = 0;     // position kind: the point's z
    std::int32_t width = 0;
    std::int32_t height = 0;
    UnprojectRoutine unproject = nullptr;
    ProjectRoutine project = nullptr;
    JacobianRoutine jacobian = nullptr;
    double k[7] = {};  // unprojection coefficients k1..k7
    double d[6] = {};  // projection coefficients d1..d6
    // Work space of the jacobian: the undistorted offset over k1..k7 and over the distorted offset.
    double dxuDk[7] = {};
    double dxuDdx = 0;
    double dxuDdy = 0;
    double dyuDk[7] = {};
    double dyuDdx = 0;
    double dyuDdy = 0;
    double derivX[kCameraParameters] = {};
    double derivY[kCameraParameters] = {};
    double derivZ[kCameraParameters] = {};
};

struct Pose {
    double qx = 0;
    double qy = 0;
    double qz = 0;
    double qw = 1;
    double pan = 0;   // kept for the caller
    double tilt = 0;  // kept for the caller
    double spare = 0;
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // d(R(q) v)/d(qx, qy, qz, qw): component i by quaternion element j.
    double rayDerivative[3][4] = {};
};

// Creation; refused kinds leave the record cleared (routines unset) and report why.
CameraModel CreatePerspectiveCamera(int width, int height, double focal);
CameraModel CreateSphereCamera(int width, int height, double radius);
CameraModel CreatePanoramaCamera(double radius);
CameraModel CreateFisheyeCamera(int width, int height, double focal);
CameraModel CreatePositionCamera(double x, double y, double z);
bool IsPerspective(const CameraModel& camera);

Ray RayUnit(const Ray& ray);
void RaySetAngles(Ray& ray);
Ray RayFromAngles(double alpha, double beta);

void PoseFromQuaternion(Pose& pose);
Pose PoseFromElementary(double qx, double qy, double qz, double qw);
Pose PanRotation(double pan);
Pose TiltRotation(double tilt);
Pose RollRotation(double roll);
Pose PoseCompose(const Pose& a, const Pose& b);
Ray PoseRotate(const Pose& pose, const Ray& ray);
Pose PoseTransposeMatrix(const Pose& pose);
void PoseRayDerivative(Pose& pose, const Ray& ray);

// The plane homography of exactly four pairs through the decomposition: 0, or -2 (fewer than four
// pairs, or more, which the decomposition refuses).
int EstimateHomography(const double* x, const double* y, const double* u, const double* v, int count, double h[9]);
int ApplyHomography(const double h[9], double x, double y, double* xOut, double* yOut);

}  // namespace Lockstep
