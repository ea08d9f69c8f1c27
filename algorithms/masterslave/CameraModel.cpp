/*
 * Converts between pixels and viewing rays for several lens kinds, and differentiates those rays
 * over the camera's parameters. A creation function fills a CameraModel with numbers and function
 * pointers, and callers then work through unproject, project and jacobian without knowing the
 * kind. Unprojection uses the k coefficients and projection the separate d coefficients, so a
 * round trip closes only as well as the two sets agree. The jacobians write their results into the
 * camera record itself, which therefore needs exclusive access during the call. The pose functions
 * turn quaternions into matrices that carry rays from one frame to another.
 */
#include "algorithms/masterslave/CameraModel.h"

#include <cmath>
#include <numbers>

#include "algorithms/masterslave/ErrorSink.h"

namespace Lockstep {

namespace {

constexpr double kPi = std::numbers::pi;
// Compared with the ray's z as given, so its meaning depends on the ray's length. For a unit ray
// it cuts off directions within about 0.06 degrees of the image plane.
constexpr double kBehindCamera = 0.001;
constexpr double kZeroLength = 1e-6;
// Serves both as a distance from the optical axis and as a sine near the poles; in both places it
// guards a division.
constexpr double kOnAxis = 1e-7;

Ray MakeRay(double x, double y, double z) {
    Ray ray;
    ray.x = x;
    ray.y = y;
    ray.z = z;
    return ray;
}

ImagePoint InvalidPixel() {
    ImagePoint p;
    p.u = -1;
    p.v = -1;
    return p;
}

// r = |(dx, dy)|, s = 1 + sum k_i (r / focal)^i; the point keeps r, s, r s and (xu, yu).
void Undistort(const CameraModel& camera, ImagePoint& p) {
    // With focal 100, offset (30, 40) and only k1 = 0.1 set, r is 50, m is 0.5 and s is 1.05,
    // which gives (xu, yu) = (31.5, 42).
    const double r = std::sqrt(p.dx * p.dx + p.dy * p.dy);
    // A zero focal length leaves m at 0 and s at 1, so the offset passes through unchanged.
    const double m = camera.focal != 0 ? r / camera.focal : 0;
    double s = 1;
    double power = 1;
    for (double k : camera.k) {
        power *= m;
        s += k * power;
    }
    p.radius = r;
    p.scale = s;
    p.undistortedRadius = r * s;
    p.xu = s * p.dx;
    p.yu = s * p.dy;
}

// The ideal offset (x, y) through the projection polynomial, in single precision as the
// coefficients are kept, plus the principal point.
ImagePoint ProjectOffset(const CameraModel& camera, double x, double y) {
    ImagePoint p;
    const double r = std::sqrt(x * x + y * y);
    // A zero offset has no direction, and the divisions by r below would give NaN.
    if (r == 0) {
        p.u = camera.cx;
        p.v = camera.cy;
        return p;
    }
    // The sum starts at m and power is raised before its first use, so d[0] belongs to m squared.
    // With r = 50, focal 100 and only d1 = 0.1, the sum is 0.5 + 0.1 * 0.25 = 0.525 and rd is
    // 52.5.
    const float m = static_cast<float>(r / camera.focal);
    float sum = m;
    float power = m;
    for (double coefficient : camera.d) {
        power *= m;
        sum += static_cast<float>(coefficient) * power;
    }
    const double rd = camera.focal * sum;
    p.radius = rd;
    // Undistorted over distorted radius, the same sense as the scale that Undistort stores.
    p.scale = rd != 0 ? r / rd : 0;
    p.dx = x * rd / r;
    p.dy = y * rd / r;
    p.u = p.dx + camera.cx;
    p.v = p.dy + camera.cy;
    return p;
}

// The point is also an output: it keeps the centred and undistorted offsets. The ray runs through
// (xu, yu) on a plane at distance focal.
Ray PerspectiveUnproject(const CameraModel& camera, ImagePoint& p) {
    p.dx = p.u - camera.cx;
    p.dy = p.v - camera.cy;
    Undistort(camera, p);
    return RayUnit(MakeRay(p.xu, p.yu, camera.focal));
}

ImagePoint PerspectiveProject(const CameraModel& camera, const Ray& ray) {
    // Tested before the division by z, which would otherwise mirror points behind the camera into
    // the image.
    if (ray.z < kBehindCamera) {
        return InvalidPixel();
    }
    return ProjectOffset(camera, ray.x * camera.focal / ray.z, ray.y * camera.focal / ray.z);
}

Ray SphereUnproject(const CameraModel& camera, ImagePoint& p) {
    p.dx = p.u - camera.cx;
    p.dy = p.v - camera.cy;
    Undistort(camera, p);
    // The principal point gives both angles as pi/2, which is the ray (0, 0, 1). A larger column
    // raises alpha and so x; a larger row lowers beta and so raises y.
    Ray ray = RayFromAngles(kPi / 2 + p.xu / camera.focal, kPi / 2 - p.yu / camera.focal);
    // RayFromAngles leaves length at 0 although its direction is already of unit length.
    ray.length = 1;
    return ray;
}

// No distortion coefficients enter here, so this reverses SphereUnproject only while k is all
// zero. RaySetAngles needs a unit ray, hence the normalising first.
ImagePoint SphereProject(const CameraModel& camera, const Ray& ray) {
    Ray unit = RayUnit(ray);
    RaySetAngles(unit);
    ImagePoint p;
    p.u = camera.focal * (unit.alpha - kPi / 2) + camera.cx;
    p.v = camera.focal * (kPi / 2 - unit.beta) + camera.cy;
    return p;
}

Ray PanoramaUnproject(const CameraModel& camera, ImagePoint& p) {
    // Angles are measured from pixel (0, 0) and not from the principal point: row 0 has beta = pi,
    // which is y = -1, and row pi * R has y = +1. Neither cx, cy nor k is used.
    Ray ray = RayFromAngles(p.u / camera.focal, kPi - p.v / camera.focal);
    ray.length = 1;
    return ray;
}

ImagePoint PanoramaProject(const CameraModel& camera, const Ray& ray) {
    Ray unit = RayUnit(ray);
    RaySetAngles(unit);
    ImagePoint p;
    p.u = camera.focal * unit.alpha;
    p.v = camera.focal * (kPi - unit.beta);
    return p;
}

Ray FisheyeUnproject(const CameraModel& camera, ImagePoint& p) {
    p.dx = p.u - camera.cx;
    p.dy = p.v - camera.cy;
    Undistort(camera, p);
    // The undistorted radius is an arc, focal times the angle from the axis. (xu, yu) already has
    // that radius as its length, so z is multiplied by it too, and RayUnit then divides it out of
    // all three components.
    const double theta = p.undistortedRadius / camera.focal;
    return RayUnit(MakeRay(std::sin(theta) * p.xu, std::sin(theta) * p.yu, std::cos(theta) * p.undistortedRadius));
}

ImagePoint FisheyeProject(const CameraModel& camera, const Ray& ray) {
    const double h = std::sqrt(ray.x * ray.x + ray.y * ray.y);
    // h is a divisor in the last step, so rays on the axis are answered here with the principal
    // point.
    if (h < kOnAxis) {
        ImagePoint p;
        p.u = camera.cx;
        p.v = camera.cy;
        return p;
    }
    const double length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
    if (length < kZeroLength) {
        return InvalidPixel();
    }
    // The angle may exceed 90 degrees, so rays with negative z are projected too. At focal 100 a
    // ray at right angles to the axis lands about 157.08 from the centre before distortion.
    const double theta = std::acos(ray.z / length);
    const double r = camera.focal * theta;
    return ProjectOffset(camera, ray.x * r / h, ray.y * r / h);
}

// Here focal, cx and cy are the camera's position. The caller must fill xu, yu and pointZ
// beforehand, since u and v are not read.
Ray PositionUnproject(const CameraModel& camera, ImagePoint& p) {
    return RayUnit(MakeRay(p.xu - camera.focal, p.yu - camera.cx, p.pointZ - camera.cy));
}

void StoreDerivative(CameraModel& camera, int column, const Ray& plus, const Ray& minus, double step) {
    camera.derivX[column] = (plus.x - minus.x) / (2 * step);
    camera.derivY[column] = (plus.y - minus.y) / (2 * step);
    camera.derivZ[column] = (plus.z - minus.z) / (2 * step);
}

void ClearDerivatives(CameraModel& camera) {
    for (int c = 0; c < kCameraParameters; ++c) {
        camera.derivX[c] = camera.derivY[c] = camera.derivZ[c] = 0;
    }
}

// d unit(p) = (dp - n (n . dp)) / |p| for the direction n of p.
void StoreUnitDerivative(CameraModel& camera, int column, const double p[3], const double dp[3]) {
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // The column keeps its earlier value, which is 0 because the jacobian clears the derivatives
    // first.
    if (length < kZeroLength) {
        return;
    }
    const double n[3] = {p[0] / length, p[1] / length, p[2] / length};
    // Movement along the ray does not change its direction, so that share is removed. For p = (0,
    // 0, 2) and dp = (1, 0, 1), along is 1 and the stored derivative is (0.5, 0, 0).
    const double along = n[0] * dp[0] + n[1] * dp[1] + n[2] * dp[2];
    camera.derivX[column] = (dp[0] - n[0] * along) / length;
    camera.derivY[column] = (dp[1] - n[1] * along) / length;
    camera.derivZ[column] = (dp[2] - n[2] * along) / length;
}

// The perspective ray unit(s dx, s dy, focal) with s = 1 + sum k_i (r / focal)^i, differentiated
// through (xu, yu) over focal, cx, cy and k1..k7.
void PerspectiveJacobian(CameraModel& camera, const ImagePoint& point) {
    // Clearing comes before the early return, so a refused camera shows zeros and not the results
    // of the last point. Columns 10 and 11 are not written later.
    ClearDerivatives(camera);
    const double f = camera.focal;
    if (f == 0) {
        return;
    }
    const double dx = point.u - camera.cx;
    const double dy = point.v - camera.cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double m = r / f;
    double s = 1, sDm = 0, power = 1;
    for (int i = 0; i < 7; ++i) {
        // Must run before power is advanced: here power is m^i, as the derivative of k[i] *
        // m^(i+1) needs, and the lines after it need m^(i+1).
        sDm += (i + 1) * camera.k[i] * power;  // d s / d m
        power *= m;
        s += camera.k[i] * power;
        camera.dxuDk[i] = dx * power;
        camera.dyuDk[i] = dy * power;
    }
    // d s / d dx = sDm dx / (r f); zero at the centre, where r has no direction.
    const double sDdx = r > 0 ? sDm * dx / (r * f) : 0;
    const double sDdy = r > 0 ? sDm * dy / (r * f) : 0;
    camera.dxuDdx = s + dx * sDdx;
    camera.dxuDdy = dx * sDdy;
    camera.dyuDdx = dy * sDdx;
    camera.dyuDdy = s + dy * sDdy;
    // m = r / f, so a change of f moves m by -m / f.
    const double sDf = -sDm * m / f;
    const double p[3] = {s * dx, s * dy, f};
    const double dFocal[3] = {dx * sDf, dy * sDf, 1};
    // dx is u - cx, so raising cx lowers dx, which gives the minus signs.
    const double dCx[3] = {-camera.dxuDdx, -camera.dyuDdx, 0};
    const double dCy[3] = {-camera.dxuDdy, -camera.dyuDdy, 0};
    StoreUnitDerivative(camera, 0, p, dFocal);
    StoreUnitDerivative(camera, 1, p, dCx);
    StoreUnitDerivative(camera, 2, p, dCy);
    for (int i = 0; i < 7; ++i) {
        const double dk[3] = {camera.dxuDk[i], camera.dyuDk[i], 0};
        // The coefficients follow focal, cx and cy, so they fill columns 3 to 9.
        StoreUnitDerivative(camera, 3 + i, p, dk);
    }
}

// The panorama ray (-cos(u / R) sin(b), cos(b), sin(u / R) sin(b)) with b = pi - v / R over R.
void PanoramaJacobian(CameraModel& camera, const ImagePoint& point) {
    // Only column 0 is filled below, because the panorama ray depends on no parameter but the
    // radius.
    ClearDerivatives(camera);
    const double radius = camera.focal;
    if (radius == 0) {
        return;
    }
    const double alpha = point.u / radius;
    const double beta = kPi - point.v / radius;
    // u and v are held fixed while the radius changes; beta carries -v / R, so its derivative is
    // positive.
    const double alphaDr = -point.u / (radius * radius);
    const double betaDr = point.v / (radius * radius);
    camera.derivX[0] = std::sin(alpha) * std::sin(beta) * alphaDr - std::cos(alpha) * std::cos(beta) * betaDr;
    camera.derivY[0] = -std::sin(beta) * betaDr;
    camera.derivZ[0] = std::cos(alpha) * std::sin(beta) * alphaDr + std::sin(alpha) * std::cos(beta) * betaDr;
}

// The sphere and fisheye kinds: the derivatives by central differences of their own
// unprojection, which is smooth in every parameter.
void CameraJacobian(CameraModel& camera, const ImagePoint& point) {
    // The order sets the output columns and must match that of the closed-form jacobians.
    double* parameters[10] = {&camera.focal, &camera.cx, &camera.cy, &camera.k[0], &camera.k[1],
                              &camera.k[2],  &camera.k[3], &camera.k[4], &camera.k[5], &camera.k[6]};
    ClearDerivatives(camera);
    for (int c = 0; c < 10; ++c) {
        double& value = *parameters[c];
        const double saved = value;
        // The step grows with large values but has a floor: a focal length of 1200 moves by
        // 0.0012, a coefficient of 0.01 by 1e-6. Without the floor a zero coefficient would get a
        // zero step and a division by zero.
        const double step = 1e-6 * (std::fabs(saved) > 1 ? std::fabs(saved) : 1);
        // Unprojection writes into its point, so each side gets its own copy.
        ImagePoint a = point;
        ImagePoint b = point;
        value = saved + step;
        const Ray plus = camera.unproject(camera, a);
        value = saved - step;
        const Ray minus = camera.unproject(camera, b);
        // The saved value is put back, not recomputed from the step, so rounding cannot creep into
        // the camera. It must be back before the next parameter is varied.
        value = saved;
        StoreDerivative(camera, c, plus, minus, step);
    }
}

// The derivatives of unit(P - position) over the three coordinates of P.
void PositionJacobian(CameraModel& camera, const ImagePoint& point) {
    ClearDerivatives(camera);
    const double dx = point.xu - camera.focal, dy = point.yu - camera.cx, dz = point.pointZ - camera.cy;
    const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (n < kZeroLength) {
        return;
    }
    const double d[3] = {dx, dy, dz};
    double* rows[3] = {camera.derivX, camera.derivY, camera.derivZ};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The identity less the part along the direction, divided by the distance. For the
            // difference (0, 0, 2) the x and y diagonals are 0.5 and the z diagonal is 0.
            rows[i][j] = ((i == j ? 1.0 : 0.0) - d[i] * d[j] / (n * n)) / n;
        }
    }
}

CameraModel Centred(int width, int height, double focal) {
    CameraModel camera;
    camera.focal = focal;
    camera.width = width;
    camera.height = height;
    // Integer division: a width of 1281 gives cx = 640, not 640.5.
    camera.cx = width / 2;
    camera.cy = height / 2;
    // The numeric jacobian is the default and calls camera.unproject, so the creator must set that
    // routine before the camera is used.
    camera.jacobian = CameraJacobian;
    return camera;
}

}  // namespace

CameraModel CreatePerspectiveCamera(int width, int height, double focal) {
    CameraModel camera = Centred(width, height, focal);
    camera.unproject = PerspectiveUnproject;
    camera.project = PerspectiveProject;
    // Replaces the numeric default with the closed form.
    camera.jacobian = PerspectiveJacobian;
    return camera;
}

CameraModel CreateSphereCamera(int width, int height, double radius) {
    // The radius is in pixels per radian. A refused camera has null routines, so callers must
    // check before calling through it.
    if (radius < 10) {
        ReportError("create sphere camera: R<10");
        return CameraModel{};
    }
    if (width < 10 || height < 10) {
        ReportError("create sphere camera: width or height<10");
        return CameraModel{};
    }
    CameraModel camera = Centred(width, height, radius);
    camera.unproject = SphereUnproject;
    camera.project = SphereProject;
    return camera;
}

CameraModel CreatePanoramaCamera(double radius) {
    if (radius < 10) {
        ReportError("create sphere camera: R<10");
        return CameraModel{};
    }
    // Truncated, then rounded down to an even number so that the halves are exact. Radius 101
    // gives 317, then 316, and an image of 632 by 316: a full turn across and a half turn down.
    const int a = static_cast<int>(radius * kPi) / 2 * 2;
    CameraModel camera = Centred(2 * a, a, radius);
    camera.unproject = PanoramaUnproject;
    camera.project = PanoramaProject;
    camera.jacobian = PanoramaJacobian;
    return camera;
}

CameraModel CreateFisheyeCamera(int width, int height, double focal) {
    CameraModel camera = Centred(width, height, focal);
    camera.unproject = FisheyeUnproject;
    camera.project = FisheyeProject;
    return camera;
}

CameraModel CreatePositionCamera(double x, double y, double z) {
    // Centred is not used because cx and cy hold coordinates here. The project routine stays null,
    // as this kind has no image to project into.
    CameraModel camera;
    camera.focal = x;
    camera.cx = y;
    camera.cy = z;
    camera.width = static_cast<int>(2 * x);
    camera.height = static_cast<int>(2 * y);
    camera.unproject = PositionUnproject;
    camera.jacobian = PositionJacobian;
    return camera;
}

// The unproject pointer doubles as the kind tag, so a camera whose routine is replaced no longer
// counts as perspective.
bool IsPerspective(const CameraModel& camera) { return camera.unproject == PerspectiveUnproject; }

Ray RayUnit(const Ray& ray) {
    Ray unit;
    unit.length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
    // A ray too short to have a direction returns zero components with isZero set, which
    // RaySetAngles checks. The angles are not carried over in either case.
    if (unit.length < kZeroLength) {
        ReportError("get unit ray: 0 ray length");
        unit.isZero = 1;
        return unit;
    }
    unit.x = ray.x / unit.length;
    unit.y = ray.y / unit.length;
    unit.z = ray.z / unit.length;
    unit.length = 1;
    return unit;
}

void RaySetAngles(Ray& ray) {
    if (ray.isZero != 0 || (ray.x == 0 && ray.y == 0 && ray.z == 0)) {
        ReportError("ray set angle:too ivs_sint32_t ray");
        ray.alpha = 0;
        ray.beta = 0;
        return;
    }
    // Rounding can push a unit component just past 1, where acos would return NaN.
    const double y = ray.y > 1 ? 1 : (ray.y < -1 ? -1 : ray.y);
    ray.beta = std::acos(y);
    const double sinBeta = std::sin(ray.beta);
    // At the poles each azimuth names the same ray, so 0 is chosen and the division by the sine is
    // avoided.
    if (std::fabs(sinBeta) < kOnAxis) {
        ray.alpha = 0;
        return;
    }
    double c = -ray.x / sinBeta;
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    ray.alpha = std::acos(c);
    // acos only covers 0 to pi, so the sign of z picks the other half turn. The ray (0, 0, -1) has
    // c = 0 and ends at alpha = 3 pi / 2, not pi / 2.
    if (ray.z < 0) {
        ray.alpha = 2 * kPi - ray.alpha;
    }
}

// The inverse of RaySetAngles for a unit ray; alpha, beta and length of the result stay 0.
Ray RayFromAngles(double alpha, double beta) {
    return MakeRay(-std::cos(alpha) * std::sin(beta), std::cos(beta), std::sin(alpha) * std::sin(beta));
}

void PoseFromQuaternion(Pose& pose) {
    double qx = pose.qx, qy = pose.qy, qz = pose.qz, qw = pose.qw;
    const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    // Only the local copies are normalised, and the quaternion in the pose stays as given. An
    // all-zero quaternion is let through and yields the identity matrix.
    if (n > 0) {
        qx /= n;
        qy /= n;
        qz /= n;
        qw /= n;
    }
    pose.r[0][0] = 1 - 2 * (qy * qy + qz * qz);
    pose.r[0][1] = 2 * (qx * qy - qz * qw);
    pose.r[0][2] = 2 * (qx * qz + qy * qw);
    pose.r[1][0] = 2 * (qx * qy + qz * qw);
    pose.r[1][1] = 1 - 2 * (qx * qx + qz * qz);
    pose.r[1][2] = 2 * (qy * qz - qx * qw);
    pose.r[2][0] = 2 * (qx * qz - qy * qw);
    pose.r[2][1] = 2 * (qy * qz + qx * qw);
    pose.r[2][2] = 1 - 2 * (qx * qx + qy * qy);
}

Pose PoseFromElementary(double qx, double qy, double qz, double qw) {
    Pose pose;
    pose.qx = qx;
    pose.qy = qy;
    pose.qz = qz;
    pose.qw = qw;
    PoseFromQuaternion(pose);
    return pose;
}

// The negated sine sets the turning sense: a positive pan takes (0, 0, 1) to (-sin(pan), 0,
// cos(pan)), and a positive tilt takes it to (0, sin(tilt), cos(tilt)).
Pose PanRotation(double pan) { return PoseFromElementary(0, -std::sin(pan / 2), 0, std::cos(pan / 2)); }
Pose TiltRotation(double tilt) { return PoseFromElementary(-std::sin(tilt / 2), 0, 0, std::cos(tilt / 2)); }
Pose RollRotation(double roll) { return PoseFromElementary(0, 0, -std::sin(roll / 2), std::cos(roll / 2)); }

// Matrix product a * b, so b acts on a ray first. Only r is filled; the quaternion keeps its
// default identity, so the result must not go to PoseFromQuaternion or PoseRayDerivative.
Pose PoseCompose(const Pose& a, const Pose& b) {
    Pose result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result.r[i][j] = a.r[i][0] * b.r[0][j] + a.r[i][1] * b.r[1][j] + a.r[i][2] * b.r[2][j];
        }
    }
    return result;
}

Ray PoseRotate(const Pose& pose, const Ray& ray) {
    return MakeRay(pose.r[0][0] * ray.x + pose.r[0][1] * ray.y + pose.r[0][2] * ray.z,
                   pose.r[1][0] * ray.x + pose.r[1][1] * ray.y + pose.r[1][2] * ray.z,
                   pose.r[2][0] * ray.x + pose.r[2][1] * ray.y + pose.r[2][2] * ray.z);
}

// For a rotation the transpose is the inverse. The copied quaternion still describes the original
// rotation, so only r may be used.
Pose PoseTransposeMatrix(const Pose& pose) {
    Pose result = pose;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result.r[i][j] = pose.r[j][i];
        }
    }
    return result;
}

void PoseRayDerivative(Pose& pose, const Ray& v) {
    // R(q) v of the unit-quaternion formula, differentiated by hand; each entry is quadratic in q.
    const double x = pose.qx, y = pose.qy, z = pose.qz, w = pose.qw;
    const double a = v.x, b = v.y, c = v.z;
    // d/dqx
    pose.rayDerivative[0][0] = 2 * (y * b + z * c);
    pose.rayDerivative[1][0] = 2 * (y * a - 2 * x * b - w * c);
    pose.rayDerivative[2][0] = 2 * (z * a + w * b - 2 * x * c);
    // d/dqy
    pose.rayDerivative[0][1] = 2 * (-2 * y * a + x * b + w * c);
    pose.rayDerivative[1][1] = 2 * (x * a + z * c);
    pose.rayDerivative[2][1] = 2 * (-w * a + z * b - 2 * y * c);
    // d/dqz
    pose.rayDerivative[0][2] = 2 * (-2 * z * a - w * b + x * c);
    pose.rayDerivative[1][2] = 2 * (w * a - 2 * z * b + y * c);
    pose.rayDerivative[2][2] = 2 * (x * a + y * b);
    // d/dqw
    pose.rayDerivative[0][3] = 2 * (-z * b + y * c);
    pose.rayDerivative[1][3] = 2 * (z * a - x * c);
    pose.rayDerivative[2][3] = 2 * (-y * a + x * b);
}

}  // namespace Lockstep
