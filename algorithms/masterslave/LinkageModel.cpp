/*
 * Estimates the rotation between a master and a slave camera from matched points, then uses it to
 * convert master regions, geographic positions and 3-D points to slave directions or pixels, and
 * slave pixels back to a ground plane. BuildMasterModel comes first, because the views point into
 * the model's cameras and poses; ConfigureGeo may replace the cameras in place, and the pair
 * loaders fill the views. FitLinkage runs the solver in stages, and its callback EvaluateFit
 * carries each trial parameter vector through the views' slots into the shared cameras and global
 * pose. The conversions read that same state, so before a fit they work with the identity
 * rotation.
 */
#include "algorithms/masterslave/LinkageModel.h"

#include <cmath>
#include <new>
#include <numbers>

#include "algorithms/masterslave/LevenbergMarquardt.h"

namespace Lockstep {

namespace {

constexpr double kPi = std::numbers::pi;
// Divides pixels and camera values during a fit: a focal of 2000 and a u of 500 become 2 and 0.5.
// Their ratio stays the same, while the focal comes closer to the size of the quaternion
// components it is fitted with.
constexpr double kFitScale = 1000.0;
constexpr double kPointWeight = 100.0;
// Ten times the point weight, so in a sum of squares a quaternion length error costs a hundred
// times as much as a ray error of equal size.
constexpr double kConstraintWeight = 1000.0;
constexpr double kEarthRadius = 6357000.0;
constexpr double kMasterPanoramaRadius = 10000.0;

void SetIdentity(Pose& pose) {
    pose.qx = pose.qy = pose.qz = 0;
    pose.qw = 1;
    PoseFromQuaternion(pose);
}

void ScaleCamera(CameraModel& camera, double factor) {
    camera.focal *= factor;
    camera.cx *= factor;
    camera.cy *= factor;
}

// Slots 0 to 5 hold camera A's focal, cx, cy and k[0..2], 6 to 9 pose A's quaternion, 10 to 19 the
// same for B, and 20 the extra value. CopySlotsIntoModel, the Jacobian columns and
// AssignFitParameters depend on this order, so they have to change together.
void CopySlotsFromModel(LinkageView& view) {
    const CameraModel& a = *view.cameraA;
    const CameraModel& b = *view.cameraB;
    const double values[kViewSlots] = {a.focal,       a.cx,          a.cy,          a.k[0],        a.k[1],
                                       a.k[2],        view.poseA->qx, view.poseA->qy, view.poseA->qz, view.poseA->qw,
                                       b.focal,       b.cx,          b.cy,          b.k[0],        b.k[1],
                                       b.k[2],        view.poseB->qx, view.poseB->qy, view.poseB->qz, view.poseB->qw,
                                       view.extra};
    for (int s = 0; s < kViewSlots; ++s) {
        view.slots[s] = values[s];
    }
}

// Both cameras and pose B are shared by all views, so this runs before each evaluation to put the
// current view's values in place. It writes quaternions only; the rotation matrices stay stale
// until PoseFromQuaternion runs.
void CopySlotsIntoModel(LinkageView& view) {
    CameraModel& a = *view.cameraA;
    CameraModel& b = *view.cameraB;
    const double* s = view.slots;
    a.focal = s[0], a.cx = s[1], a.cy = s[2], a.k[0] = s[3], a.k[1] = s[4], a.k[2] = s[5];
    view.poseA->qx = s[6], view.poseA->qy = s[7], view.poseA->qz = s[8], view.poseA->qw = s[9];
    b.focal = s[10], b.cx = s[11], b.cy = s[12], b.k[0] = s[13], b.k[1] = s[14], b.k[2] = s[15];
    view.poseB->qx = s[16], view.poseB->qy = s[17], view.poseB->qz = s[18], view.poseB->qw = s[19];
    view.extra = s[20];
}

// withPoint is set for the master points: a position camera keeps its station in focal, cx and cy,
// which ScaleCamera shrinks, so the 3-D coordinates have to shrink by the same factor.
void ScalePoint(ImagePoint& p, double factor, bool withPoint) {
    p.u *= factor;
    p.v *= factor;
    if (withPoint) {
        p.xu *= factor;
        p.yu *= factor;
        p.pointZ *= factor;
    }
}

// Pulls both quaternions towards unit length, which four free components would not keep by
// themselves. The residual is 1000 x (|q|^2 - 1), so a squared length of 1.001 gives 1, and its
// derivative by each component is 2000 times that component.
void EvaluateConstraints(LinkageView& view) {
    const Pose& a = *view.poseA;
    const Pose& b = *view.poseB;
    for (auto& row : view.constraintJacobian) {
        for (double& cell : row) cell = 0;
    }
    const double qa[4] = {a.qx, a.qy, a.qz, a.qw};
    const double qb[4] = {b.qx, b.qy, b.qz, b.qw};
    double na = 0, nb = 0;
    for (int i = 0; i < 4; ++i) {
        na += qa[i] * qa[i];
        nb += qb[i] * qb[i];
        view.constraintJacobian[0][6 + i] = 2 * kConstraintWeight * qa[i];
        view.constraintJacobian[1][16 + i] = 2 * kConstraintWeight * qb[i];
    }
    view.constraintResiduals[0] = kConstraintWeight * (na - 1);
    view.constraintResiduals[1] = kConstraintWeight * (nb - 1);
}

// Compares one pair as rays in the slave's base frame: the slave ray turned by the view's pose
// minus the master ray turned by the global pose. The three weighted differences are zero when the
// two rays coincide.
void EvaluatePoint(LinkageView& view, int block) {
    // The slots carried only quaternions into the poses, so the matrices used below have to be
    // rebuilt first.
    PoseFromQuaternion(*view.poseA);
    PoseFromQuaternion(*view.poseB);
    CameraModel& camA = *view.cameraA;
    CameraModel& camB = *view.cameraB;
    ImagePoint pa = view.pointsA[static_cast<std::size_t>(block)];
    ImagePoint pb = view.pointsB[static_cast<std::size_t>(block)];
    const Ray a = camA.unproject(camA, pa);
    const Ray c = camB.unproject(camB, pb);
    camA.jacobian(camA, pa);
    camB.jacobian(camB, pb);
    const Ray ra = PoseRotate(*view.poseA, a);
    const Ray rc = PoseRotate(*view.poseB, c);
    PoseRayDerivative(*view.poseA, a);
    PoseRayDerivative(*view.poseB, c);
    const double residual[3] = {ra.x - rc.x, ra.y - rc.y, ra.z - rc.z};
    const double* derivA[3] = {camA.derivX, camA.derivY, camA.derivZ};
    const double* derivB[3] = {camB.derivX, camB.derivY, camB.derivZ};
    for (int j = 0; j < 3; ++j) {
        view.pointResiduals[j] = kPointWeight * residual[j];
        double* row = view.pointJacobian[j];
        for (int col = 0; col < 6; ++col) {
            double rotatedA = 0, rotatedB = 0;
            for (int k = 0; k < 3; ++k) {
                // Chain rule: the camera routine gives the derivative of the unrotated ray, and
                // the pose matrix turns it like the ray itself. The master's part is subtracted in
                // the residual, hence the minus sign in columns 10 to 19.
                rotatedA += view.poseA->r[j][k] * derivA[k][col];
                rotatedB += view.poseB->r[j][k] * derivB[k][col];
            }
            row[col] = kPointWeight * rotatedA;
            row[10 + col] = -kPointWeight * rotatedB;
        }
        for (int q = 0; q < 4; ++q) {
            row[6 + q] = kPointWeight * view.poseA->rayDerivative[j][q];
            row[16 + q] = -kPointWeight * view.poseB->rayDerivative[j][q];
        }
        row[20] = 0;
    }
}

void ViewEvaluateRoutine(LinkageView& view, int block, int mode) {
    view.block = block;
    view.mode = mode;
    CopySlotsIntoModel(view);
    if (mode == 1) {
        EvaluateConstraints(view);
    } else {
        EvaluatePoint(view, block);
    }
}

void ViewRestoreRoutine(LinkageView& view);

void ViewPrepareRoutine(LinkageView& view) {
    view.evaluate = ViewEvaluateRoutine;
    view.prepare = ViewPrepareRoutine;
    view.restore = ViewRestoreRoutine;
    // The copies have to be taken before the scaling below, since restore swaps them back in.
    view.savedA = view.pointsA;
    view.savedB = view.pointsB;
    for (ImagePoint& p : view.pointsA) ScalePoint(p, 1 / kFitScale, false);
    for (ImagePoint& p : view.pointsB) ScalePoint(p, 1 / kFitScale, true);
    // Reads the cameras as they are now, so FitLinkage has to scale them and reset the global pose
    // before it calls prepare.
    CopySlotsFromModel(view);
    view.pointBlocks = view.pairCount;
    view.constraintBlocks = 1;
}

// Puts back the points as they were stored: scaling there and back is not exact in binary.
void ViewRestoreRoutine(LinkageView& view) {
    if (view.savedA.size() == view.pointsA.size() && view.savedB.size() == view.pointsB.size()) {
        view.pointsA.swap(view.savedA);
        view.pointsB.swap(view.savedB);
    } else {
        for (ImagePoint& p : view.pointsA) ScalePoint(p, kFitScale, false);
        for (ImagePoint& p : view.pointsB) ScalePoint(p, kFitScale, true);
    }
    view.savedA.clear();
    view.savedB.clear();
}

void WriteRow(Matrix* f, Matrix* jacobian, const LinkageView& view, int row, double residual, const double* derivative) {
    *MatrixAt(f, row, 1) = residual;
    for (int s = 0; s < kViewSlots; ++s) {
        // Matrix rows and columns count from 1, so 0 and -1 can both mark a slot that is held
        // fixed. Columns of parameters without a slot in this stage are not written here.
        const int parameter = view.index[view.stage][s];
        if (parameter > 0) {
            *MatrixAt(jacobian, row, parameter) = derivative[s];
        }
    }
}

void EvaluateFit(Matrix* f, Matrix* x, Matrix* jacobian, void* context) {
    FitProblem& fit = *static_cast<FitProblem*>(context);
    for (int v = 0; v < fit.viewCount; ++v) {
        LinkageView& view = *fit.views[v];
        for (int s = 0; s < kViewSlots; ++s) {
            const int parameter = view.index[view.stage][s];
            if (parameter > 0) {
                // Only fitted slots take the trial value; the others, such as the view's own
                // quaternion, keep what prepare stored.
                view.slots[s] = *MatrixAt(x, parameter, 1);
            }
        }
        int row = view.firstRow;
        for (int b = 0; b < view.pointBlocks; ++b) {
            view.evaluate(view, b, 0);
            for (int j = 0; j < 3; ++j) {
                WriteRow(f, jacobian, view, row++, view.pointResiduals[j], view.pointJacobian[j]);
            }
        }
        // The constraints fill the last two of the view's 3 x pairs + 2 rows, which matches the
        // row count made in FitLinkage.
        view.evaluate(view, 0, 1);
        for (int j = 0; j < 2; ++j) {
            WriteRow(f, jacobian, view, row++, view.constraintResiduals[j], view.constraintJacobian[j]);
        }
    }
}

void SortPair(const int in[2], int& low, int& high) {
    low = in[0] < in[1] ? in[0] : in[1];
    high = in[0] < in[1] ? in[1] : in[0];
}

Ray UnprojectPixel(const CameraModel& camera, double u, double v) {
    ImagePoint p;
    p.u = u;
    p.v = v;
    return camera.unproject(camera, p);
}

// Turns degree offsets from the reference into lengths on the sphere, about 110951 per degree, so
// 0.001 degree gives about 111. The reference height becomes the y component and has to be in the
// same unit as the sphere's radius.
Ray GroundDirection(double longitude, double latitude, const GeoReference& ref) {
    Ray ray;
    ray.x = (longitude - ref.x) * kPi * kEarthRadius / 180;
    ray.y = ref.z;
    ray.z = (latitude - ref.y) * kPi * kEarthRadius / 180;
    return RayUnit(ray);
}

bool CanProject(const CameraModel& camera) { return camera.project != nullptr; }
bool CanUnproject(const CameraModel& camera) { return camera.unproject != nullptr; }

}  // namespace

void BuildMasterModel(MasterModel& model, int viewCount, int maxPairs, int masterWidth, int masterHeight,
                      double masterFocal, int slaveWidth, int slaveHeight, double slaveFocal) {
    model.masterCamera = CreatePerspectiveCamera(masterWidth, masterHeight, masterFocal);
    model.slaveCamera = CreatePerspectiveCamera(slaveWidth, slaveHeight, slaveFocal);
    SetIdentity(model.globalPose);
    model.views.clear();
    model.viewPoses.clear();
    model.viewCount = 0;
    model.fit = FitProblem{};
    // The counts were cleared above, so a refused size leaves both cameras usable and the view
    // loops empty.
    if (viewCount >= kMaxViews || viewCount < 0 || maxPairs < 0) {
        return;
    }
    try {
        // Both vectors get their final size before any address is taken; resizing them later would
        // leave the pointers set below dangling.
        model.views.resize(static_cast<std::size_t>(viewCount));
        model.viewPoses.resize(static_cast<std::size_t>(viewCount));
        for (int i = 0; i < viewCount; ++i) {
            LinkageView& view = model.views[static_cast<std::size_t>(i)];
            view.pointsA.assign(static_cast<std::size_t>(maxPairs), ImagePoint{});
            view.pointsB.assign(static_cast<std::size_t>(maxPairs), ImagePoint{});
        }
    } catch (const std::bad_alloc&) {
        model.views.clear();
        model.viewPoses.clear();
        return;
    }
    for (int i = 0; i < viewCount; ++i) {
        LinkageView& view = model.views[static_cast<std::size_t>(i)];
        Pose& pose = model.viewPoses[static_cast<std::size_t>(i)];
        SetIdentity(pose);
        view.maxPairs = maxPairs;
        // A is the slave and B the master. This choice gives the slots their meaning: slot 0 is
        // the slave's focal and slot 10 the master's.
        view.cameraA = &model.slaveCamera;
        view.cameraB = &model.masterCamera;
        view.poseA = &pose;
        view.poseB = &model.globalPose;
        view.evaluate = ViewEvaluateRoutine;
        view.prepare = ViewPrepareRoutine;
        view.restore = ViewRestoreRoutine;
        model.fit.views[i] = &view;
    }
    model.viewCount = viewCount;
    model.fit.viewCount = viewCount;
}

void DestroyMasterModel(MasterModel& model) {
    model.views.clear();
    model.views.shrink_to_fit();
    model.viewPoses.clear();
    model.viewPoses.shrink_to_fit();
    model.viewCount = 0;
    model.fit = FitProblem{};
}

void StoreViewPairs(MasterModel& model, int view, const std::int32_t* mx, const std::int32_t* my,
                    const std::int32_t* sx, const std::int32_t* sy, int count, double pan, double tilt) {
    if (view < 0 || view >= model.viewCount) {
        return;
    }
    LinkageView& target = model.views[static_cast<std::size_t>(view)];
    int stored = 0;
    // Pairs beyond the view's capacity are dropped, and a count of zero or less empties the view.
    // The pose below is set either way.
    for (int i = 0; i < count && i < target.maxPairs; ++i, ++stored) {
        target.pointsA[static_cast<std::size_t>(i)] = ImagePoint{};
        target.pointsB[static_cast<std::size_t>(i)] = ImagePoint{};
        target.pointsA[static_cast<std::size_t>(i)].u = sx[i];
        target.pointsA[static_cast<std::size_t>(i)].v = sy[i];
        target.pointsB[static_cast<std::size_t>(i)].u = mx[i];
        target.pointsB[static_cast<std::size_t>(i)].v = my[i];
    }
    target.pairCount = stored;
    const Pose r = PoseCompose(PanRotation(pan), TiltRotation(tilt));
    // For a turn by theta the matrix trace plus 1 is 4 cos^2(theta/2), so half its root is the
    // quaternion's w. A 90 degree turn gives 2, and w is 0.7071. The clamp below keeps round-off
    // from putting a negative number under the root.
    double trace = r.r[0][0] + r.r[1][1] + r.r[2][2] + 1;
    trace = trace > 0 ? trace : 0;
    const double theta = 2 * std::acos(std::sqrt(trace) / 2);
    const double w = std::cos(theta / 2);
    double v[3] = {(r.r[2][1] - r.r[1][2]) / 2, (r.r[0][2] - r.r[2][0]) / 2, (r.r[1][0] - r.r[0][1]) / 2};
    const double norm2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // For the identity rotation the vector is zero and w is 1, so this branch avoids a division by
    // zero.
    if (std::fabs(norm2) < 1e-8) {
        v[0] = v[1] = v[2] = 0;
    } else {
        // The vector has length |sin theta| and needs length sin(theta/2). At 90 degrees it is 1
        // long and the factor is sqrt(0.5 / 1) = 0.7071.
        const double s = std::sqrt((1 - w * w) / norm2);
        for (double& c : v) c *= s;
    }
    Pose& pose = model.viewPoses[static_cast<std::size_t>(view)];
    pose.qx = v[0];
    pose.qy = v[1];
    pose.qz = v[2];
    pose.qw = w;
    PoseFromQuaternion(pose);
    pose.pan = pan;
    pose.tilt = tilt;
}

// Numbers the parameters: 1 slave focal, 2 master focal, 3 and 4 master cx and cy, 5 master k[0],
// 6 to 9 the global quaternion. With no flags, stage 0 fits only the rotation, stage 1 adds both
// focals and stage 2 adds k[0], so each stage refines a result the simpler one has found.
void AssignFitParameters(MasterModel& model, int fitFlags) {
    for (int v = 0; v < model.viewCount; ++v) {
        LinkageView& view = model.views[static_cast<std::size_t>(v)];
        for (auto& row : view.index) {
            for (int s = 0; s < kViewSlots; ++s) row[s] = -1;
            for (int q = 0; q < 4; ++q) row[16 + q] = 6 + q;
        }
        for (int row = 1; row <= 2; ++row) {
            view.index[row][0] = 1;
            view.index[row][10] = 2;
        }
        view.index[2][13] = 5;
        for (int row = 1; row <= 2; ++row) {
            if (fitFlags & 1) {
                view.index[row][11] = 3;
                view.index[row][12] = -1;
            }
            if (fitFlags & 4) view.index[row][10] = -1;
            if (fitFlags & 8) view.index[row][0] = -1;
            // For a position camera, slots 10 to 12 are the station's x, y and z, so this bit
            // frees y and z beside the x already in slot 10. It comes after bit 1 and therefore
            // wins over the fixed cy set there; bit 4 still holds slot 10.
            if (fitFlags & 16) {
                view.index[row][11] = 3;
                view.index[row][12] = 4;
            }
        }
        if (fitFlags & 2) view.index[2][13] = -1;
        if (fitFlags & 16) view.index[2][13] = -1;
    }
}

bool CanFit(const CameraModel& camera) { return camera.unproject != nullptr && camera.jacobian != nullptr; }

void FitLinkage(MasterModel& model, int maxIterations, int fitFlags) {
    FitProblem& fit = model.fit;
    // A camera left without routines (a refused sphere) cannot be evaluated.
    if (!CanFit(model.masterCamera) || !CanFit(model.slaveCamera)) {
        fit.failed = 1;
        return;
    }
    ScaleCamera(model.masterCamera, 1 / kFitScale);
    ScaleCamera(model.slaveCamera, 1 / kFitScale);
    // Each fit starts its rotation afresh, while the cameras start from the values they hold,
    // including those of an earlier fit.
    SetIdentity(model.globalPose);
    fit.stageCount = kFitStages;
    fit.parameterCount = kFitParameters;
    fit.residualCount = 0;
    fit.failed = 0;
    for (int v = 0; v < fit.viewCount; ++v) {
        LinkageView& view = *fit.views[v];
        view.prepare(view);
        // Rows are laid end to end from 1: views with 10 and 5 pairs take 32 and 17 rows, start at
        // rows 1 and 33, and make 49 in all.
        view.firstRow = fit.residualCount + 1;
        fit.residualCount += 3 * view.pairCount + 2;
    }
    AssignFitParameters(model, fitFlags);
    LmProblem solver = LmCreate(fit.residualCount, kFitParameters, &fit, EvaluateFit, maxIterations);
    // Without views there are no rows, so the fit is marked failed here; the clean-up below still
    // has to undo the scaling.
    if (fit.residualCount <= 0 || solver.f == nullptr || solver.J == nullptr || solver.x == nullptr ||
        solver.xBest == nullptr || solver.ownsPool == 0) {
        fit.failed = 1;
    } else {
        for (int stage = 0; stage < fit.stageCount; ++stage) {
            // The slots hold the last evaluated values, so each stage starts where the one before
            // ended, and a newly freed parameter starts from its fixed value.
            for (int v = 0; v < fit.viewCount; ++v) {
                LinkageView& view = *fit.views[v];
                for (int s = 0; s < kViewSlots; ++s) {
                    const int parameter = view.index[stage][s];
                    if (parameter > 0) {
                        *MatrixAt(solver.x, parameter, 1) = view.slots[s];
                    }
                }
                view.stage = stage;
            }
            // Any result other than 1 ends the sequence, and the later stages do not run.
            if (LmRun(&solver) != 1) {
                break;
            }
        }
        fit.bestCost = solver.bestCost;
        fit.lastCost = solver.cost;
        fit.meanCostChange = solver.costChangeSum;
        // Status 5 is the one positive status that does not mark the fit as failed.
        if (solver.status > 0 && solver.status != 5) {
            fit.failed = 1;
        }
    }
    for (int v = 0; v < fit.viewCount; ++v) {
        fit.views[v]->restore(*fit.views[v]);
    }
    LmDestroy(&solver);
    ScaleCamera(model.masterCamera, kFitScale);
    ScaleCamera(model.slaveCamera, kFitScale);
    // An evaluation pass ends with the constraints, which leave the matrix behind the quaternion;
    // the conversions rotate by the matrix, so it is rebuilt here.
    PoseFromQuaternion(model.globalPose);
}

void MasterRegionToSlave(MasterModel& model, const int x[2], const int y[2], double* panOut, double* tiltOut,
                         double* zoomOut, double factor) {
    int xmin, xmax, ymin, ymax;
    SortPair(x, xmin, xmax);
    SortPair(y, ymin, ymax);
    const CameraModel& master = model.masterCamera;
    if (!CanUnproject(master)) {
        return;
    }
    Ray centre = RayUnit(PoseRotate(model.globalPose, UnprojectPixel(master, (xmin + xmax) / 2.0, (ymin + ymax) / 2.0)));
    RaySetAngles(centre);
    // An alpha of 2 gives -0.429, which the wrap below turns into 5.854, so a negative pan becomes
    // the same direction within one full turn.
    double pan = kPi / 2 - centre.alpha;
    if (pan > 2 * kPi) pan -= 2 * kPi;
    if (pan < 0) pan += 2 * kPi;
    *panOut = pan;
    *tiltOut = kPi / 2 - centre.beta;
    // A region without width or height has no extent to fit, so pan and tilt are set but zoomOut
    // keeps the caller's value.
    if (x[0] == x[1] || y[0] == y[1]) {
        return;
    }
    const Ray a = PoseRotate(model.globalPose, UnprojectPixel(master, xmin, ymin));
    const Ray b = PoseRotate(model.globalPose, UnprojectPixel(master, xmax, ymax));
    double d = a.x * b.x + a.y * b.y + a.z * b.z;
    // Round-off can push the dot product just past 1, where acos would return NaN.
    if (d > 1 || d < -1) {
        d = d > 1 ? 0.99999999 : -0.99999999;
    }
    // The angle between opposite corners gives the focal at which that span covers factor times
    // the slave image height; the zoom is its ratio to the slave's focal. For 0.2 rad, height
    // 1080, factor 1 and focal 1000, this is 5382 / 1000, or about 5.38.
    const double angle = std::acos(d);
    *zoomOut = (model.slaveCamera.height * factor / (2 * std::tan(angle / 2))) / model.slaveCamera.focal;
}

// The cameras are assigned in place, so the views' pointers to them stay valid. Mode 2 pairs a
// position camera with a perspective slave, mode 1 with a panorama slave; other modes use
// panoramas on both sides.
void ConfigureGeo(MasterModel& model, const GeoReference& ref) {
    if (ref.mode == 1 || ref.mode == 2) {
        model.masterCamera = CreatePositionCamera(ref.x, ref.y, ref.z);
    } else {
        model.masterCamera = CreatePanoramaCamera(kMasterPanoramaRadius);
    }
    model.slaveCamera = CreatePanoramaCamera(ref.radius);
    if (ref.mode == 2) {
        model.slaveCamera = CreatePerspectiveCamera(ref.width, ref.height, ref.focal);
    }
}

void LoadGeoPairs(MasterModel& model, const double* longitude, const double* latitude, const std::int32_t* u,
                  const std::int32_t* v, int count, const GeoReference& ref) {
    if (model.viewCount < 1) {
        return;
    }
    LinkageView& view = model.views[0];
    // Takes the panorama radius from the master camera, so ConfigureGeo has to run before the
    // pairs are loaded.
    const double radius = model.masterCamera.focal;
    int i = 0;
    for (; i < count && i < view.maxPairs; ++i) {
        Ray direction = GroundDirection(longitude[i], latitude[i], ref);
        RaySetAngles(direction);
        ImagePoint& b = view.pointsB[static_cast<std::size_t>(i)];
        ImagePoint& a = view.pointsA[static_cast<std::size_t>(i)];
        b = ImagePoint{};
        a = ImagePoint{};
        // A panorama coordinate is radius times angle: with radius 10000, alpha 0.5 and beta 1.5
        // give u = 5000 and v = 16416. The pairs go to view 0, whose pose is not changed here.
        b.u = radius * direction.alpha;
        b.v = radius * (kPi - direction.beta);
        a.u = u[i] + ref.offsetX;
        a.v = v[i] + ref.offsetY;
    }
    view.pairCount = i;
}

void GeoToSlavePixel(MasterModel& model, double longitude, double latitude, std::int32_t* uOut, std::int32_t* vOut,
                     const GeoReference& ref) {
    if (!CanProject(model.slaveCamera)) {
        return;
    }
    // The steps of the fit in reverse: ground direction, global rotation, slave projection. The
    // offsets added on loading are then subtracted, and the cast cuts towards zero, so 100.9
    // becomes 100.
    const Ray world = PoseRotate(model.globalPose, GroundDirection(longitude, latitude, ref));
    const ImagePoint p = model.slaveCamera.project(model.slaveCamera, world);
    *uOut = static_cast<std::int32_t>(p.u - ref.offsetX);
    *vOut = static_cast<std::int32_t>(p.v - ref.offsetY);
}

int LoadPointPairs(MasterModel& model, const double* X, const double* Y, const double* Z, const std::int32_t* u,
                   const std::int32_t* v, int count, const GeoReference& ref) {
    // Other modes give the master a panorama camera, which has no station from which to see a 3-D
    // point.
    if (ref.mode != 1 && ref.mode != 2) {
        return -19;
    }
    if (model.viewCount < 1) {
        return 0;
    }
    LinkageView& view = model.views[0];
    int i = 0;
    for (; i < count && i < view.maxPairs; ++i) {
        ImagePoint& b = view.pointsB[static_cast<std::size_t>(i)];
        ImagePoint& a = view.pointsA[static_cast<std::size_t>(i)];
        b = ImagePoint{};
        a = ImagePoint{};
        b.xu = a.xu = X[i];
        b.yu = a.yu = Y[i];
        b.pointZ = a.pointZ = Z[i];
        // The offsets apply to the panorama slave of mode 1; the perspective slave of mode 2 takes
        // the pixels unchanged.
        a.u = u[i] + (ref.mode == 1 ? ref.offsetX : 0);
        a.v = v[i] + (ref.mode == 1 ? ref.offsetY : 0);
    }
    view.pairCount = i;
    return 0;
}

void PointToSlavePixel(MasterModel& model, double X, double Y, double Z, std::int32_t* uOut, std::int32_t* vOut,
                       const GeoReference& ref) {
    if (!CanUnproject(model.masterCamera) || !CanProject(model.slaveCamera)) {
        return;
    }
    ImagePoint point;
    point.xu = X;
    point.yu = Y;
    point.pointZ = Z;
    // The master camera needs no pixel here: it gets the 3-D point and returns the ray that the
    // global rotation then carries to the slave.
    const Ray ray = model.masterCamera.unproject(model.masterCamera, point);
    const ImagePoint p = model.slaveCamera.project(model.slaveCamera, PoseRotate(model.globalPose, ray));
    *uOut = static_cast<std::int32_t>(p.u - ref.offsetX);
    *vOut = static_cast<std::int32_t>(p.v - ref.offsetY);
}

void SlavePixelToGround(MasterModel& model, double* XOut, double* YOut, double planeZ, int u, int v,
                        const GeoReference& ref) {
    const double radius = model.slaveCamera.focal;
    if (radius == 0) {
        return;
    }
    // Undoes the panorama mapping, u = radius x alpha and v = radius x (pi - beta), after adding
    // the offsets as the loaders do. The slave therefore has to be a panorama camera, whose focal
    // is its radius.
    const Ray seen = RayFromAngles((u + ref.offsetX) / radius, kPi - (v + ref.offsetY) / radius);
    // The transpose of a rotation is its inverse, so this takes the ray from the slave's base
    // frame back to the master's.
    const Ray ray = RayUnit(PoseRotate(PoseTransposeMatrix(model.globalPose), seen));
    // A ray parallel to the plane never meets it, so the outputs stay as they were.
    if (ray.z == 0) {
        return;
    }
    const CameraModel& master = model.masterCamera;
    // The position camera keeps the station's x, y and z in focal, cx and cy. From z = 30 to a
    // plane at 0 along a ray with z = -0.5, t is 60, so a ray x of 0.6 lands 36 from the station's
    // x.
    const double t = (planeZ - master.cy) / ray.z;
    *XOut = ray.x * t + master.focal;
    *YOut = ray.y * t + master.cx;
}

}  // namespace Lockstep
