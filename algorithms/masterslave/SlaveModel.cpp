/*
 * Converts between pixels of a pan-tilt camera and directions in the world, and uses this to aim
 * at regions, carry points from one camera position to another and work out a distance.
 * TransferPixel chains PixelToWorld and WorldToPixel, and the two batch functions call it point by
 * point. Aiming goes through the CameraModel instead, whose focal length AimAtCentre first brings
 * into line with the zoom. BuildSlaveModel has to come first, because the functions that take a
 * model depend on the sizes, zoom table or camera pointer it stores.
 */
#include "algorithms/masterslave/SlaveModel.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace Lockstep {

namespace {

constexpr double kPi = std::numbers::pi;
// Smallest beta, in radians, for which GroundDistance gives a result; at 0.01 the distance is
// already about 100 times the height.
constexpr double kPolarLimit = 0.01;

// Used for both directions of the conversion, so WorldToPixel undoes exactly the rotation that
// PixelToWorld applied.
Pose CameraRotation(double pan, double tilt) { return PoseCompose(PanRotation(pan), TiltRotation(tilt)); }

// The inverse of a rotation matrix formed as its adjugate over the determinant.
Pose Inverse(const Pose& pose) {
    const double (*m)[3] = pose.r;
    Pose inverse;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A zero determinant gives an all-zero matrix instead of a division by zero; a proper rotation
    // has determinant 1.
    const double s = det != 0 ? 1 / det : 0;
    inverse.r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * s;
    inverse.r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * s;
    inverse.r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * s;
    inverse.r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * s;
    inverse.r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * s;
    inverse.r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * s;
    inverse.r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * s;
    inverse.r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * s;
    inverse.r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * s;
    return inverse;
}

void SortPair(const int in[2], int& low, int& high) {
    low = in[0] < in[1] ? in[0] : in[1];
    high = in[0] < in[1] ? in[1] : in[0];
}

Ray Unproject(const CameraModel& camera, double u, double v) {
    ImagePoint p;
    p.u = u;
    p.v = v;
    return camera.unproject(camera, p);
}

struct Direction {
    double pan;
    double tilt;
};

// Steps 1 to 3 of locating a region: the model's state, the field of view, the centre's angles.
Direction AimAtCentre(SlaveModel& model, double zoom, int xmin, int xmax, int ymin, int ymax, double pan, double tilt) {
    // These writes stay in the model after the call, and so does the focal length set below in the
    // shared camera.
    model.zoom = zoom;
    model.pan = pan;
    model.tilt = tilt;
    model.roll = 0;
    CameraModel& camera = *model.camera;
    const double fov = FovLookup(model, zoom);
    // Focal length in pixels for the horizontal field of view: a width of 1920 and a field of pi/2
    // give 1920 / (2 * 1) = 960. Other camera kinds keep the focal length they were built with.
    if (IsPerspective(camera)) {
        camera.focal = camera.width / (2 * std::tan(fov / 2));
    }
    const Pose rotation = PoseCompose(CameraRotation(pan, tilt), RollRotation(model.roll));
    Ray centre = RayUnit(PoseRotate(rotation, Unproject(camera, (xmin + xmax) / 2, (ymin + ymax) / 2)));
    RaySetAngles(centre);
    // The pan is measured from the other axis than alpha, hence pi/2 - alpha, and is then brought
    // into 0..2 pi by at most one turn: alpha = pi gives -pi/2, which becomes 3 pi/2.
    double panOut = kPi / 2 - centre.alpha;
    if (panOut < 0) panOut += 2 * kPi;
    if (panOut > 2 * kPi) panOut -= 2 * kPi;
    return {panOut, kPi / 2 - centre.beta};
}

}  // namespace

// Kind 2 builds a fisheye camera, anything else a perspective one. The model keeps a pointer to
// the caller's camera, which therefore must stay at its address as long as the model is in use.
// For a perspective camera, zoomKeys and zoomValues must have at least as many entries as the
// clamped zoomCount.
void BuildSlaveModel(SlaveModel& model, CameraModel& camera, int kind, int width, int height, double focal,
                     const double* zoomKeys, const double* zoomValues, int zoomCount) {
    model = SlaveModel{};
    camera = kind == 2 ? CreateFisheyeCamera(width, height, focal) : CreatePerspectiveCamera(width, height, focal);
    model.camera = &camera;
    model.width = width;
    model.height = height;
    model.centreX = width / 2;
    model.centreY = height / 2;
    if (kind == 2) {
        model.zoom = width * focal;
        return;
    }
    // The horizontal field of view in radians: width 1920 and focal 960 give 2 * atan(1) = pi/2,
    // the inverse of the focal formula in AimAtCentre.
    model.zoom = 2 * std::atan(width / (2 * focal));
    const int count = zoomCount < 0 ? 0 : (zoomCount > kZoomTableSize ? kZoomTableSize : zoomCount);
    for (int i = 0; i < count; ++i) {
        model.zoomKeys[i] = zoomKeys[i];
        model.zoomValues[i] = zoomValues[i];
    }
    model.zoomCount = count;
}

// Turns a zoom setting into a field of view. Without a table the zoom is taken as the field of
// view itself. With keys 10 and 20 and values 1.0 and 0.5, zoom 12 gives 1.0 - 0.5 * 2 / 10 = 0.9.
// The result never falls below kMinFieldOfView.
double FovLookup(SlaveModel& model, double zoom) {
    const int count = model.zoomCount < kZoomTableSize ? model.zoomCount : kZoomTableSize;
    double fov = zoom;
    if (count > 0) {
        // Sorts the model's own table by key, moving the values along, because the lookup needs
        // ascending keys. Later calls find it in order and swap nothing.
        for (int i = 0; i < count; ++i) {
            for (int j = i + 1; j < count; ++j) {
                if (model.zoomKeys[j] < model.zoomKeys[i]) {
                    std::swap(model.zoomKeys[i], model.zoomKeys[j]);
                    std::swap(model.zoomValues[i], model.zoomValues[j]);
                }
            }
        }
        const double* key = model.zoomKeys;
        const double* value = model.zoomValues;
        // Outside the table the end entry is scaled in proportion to the zoom, so zoom 5 with the
        // first pair 10 and 1.0 gives 0.5.
        if (zoom <= key[0]) {
            fov = zoom * value[0] / key[0];
        } else if (zoom >= key[count - 1]) {
            fov = zoom * value[count - 1] / key[count - 1];
        } else {
            for (int i = 0; i < count - 1 && i < kZoomTableSize - 1; ++i) {
                // Equal neighbouring keys are skipped, as their segment would divide by zero.
                if (key[i] <= zoom && zoom <= key[i + 1] && key[i + 1] != key[i]) {
                    fov = value[i] + (value[i + 1] - value[i]) * (zoom - key[i]) / (key[i + 1] - key[i]);
                }
            }
        }
    }
    return fov < kMinFieldOfView ? kMinFieldOfView : fov;
}

// Expects a field of view, not a zoom, so callers with a zoom go through FovLookup first. For
// width 1920 and a field of pi/2, f is 960 and x = 1920 becomes (1920 - 960) / 960 = 1, a ray 45
// degrees off the axis. The angles are filled in because GroundDistance reads beta.
Ray PixelToWorld(double pan, double tilt, double fov, int width, int height, double x, double y) {
    const double f = width / (2 * std::tan(fov / 2));
    Ray local;
    local.x = (x - width / 2) / f;
    local.y = (y - height / 2) / f;
    local.z = 1;
    Ray world = RayUnit(PoseRotate(CameraRotation(pan, tilt), RayUnit(local)));
    RaySetAngles(world);
    return world;
}

int WorldToPixel(double pan, double tilt, double fov, int width, int height, const Ray& world, double* x, double* y) {
    const Ray v = PoseRotate(Inverse(CameraRotation(pan, tilt)), world);
    // A negative z lies behind the camera, where the projection would yield a mirrored but
    // plausible pixel; both coordinates and the return value are -1 instead.
    if (v.z < 0) {
        *x = -1;
        *y = -1;
        return -1;
    }
    const double f = width / (2 * std::tan(fov / 2));
    *x = v.x * f / v.z + width / 2;
    *y = v.y * f / v.z + height / 2;
    return 0;
}

// Index 0 of each array is the source position and index 1 the target; xs[1] and ys[1] receive the
// result. The return value is that of WorldToPixel, -1 for a point behind the target view.
int TransferPixel(SlaveModel& model, const double pans[2], const double tilts[2], const double zooms[2], double xs[2],
                  double ys[2]) {
    const double fov0 = FovLookup(model, zooms[0]);
    const Ray world = PixelToWorld(pans[0], tilts[0], fov0, model.width, model.height, xs[0], ys[0]);
    const double fov1 = FovLookup(model, zooms[1]);
    return WorldToPixel(pans[1], tilts[1], fov1, model.width, model.height, world, &xs[1], &ys[1]);
}

// Gives the pan and tilt that centre a region and the magnification that fills the image with it.
// The corners may come in either order. A region without width or height still gets its angles,
// while zoomOut repeats the value already in the model.
int LocateRegion(SlaveModel& model, double zoom, const int x[2], const int y[2], double pan, double tilt,
                 double* panOut, double* tiltOut, double* zoomOut, double factor) {
    int xmin, xmax, ymin, ymax;
    SortPair(x, xmin, xmax);
    SortPair(y, ymin, ymax);
    const Direction aim = AimAtCentre(model, zoom, xmin, xmax, ymin, ymax, pan, tilt);
    model.panOut = aim.pan;
    model.tiltOut = aim.tilt;
    if (xmin < xmax && ymin < ymax) {
        // Read after AimAtCentre, so the focal length is the one for this zoom.
        const CameraModel& camera = *model.camera;
        const Pose rotation = PoseCompose(CameraRotation(pan, tilt), RollRotation(model.roll));
        const Ray a = RayUnit(PoseRotate(rotation, Unproject(camera, xmin, ymin)));
        const Ray b = RayUnit(PoseRotate(rotation, Unproject(camera, xmax, ymax)));
        double dot = a.x * b.x + a.y * b.y + a.z * b.z;
        // Rounding can push the product of two unit rays slightly past 1, where acos would return
        // NaN.
        dot = dot > 1 ? 1 : (dot < -1 ? -1 : dot);
        const double angle = std::acos(dot);
        const double diagonal = std::sqrt(static_cast<double>(camera.width) * camera.width +
                                          static_cast<double>(camera.height) * camera.height);
        // The focal length at which the region's angle spans the image diagonal times factor,
        // relative to the present one. With an 800 by 600 image (diagonal 1000), focal 1000,
        // factor 1 and tan(angle / 2) = 0.1 this is 5000 / 1000 = 5.
        model.zoomOut = (diagonal * factor / (2 * std::tan(angle / 2))) / camera.focal;
    }
    *panOut = model.panOut;
    *tiltOut = model.tiltOut;
    *zoomOut = model.zoomOut;
    return 0;
}

// Each point is passed as both corners, so its centre is the point itself. The pan difference is
// first minus second with a full turn added when needed: 0.5 and 1.0 give about 5.78. The tilt
// difference runs the other way, second minus first.
int PanTiltBetween(SlaveModel& model, double zoom, const int x[2], const int y[2], double pan, double tilt,
                   double* dPan, double* dTilt) {
    const Direction first = AimAtCentre(model, zoom, x[0], x[0], y[0], y[0], pan, tilt);
    const Direction second = AimAtCentre(model, zoom, x[1], x[1], y[1], y[1], pan, tilt);
    *dPan = first.pan > second.pan ? first.pan - second.pan : first.pan + 2 * kPi - second.pan;
    *dTilt = second.tilt - first.tilt;
    return 0;
}

int GroundDistance(SlaveModel& model, double pan, double tilt, double x, double y, double height, double* distance) {
    const Ray world = PixelToWorld(pan, tilt, model.zoom, model.width, model.height, x, y);
    // Near or below zero the sine would make the distance huge, infinite or negative, so -1 is
    // reported instead. For a height of 5 and beta = pi/6 the result is 10.
    if (world.beta < kPolarLimit) {
        *distance = -1;
        return -1;
    }
    *distance = height / std::sin(world.beta);
    return 0;
}

int TransferRectangles(SlaveModel& model, RectangleBatch& batch) {
    // The batch arrays are processed up to 100 entries; a larger count is cut off.
    const int count = batch.count < 100 ? batch.count : 100;
    for (int i = 0; i < count; ++i) {
        const int x1 = batch.cornerOne[i][0], y1 = batch.cornerOne[i][1];
        const int x2 = batch.cornerTwo[i][0], y2 = batch.cornerTwo[i][1];
        // The corners run round the rectangle: 0 and 1 share x1, 2 and 3 share x2, 0 and 3 share
        // y1, 1 and 2 share y2. The choices below depend on this order.
        const int cornerX[4] = {x1, x1, x2, x2};
        const int cornerY[4] = {y1, y2, y2, y1};
        double outX[4], outY[4];
        int result[4];
        for (int c = 0; c < 4; ++c) {
            const double pans[2] = {batch.pan[i], batch.targetPan};
            const double tilts[2] = {batch.tilt[i], batch.targetTilt};
            const double zooms[2] = {batch.zoom[i], batch.targetZoom};
            double xs[2] = {static_cast<double>(cornerX[c]), 0};
            double ys[2] = {static_cast<double>(cornerY[c]), 0};
            result[c] = TransferPixel(model, pans, tilts, zooms, xs, ys);
            outX[c] = xs[1];
            outY[c] = ys[1];
        }
        std::int32_t* leftTop = batch.leftTop[i];
        std::int32_t* rightBottom = batch.rightBottom[i];
        leftTop[0] = static_cast<std::int32_t>(outX[0] < outX[1] ? outX[0] : outX[1]);
        rightBottom[0] = static_cast<std::int32_t>(outX[2] > outX[3] ? outX[2] : outX[3]);
        leftTop[1] = static_cast<std::int32_t>(outY[0] > outY[3] ? outY[0] : outY[3]);
        rightBottom[1] = static_cast<std::int32_t>(outY[1] > outY[2] ? outY[1] : outY[2]);
        const bool firstFailed = result[0] != 0 || result[1] != 0;
        const bool secondFailed = result[2] != 0 || result[3] != 0;
        // If the target view loses only one side, that side's corner is set to a far value so the
        // rectangle reaches past the image; -1 in all four marks a rectangle with both sides
        // affected. This has to follow the assignments above, which it overwrites.
        if (firstFailed && secondFailed) {
            leftTop[0] = leftTop[1] = rightBottom[0] = rightBottom[1] = -1;
        } else if (firstFailed) {
            leftTop[0] = leftTop[1] = kFarLow;
        } else if (secondFailed) {
            rightBottom[0] = rightBottom[1] = kFarHigh;
        }
    }
    return 0;
}

int TransferPoints(SlaveModel& model, PointBatch& batch) {
    const int count = batch.sourceCount < 100 ? batch.sourceCount : 100;
    const int points = batch.pointsPerSource > 0 ? batch.pointsPerSource : 0;
    for (int i = 0; i < count; ++i) {
        // A source with one of its five arrays missing is skipped and its outputs stay untouched.
        if (batch.sourceX[i] == nullptr || batch.sourceY[i] == nullptr || batch.outX[i] == nullptr ||
            batch.outY[i] == nullptr || batch.status[i] == nullptr) {
            continue;
        }
        double meanX = 0, meanY = 0;
        for (int j = 0; j < points; ++j) {
            const double pans[2] = {batch.pan[i], batch.targetPan};
            const double tilts[2] = {batch.tilt[i], batch.targetTilt};
            const double zooms[2] = {batch.zoom[i], batch.targetZoom};
            double xs[2] = {static_cast<double>(batch.sourceX[i][j]), 0};
            double ys[2] = {static_cast<double>(batch.sourceY[i][j]), 0};
            batch.status[i][j] = TransferPixel(model, pans, tilts, zooms, xs, ys);
            batch.outX[i][j] = static_cast<std::int32_t>(xs[1]);
            batch.outY[i][j] = static_cast<std::int32_t>(ys[1]);
            meanX += batch.sourceX[i][j];
            meanY += batch.sourceY[i][j];
        }
        // Keeps the means below from dividing by zero.
        if (points == 0) {
            continue;
        }
        meanX /= points;
        meanY /= points;
        // A second pass, since the means are known only after the first. A point behind the target
        // view is moved far out, on each axis to the side it had in the source: with x values 100
        // and 300 the mean is 200, so a failed 100 gets kFarLow and a failed 300 kFarHigh. The
        // status stays -1, so callers can still tell these points apart.
        for (int j = 0; j < points; ++j) {
            if (batch.status[i][j] == -1) {
                batch.outX[i][j] = batch.sourceX[i][j] < meanX ? kFarLow : kFarHigh;
                batch.outY[i][j] = batch.sourceY[i][j] < meanY ? kFarLow : kFarHigh;
            }
        }
    }
    return 0;
}

}  // namespace Lockstep
