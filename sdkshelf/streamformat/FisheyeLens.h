#pragma once
// A fisheye camera of the simulated devices: an equidistant lens (the distance from the picture's
// circle centre grows with the angle from the optical axis, the circle's rim at 90 degrees), the
// test scene it looks at (eight sectors of distinct colour by bearing, rings by elevation) and the
// lens data frame its stream carries. The device stand-in paints through it and the play-library
// stand-in dewarps through it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdkshelf/streamformat/Picture.h"

namespace Streamformat {

// Frame kind of the lens data frame (payload: FisheyeInfoRecord).
constexpr uint16_t kFrameFisheyeInfo = 5;

#pragma pack(push, 1)
struct FisheyeInfoRecord {
    uint8_t flag;         // 1: the lens data is valid
    uint8_t installKind;  // the camera's mount as the device reports it
    uint16_t c;
    uint16_t d;
    uint16_t e;
    int32_t sourceWidth;
    int32_t sourceHeight;
};
#pragma pack(pop)
static_assert(sizeof(FisheyeInfoRecord) == 16);

std::vector<uint8_t> WriteFisheyeInfo(const FisheyeInfoRecord& record);
bool ReadFisheyeInfo(const uint8_t* data, size_t length, FisheyeInfoRecord& record);

// The picture's lens circle: centre and radius in pixels.
struct LensCircle {
    double cx;
    double cy;
    double radius;
    static LensCircle Of(int width, int height);
};

// A direction seen by the lens: theta from the optical axis (0..pi/2 inside the circle), bearing phi
// (0 straight up in the picture, growing clockwise, 0..2pi).
void DirectionToPoint(const LensCircle& lens, double theta, double phi, double& x, double& y);
void PointToDirection(const LensCircle& lens, double x, double y, double& theta, double& phi);

constexpr int kSceneSectors = 8;
constexpr int kSceneRings = 6;  // 15 degrees each
// The sector colours, in bearing order from straight up.
extern const Rgb kSectorColours[kSceneSectors];
// The scene's colour in a direction: the sector's colour, darker on every other ring.
Rgb SceneColour(double theta, double phi);
// The sector a colour belongs to (the nearest sector colour in either brightness), -1 for black.
int SectorOfColour(Rgb colour);
// The picture the camera takes: the scene inside the lens circle, black outside.
Picture PaintFisheyeScene(int width, int height);

}  // namespace Streamformat
