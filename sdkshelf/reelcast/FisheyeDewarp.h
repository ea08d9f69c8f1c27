#pragma once
// The play library's fisheye dewarping, per port: the lens data the stream reported, the started
// mode, the parameters (install mode, display code, e-PTZ table) and the virtual cameras of the
// e-PTZ windows, and the pictures made from them. Display code 1 shows the circle as it is, 3 one
// panorama, 5 two half panoramas one above the other, 25 one e-PTZ window, 26 to 28 the VR
// projections, and the layouts of `LayoutOf`; snapshot mode (start kind 2) makes them at the source
// size. Any thread; the state is kept under one lock.
#include <cstdint>
#include <vector>

#include "interfaces/types/DewarpRecords.h"
#include "sdkshelf/streamformat/FisheyeLens.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Reelcast::FisheyeDewarp {

void Start(int port, int mode, int kind);
void Stop(int port);
// The port was released or the library reset: its state goes.
void Forget(int port);
void ForgetAll();

// A set: takes the parameters and fills the output-region table behind the display size.
bool SetParams(int port, const Fisheye::DewarpParams& params, int pictureWidth, int pictureHeight);
// A get: the output size of the main region.
bool GetParams(int port, Fisheye::DewarpParams& params, int pictureWidth, int pictureHeight);
// One e-PTZ command, for the second region when `secondRegion` is nonzero; the call's answer
// (nonzero when applied).
int Update(int port, Fisheye::EptzRecord& record, int pictureWidth, int pictureHeight, int secondRegion = 0);

// The second region: its display code (2 the original, 3 a panorama) and the saved values of its
// parameters' entry 9; enable false removes it.
void SetSecondRegion(int port, const Fisheye::DewarpParams* params, bool enable);
// The second region's picture: false while the port has none to dewarp.
bool DewarpSecond(int port, const Streamformat::Picture& source, Streamformat::Picture& out);

// The VR projections (display codes 26 half sphere, 27 cylinder, 28 panorama or little planet):
// the view (0 outside, 1 inside), the turn in degrees and the eye's distance.
bool SetStereoView(int port, int view);
void SetStereoRotate(int port, double pitch, double yaw);
void SetStereoEyeDistance(int port, double distance);
// kind 2050 pitch, 2051 yaw, 2053 eye distance; false for other kinds.
bool StereoValue(int port, int kind, double& value);

// The lens data frame of the stream: true when it is new for the port (the first since the
// information callback was set, or one that differs from the last).
bool TakeLensData(int port, const Streamformat::FisheyeInfoRecord& record, bool firstSinceRegistration);

// A picture of a composed layout, as fractions of the whole output; kind 0 the circle as it is,
// 1 a panorama, 2 an e-PTZ window, each from the virtual camera of `view`.
struct LayoutCell {
    double x0, y0, x1, y1;
    int kind;
    int view;
};
// The cells of a layout display code and the layout's size in circle sides; false for codes that
// show one picture.
bool LayoutOf(int code, std::vector<LayoutCell>& cells, double& width, double& height);

// The picture to show instead of the decoded one: false while the port does not dewarp.
bool Dewarp(int port, const Streamformat::Picture& source, Streamformat::Picture& out);

}  // namespace Reelcast::FisheyeDewarp
