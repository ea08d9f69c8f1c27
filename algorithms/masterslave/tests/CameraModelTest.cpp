/*
 * Checks camera models, rays, rotations and the homography solver through round trips, hand-worked
 * values and numeric differences. A camera record carries its own project, unproject and jacobian
 * routines, so each call goes through the record and passes that record as the first argument. The
 * jacobian leaves its columns in the record, where the tests read them back. Refused input shows
 * as null routines, a coordinate of -1 or a return code, and where messages matter the capturing
 * sink is installed before the bad calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "algorithms/masterslave/CameraModel.h"
#include "algorithms/masterslave/tests/CapturedTexts.h"

namespace Lockstep {
namespace {

using LockstepTest::CapturedTexts;
constexpr double kPi = std::numbers::pi;

// Sets only the picture coordinates; the other members keep whatever a default ImagePoint holds.
ImagePoint Pixel(double u, double v) {
    ImagePoint p;
    p.u = u;
    p.v = v;
    return p;
}

Ray Direction(double x, double y, double z) {
    Ray r;
    r.x = x;
    r.y = y;
    r.z = z;
    return r;
}

// The centre is half the picture size, 1920 / 2 = 960 and 1080 / 2 = 540, and its ray must be
// exactly +z.
TEST(CameraModelTest, PerspectiveCentreIsTheOpticalAxis) {
    const CameraModel camera = CreatePerspectiveCamera(1920, 1080, 1000);
    EXPECT_EQ(camera.cx, 960);
    EXPECT_EQ(camera.cy, 540);
    ImagePoint centre = Pixel(960, 540);
    const Ray ray = camera.unproject(camera, centre);
    EXPECT_DOUBLE_EQ(ray.x, 0);
    EXPECT_DOUBLE_EQ(ray.y, 0);
    EXPECT_DOUBLE_EQ(ray.z, 1);
    const ImagePoint back = camera.project(camera, ray);
    EXPECT_DOUBLE_EQ(back.u, 960);
    EXPECT_DOUBLE_EQ(back.v, 540);
}

TEST(CameraModelTest, PixelsGoThereAndBackForEachKind) {
    struct Case {
        const char* name;
        CameraModel camera;
        double u, v;
    };
    // One pixel well off the centre for each kind, so that a swapped axis or a lost sign cannot
    // cancel out on the way back.
    const Case cases[] = {
        {"perspective", CreatePerspectiveCamera(1920, 1080, 1000), 100, 900},
        {"sphere", CreateSphereCamera(1000, 500, 300), 700, 100},
        {"panorama", CreatePanoramaCamera(100), 400, 200},
        {"fisheye", CreateFisheyeCamera(1280, 960, 400), 1000, 300},
    };
    for (const Case& c : cases) {
        ImagePoint p = Pixel(c.u, c.v);
        const Ray ray = c.camera.unproject(c.camera, p);
        // Unprojection must return a unit ray for each kind. The round trip alone would not show a
        // wrong length where the projection divides it out.
        EXPECT_NEAR(std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z), 1, 1e-12) << c.name;
        const ImagePoint back = c.camera.project(c.camera, ray);
        EXPECT_NEAR(back.u, c.u, 1e-3) << c.name;
        EXPECT_NEAR(back.v, c.v, 1e-3) << c.name;
    }
}

TEST(CameraModelTest, CreationTable) {
    // pi * 100 = 314.16 is cut to a height of 314, and the width is twice that, 628.
    const CameraModel panorama = CreatePanoramaCamera(100);
    EXPECT_EQ(panorama.width, 628);
    EXPECT_EQ(panorama.height, 314);
    // The expected sizes are the doubled arguments cut to whole pixels: 10.7 * 2 = 21.4 gives 21
    // and 5.2 * 2 = 10.4 gives 10.
    const CameraModel position = CreatePositionCamera(10.7, 5.2, 3);
    EXPECT_EQ(position.width, 21);
    EXPECT_EQ(position.height, 10);
    CapturedTexts texts;
    // A radius of 9 is just under the limit of 10. The refused record comes back with null
    // routines and zero focal, so a caller has to test a routine before calling it.
    const CameraModel small = CreateSphereCamera(100, 100, 9);
    EXPECT_EQ(small.unproject, nullptr);
    EXPECT_EQ(small.focal, 0);
    const CameraModel narrow = CreateSphereCamera(9, 100, 50);
    EXPECT_EQ(narrow.project, nullptr);
    // The panorama reports the sphere's message, so its radius falls under the same limit. The
    // list below therefore holds three texts in the order of the calls.
    const CameraModel tinyPanorama = CreatePanoramaCamera(5);
    EXPECT_EQ(tinyPanorama.width, 0);
    EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"create sphere camera: R<10",
                                                        "create sphere camera: width or height<10",
                                                        "create sphere camera: R<10"}));
}

TEST(CameraModelTest, RayAnglesTable) {
    struct Case {
        double x, y, z, alpha, beta;
    };
    // The rows fix the convention x = -sin(beta) cos(alpha), y = cos(beta), z = sin(beta)
    // sin(alpha). For +z, alpha = beta = pi / 2. On the +y axis alpha has no meaning and is
    // expected to be 0.
    const Case cases[] = {
        {0, 0, 1, kPi / 2, kPi / 2},
        {0, 0, -1, 3 * kPi / 2, kPi / 2},
        {-1, 0, 0, 0, kPi / 2},
        {0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Ray ray = RayUnit(Direction(c.x, c.y, c.z));
        RaySetAngles(ray);
        EXPECT_NEAR(ray.alpha, c.alpha, 1e-12) << c.x << c.y << c.z;
        EXPECT_NEAR(ray.beta, c.beta, 1e-12);
        const Ray back = RayFromAngles(ray.alpha, ray.beta);
        EXPECT_NEAR(back.x, c.x, 1e-12);
        EXPECT_NEAR(back.y, c.y, 1e-12);
        EXPECT_NEAR(back.z, c.z, 1e-12);
    }
    CapturedTexts texts;
    // A length of 1e-9 already counts as zero. The ray is marked through isZero, and asking for
    // its angles then adds a second message and leaves alpha at 0.
    Ray zero = RayUnit(Direction(0, 0, 1e-9));
    EXPECT_EQ(zero.isZero, 1);
    RaySetAngles(zero);
    EXPECT_EQ(zero.alpha, 0);
    EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"get unit ray: 0 ray length", "ray set angle:too ivs_sint32_t ray"}));
}

TEST(CameraModelTest, RayNearlyInThePlaneOfThePictureIsInvalid) {
    const CameraModel camera = CreatePerspectiveCamera(1920, 1080, 1000);
    // Here z is positive but tiny: 0.5 / 0.0005 * 1000 would put the point a million pixels from
    // the centre. Such a ray gets the mark -1, -1 instead of a coordinate.
    const ImagePoint p = camera.project(camera, Direction(0.5, 0.5, 0.0005));
    EXPECT_EQ(p.u, -1);
    EXPECT_EQ(p.v, -1);
}

// Each kind's derivative columns against central differences of its own unprojection.
TEST(CameraModelTest, JacobianMatchesDifferencesOfTheRay) {
    struct Case {
        const char* name;
        CameraModel camera;
        double u, v;
    };
    // Nonzero distortion makes the focal, centre and coefficient columns depend on each other's
    // terms, which an undistorted camera would leave untested.
    CameraModel distorted = CreatePerspectiveCamera(1920, 1080, 1000);
    distorted.k[0] = 0.05;
    distorted.k[1] = -0.02;
    distorted.k[2] = 0.01;
    CameraModel fisheye = CreateFisheyeCamera(1280, 960, 400);
    fisheye.k[0] = 0.03;
    Case cases[] = {
        {"perspective", distorted, 300, 200},
        {"perspective at the centre", CreatePerspectiveCamera(1920, 1080, 1000), 960, 540},
        {"panorama", CreatePanoramaCamera(100), 100, 120},
        {"sphere", CreateSphereCamera(1000, 500, 300), 700, 100},
        {"fisheye", fisheye, 1000, 300},
    };
    for (Case& c : cases) {
        CameraModel& camera = c.camera;
        ImagePoint p = Pixel(c.u, c.v);
        // Filled once, before the parameters are moved, because the columns must belong to the
        // unchanged camera.
        camera.jacobian(camera, p);
        // The order of these pointers is the column order: 0 is focal, 1 and 2 the centre, 3 to 9
        // the distortion coefficients.
        double* parameters[10] = {&camera.focal, &camera.cx, &camera.cy, &camera.k[0], &camera.k[1],
                                  &camera.k[2],  &camera.k[3], &camera.k[4], &camera.k[5], &camera.k[6]};
        for (int col = 0; col < 10; ++col) {
            const double saved = *parameters[col];
            // The step grows with the parameter but never falls below 1e-4: a focal of 1000 moves
            // by 0.1, a coefficient of 0.05 by 0.0001. A fixed step would be lost in rounding for
            // large values or too coarse for small ones.
            const double step = 1e-4 * (std::fabs(saved) > 1 ? std::fabs(saved) : 1);
            // Separate copies keep anything one unprojection writes into its point away from the
            // other. The saved parameter is put back afterwards so that the next column starts
            // from the same camera.
            ImagePoint a = p, b = p;
            *parameters[col] = saved + step;
            const Ray plus = camera.unproject(camera, a);
            *parameters[col] = saved - step;
            const Ray minus = camera.unproject(camera, b);
            *parameters[col] = saved;
            EXPECT_NEAR(camera.derivX[col], (plus.x - minus.x) / (2 * step), 1e-7) << c.name << " column " << col;
            EXPECT_NEAR(camera.derivY[col], (plus.y - minus.y) / (2 * step), 1e-7) << c.name << " column " << col;
            EXPECT_NEAR(camera.derivZ[col], (plus.z - minus.z) / (2 * step), 1e-7) << c.name << " column " << col;
        }
        // Columns 10 and 11 have no parameter in the table above, so they must hold zero and not
        // leftovers.
        EXPECT_EQ(camera.derivX[10], 0) << c.name;
        EXPECT_EQ(camera.derivZ[11], 0) << c.name;
    }
    CameraModel panorama = CreatePanoramaCamera(100);
    ImagePoint q = Pixel(100, 100);
    panorama.jacobian(panorama, q);
    // Only the first parameter shapes a panorama ray; a nonzero value in another column would let
    // a fit move a parameter that has no effect.
    EXPECT_NE(panorama.derivX[0], 0);
    for (int c = 1; c < kCameraParameters; ++c) {
        EXPECT_EQ(panorama.derivX[c], 0) << c;
    }
    // The position kind: derivatives over the observed point's coordinates.
    CameraModel position = CreatePositionCamera(1, 2, 3);
    // The point lies (3, 4, 0) from the camera's (1, 2, 3), at distance 5. The derivative of a
    // unit vector is (1 - nx * nx) / d on the diagonal and -nx * ny / d off it, giving 0.128 and
    // -0.096; with no z offset the last one is 1 / 5.
    ImagePoint world;
    world.xu = 4;
    world.yu = 6;
    world.pointZ = 3;
    position.jacobian(position, world);
    EXPECT_NEAR(position.derivX[0], (1 - 9.0 / 25) / 5, 1e-12);
    EXPECT_NEAR(position.derivX[1], -12.0 / 125, 1e-12);
    EXPECT_NEAR(position.derivZ[2], 1.0 / 5, 1e-12);
}

TEST(CameraModelTest, QuaternionRotationsAndTheirDerivatives) {
    Pose pan = PanRotation(kPi / 2);
    // Fixes the sign of pan: a quarter turn carries +z to -x, not to +x.
    const Ray turned = PoseRotate(pan, Direction(0, 0, 1));
    EXPECT_NEAR(turned.x, -1, 1e-12);
    EXPECT_NEAR(turned.z, 0, 1e-12);
    const Pose both = PoseCompose(pan, PoseTransposeMatrix(pan));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(both.r[i][j], i == j ? 1 : 0, 1e-12);
    Pose pose = PoseFromElementary(0.1, -0.2, 0.3, 0.9);
    const Ray v = Direction(0.3, -0.4, 0.8);
    PoseRayDerivative(pose, v);
    // Against a difference of the unit-quaternion formula (quadratic, so the central difference is exact).
    auto rotated = [&](int element, double delta) {
        // The elements are read back from the pose, since the squares of the inputs sum to 0.95
        // and not 1. One element is moved without renormalising, so each derivative treats the
        // four as independent.
        double q[4] = {pose.qx, pose.qy, pose.qz, pose.qw};
        q[element] += delta;
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        return Direction((1 - 2 * (y * y + z * z)) * v.x + 2 * (x * y - z * w) * v.y + 2 * (x * z + y * w) * v.z,
                         2 * (x * y + z * w) * v.x + (1 - 2 * (x * x + z * z)) * v.y + 2 * (y * z - x * w) * v.z,
                         2 * (x * z - y * w) * v.x + 2 * (y * z + x * w) * v.y + (1 - 2 * (x * x + y * y)) * v.z);
    };
    for (int e = 0; e < 4; ++e) {
        const Ray plus = rotated(e, 1e-4), minus = rotated(e, -1e-4);
        // Rows are the x, y and z of the turned ray, columns the elements in the order qx, qy, qz,
        // qw.
        EXPECT_NEAR(pose.rayDerivative[0][e], (plus.x - minus.x) / 2e-4, 1e-9);
        EXPECT_NEAR(pose.rayDerivative[1][e], (plus.y - minus.y) / 2e-4, 1e-9);
        EXPECT_NEAR(pose.rayDerivative[2][e], (plus.z - minus.z) / 2e-4, 1e-9);
    }
}

TEST(CameraModelTest, FourPointHomographyMapsItsPointsAndMoreAreRefused) {
    const double x[5] = {0, 100, 100, 0, 50};
    const double y[5] = {0, 0, 80, 80, 40};
    const double u[5] = {10, 120, 130, 5, 66};
    const double v[5] = {20, 15, 110, 95, 60};
    double h[9] = {};
    // Four pairs give eight equations for eight unknowns, with the ninth element held at 1, so the
    // mapping must hit each point and not just come near it.
    ASSERT_EQ(EstimateHomography(x, y, u, v, 4, h), 0);
    EXPECT_EQ(h[8], 1);
    for (int i = 0; i < 4; ++i) {
        double mx = 0, my = 0;
        EXPECT_EQ(ApplyHomography(h, x[i], y[i], &mx, &my), 0);
        EXPECT_NEAR(mx, u[i], 1e-6);
        EXPECT_NEAR(my, v[i], 1e-6);
    }
    CapturedTexts texts;
    double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    // Five points and three points return the same code, -2, and only the message tells them
    // apart. The filled array shows that the refusal with five points writes no result.
    EXPECT_EQ(EstimateHomography(x, y, u, v, 5, untouched), -2);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(EstimateHomography(x, y, u, v, 3, untouched), -2);
    EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"matrix svd: wrong input dimension", "homography: point number < 4"}));
}

}  // namespace
}  // namespace Lockstep
