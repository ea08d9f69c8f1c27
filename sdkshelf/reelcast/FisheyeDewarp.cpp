#include "sdkshelf/reelcast/FisheyeDewarp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace Reelcast::FisheyeDewarp {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
constexpr double kDegree = kPi / 180.0;
constexpr int kGrid = 8191;
constexpr int kWindows = 9;
constexpr int kMaxSide = 640;          // the dewarped picture's side for display, at most
constexpr double kPanoramaSpan = 80.0;  // degrees of elevation a panorama shows

// A virtual camera of one window: where it looks and how wide.
struct View {
    double bearing = 0.0;  // radians, 0 straight up in the circle picture, clockwise
    double theta = 45.0 * kDegree;
    double fov = 60.0 * kDegree;
    double tilt = 0.0;  // panorama rows shifted, degrees
    double speedX = 0.0;
    double speedY = 0.0;
};

struct PortState {
    bool started = false;
    int startKind = 0;
    int displayCode = 0;
    int installMode = 1;
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::array<View, kWindows> views{};
    double rotation = 0.0;  // the original picture's turn, radians
    double panoramaValue = 0.0;  // a panorama value set on a region that shows no panorama, radians
    std::array<Fisheye::OutlinePoint, Fisheye::kOutlinePoints> outline{};
    int pictureWidth = 0;  // of the last decoded picture
    int pictureHeight = 0;
    Streamformat::FisheyeInfoRecord lens{};
    bool haveLens = false;
    int aimedCode = -1;  // the layout whose windows last got their first aims
    // The second region: the floating original (code 2) or panorama (3) with its own turn.
    struct Second {
        bool on = false;
        int code = 0;
        View view{};
        double rotation = 0.0;
    } second;
    // The VR projection's view and turn (degrees) and the eye's distance.
    struct Stereo {
        int view = 0;
        double pitch = 0.0;
        double yaw = 0.0;
        double eye = 0.0;
    } stereo;
};

std::mutex g_lock;
std::map<int, PortState> g_ports;

bool IsLayout(int code) {
    std::vector<LayoutCell> cells;
    double w = 0;
    double h = 0;
    return LayoutOf(code, cells, w, h);
}

bool IsStereo(int code) {
    return code == 26 || code == 27 || code == 28;
}

bool Dewarps(int code) {
    return code == 3 || code == 5 || code == 25 || IsStereo(code) || IsLayout(code);
}

void SetRegion(Fisheye::OutputRegion* regions, int k, int width, int height) {
    regions[k].width = width;
    regions[k].height = height;
}

// The output regions of the layouts with e-PTZ windows (the README's table): region 0 is the main
// picture, then the windows in the play library's order. Their proportions give the layouts their
// splits: the original takes 0.3 of the width beside two or four windows, half beside one.
bool LayoutRegions(int code, int d, Fisheye::OutputRegion* regions) {
    const int wide = d * 7 / 6;
    switch (code) {
        case 7:  // original and three windows, 2 by 2
            for (int k = 0; k < 4; ++k) {
                SetRegion(regions, k, d, d);
            }
            return true;
        case 9:  // original and two windows side by side
            SetRegion(regions, 0, d, d);
            SetRegion(regions, 1, wide, d);
            SetRegion(regions, 2, wide, d);
            return true;
        case 10:  // original and four windows 2 by 2
            SetRegion(regions, 0, d, d);
            for (int k = 1; k <= 4; ++k) {
                SetRegion(regions, k, wide, d / 2);
            }
            return true;
        case 13:  // 3 by 3, the original in the centre
            for (int k = 0; k < 9; ++k) {
                SetRegion(regions, k, d, d);
            }
            return true;
        case 24:  // original and one window
            SetRegion(regions, 0, d, d);
            SetRegion(regions, 1, d, d);
            return true;
        case 4:  // one window above a panorama
            SetRegion(regions, 0, 2 * d, wide);
            SetRegion(regions, 1, 2 * d, d / 2);
            return true;
        case 8:  // panorama and three windows, 2 by 2
            for (int k = 0; k < 4; ++k) {
                SetRegion(regions, k, 2 * d, d / 2);
            }
            return true;
        case 11:  // panorama column and four windows
            SetRegion(regions, 0, d, d);
            for (int k = 1; k <= 4; ++k) {
                SetRegion(regions, k, wide, d / 2);
            }
            return true;
        case 12:  // six windows above a panorama
            for (int k = 0; k < 6; ++k) {
                SetRegion(regions, k, 2 * d / 3, d);
            }
            SetRegion(regions, 6, 2 * d, d / 2);
            return true;
        case 14:  // 3 by 3, the panorama in the centre
            for (int k = 0; k < 9; ++k) {
                SetRegion(regions, k, d, d);
            }
            return true;
        default:
            return false;
    }
}

// The main region's natural size for a source picture; snapshots come at the source size.
void OutputSize(const PortState& state, int srcWidth, int srcHeight, int& width, int& height) {
    const int d = std::min(srcWidth, srcHeight);
    if (state.startKind == 2 || !Dewarps(state.displayCode)) {
        width = srcWidth;
        height = srcHeight;
        return;
    }
    std::vector<LayoutCell> cells;
    double sidesW = 0;
    double sidesH = 0;
    if (LayoutOf(state.displayCode, cells, sidesW, sidesH)) {
        width = static_cast<int>(d * sidesW);
        height = static_cast<int>(d * sidesH);
        return;
    }
    switch (state.displayCode) {
        case 3:
            width = 2 * d;
            height = d / 2;
            break;
        case 26:
            width = d;
            height = d;
            break;
        case 27:
            width = d * 4 / 3;
            height = d;
            break;
        case 28:
            width = state.stereo.view == 1 ? 2 * d : d;
            height = state.stereo.view == 1 ? d / 2 : d;
            break;
        case 5:
            width = d;
            height = d;
            break;
        default:
            width = d;
            height = d * 3 / 4;
            break;
    }
}

void SourceSize(const PortState& state, int pictureWidth, int pictureHeight, int& width, int& height) {
    if (state.pictureWidth > 0 && state.pictureHeight > 0) {
        width = state.pictureWidth;
        height = state.pictureHeight;
    } else if (pictureWidth > 0 && pictureHeight > 0) {
        width = pictureWidth;
        height = pictureHeight;
    } else {
        width = state.sourceWidth;
        height = state.sourceHeight;
    }
}

double Wrap(double angle) {
    angle = std::fmod(angle, 2 * kPi);
    return angle < 0 ? angle + 2 * kPi : angle;
}

// The ray of an e-PTZ picture's pixel (offsets from its centre) as a lens direction.
void EptzRay(const View& view, double focal, double dx, double dy, double& theta, double& phi) {
    const double st = std::sin(view.theta);
    const double ct = std::cos(view.theta);
    const double sp = std::sin(view.bearing);
    const double cp = std::cos(view.bearing);
    // World: x right and y up in the circle picture, z along the optical axis.
    const double centre[3] = {st * sp, st * cp, ct};
    const double right[3] = {cp, -sp, 0.0};
    const double outward[3] = {ct * sp, ct * cp, -st};  // towards the rim
    double ray[3];
    for (int i = 0; i < 3; ++i) {
        ray[i] = focal * centre[i] + dx * right[i] - dy * outward[i];
    }
    const double length = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
    theta = std::acos(std::clamp(ray[2] / length, -1.0, 1.0));
    phi = Wrap(std::atan2(ray[0], ray[1]));
}

// Panorama pixel (u, v) of a strip w x h showing the bearings from `first` over `span`.
void PanoramaRay(const View& view, double first, double span, double u, double v, int w, int h, double& theta,
                 double& phi) {
    phi = Wrap(first + view.bearing + u / w * span);
    theta = (90.0 - view.tilt - v / h * kPanoramaSpan) * kDegree;
}

Streamformat::Rgb Sample(const Streamformat::Picture& source, const Streamformat::LensCircle& lens, double theta,
                         double phi) {
    if (theta < 0 || theta > kHalfPi) {
        return Streamformat::Rgb{0, 0, 0};
    }
    double x = 0;
    double y = 0;
    Streamformat::DirectionToPoint(lens, theta, phi, x, y);
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    if (px < 0 || py < 0 || px >= source.Width() || py >= source.Height()) {
        return Streamformat::Rgb{0, 0, 0};
    }
    return source.PixelAt(px, py);
}

void Put(Streamformat::Picture& out, int x, int y, Streamformat::Rgb colour) {
    uint8_t* pixel = &out.Pixels()[(static_cast<size_t>(y) * out.Width() + x) * 3];
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
}

// A pixel of the circle picture turned clockwise by `rotation`, at (u, v) in -1..1 across it:
// the source's pixel at the point turned back.
Streamformat::Rgb TurnedCirclePixel(const Streamformat::Picture& source, double rotation, double u, double v) {
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    const int sx = static_cast<int>((c * u + s * v + 1) / 2 * source.Width());
    const int sy = static_cast<int>((-s * u + c * v + 1) / 2 * source.Height());
    if (sx < 0 || sy < 0 || sx >= source.Width() || sy >= source.Height()) {
        return Streamformat::Rgb{0, 0, 0};
    }
    return source.PixelAt(sx, sy);
}

double Focal(const View& view, int width) {
    return width / 2.0 / std::tan(view.fov / 2);
}

// The point of the circle picture on the 0..8191 grid for a direction.
Fisheye::OutlinePoint GridPoint(int srcWidth, int srcHeight, double theta, double phi) {
    const Streamformat::LensCircle lens = Streamformat::LensCircle::Of(srcWidth, srcHeight);
    double x = 0;
    double y = 0;
    Streamformat::DirectionToPoint(lens, std::min(theta, kHalfPi), phi, x, y);
    const auto scale = [](double value, int size) {
        return static_cast<int16_t>(std::clamp(value * kGrid / std::max(1, size), 0.0, static_cast<double>(kGrid)));
    };
    return Fisheye::OutlinePoint{scale(x, srcWidth), scale(y, srcHeight)};
}

// Point i of a picture's border w x h, 40 points a side, as an offset from its centre.
void BorderOffset(int i, int w, int h, double& dx, double& dy) {
    const int side = i / 40;
    const double t = (i % 40) / 40.0;
    switch (side) {
        case 0:
            dx = -w / 2.0 + t * w;
            dy = -h / 2.0;
            break;
        case 1:
            dx = w / 2.0;
            dy = -h / 2.0 + t * h;
            break;
        case 2:
            dx = w / 2.0 - t * w;
            dy = h / 2.0;
            break;
        default:
            dx = -w / 2.0;
            dy = h / 2.0 - t * h;
            break;
    }
}

// The footprint of an e-PTZ window on the circle as shown, turned by `rotation`: its picture's
// border, 40 points a side.
void Footprint(const View& view, double rotation, int srcWidth, int srcHeight, Fisheye::OutlinePoint* points) {
    const int w = 400;
    const int h = 300;
    const double focal = Focal(view, w);
    for (int i = 0; i < Fisheye::kOutlinePoints; ++i) {
        double dx = 0;
        double dy = 0;
        BorderOffset(i, w, h, dx, dy);
        double theta = 0;
        double phi = 0;
        EptzRay(view, focal, dx, dy, theta, phi);
        points[i] = GridPoint(srcWidth, srcHeight, theta, phi + rotation);
    }
}

bool InsideOutline(const Fisheye::OutlinePoint* points, int x, int y) {
    bool inside = false;
    for (int i = 0, j = Fisheye::kOutlinePoints - 1; i < Fisheye::kOutlinePoints; j = i++) {
        const double xi = points[i].x;
        const double yi = points[i].y;
        const double xj = points[j].x;
        const double yj = points[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// A window's centre on the grid of the circle picture as shown (turned by `rotation`), and back.
void AimAt(View& view, double rotation, int srcWidth, int srcHeight, int gridX, int gridY) {
    const Streamformat::LensCircle lens = Streamformat::LensCircle::Of(srcWidth, srcHeight);
    double theta = 0;
    double phi = 0;
    Streamformat::PointToDirection(lens, gridX * static_cast<double>(srcWidth) / kGrid,
                                   gridY * static_cast<double>(srcHeight) / kGrid, theta, phi);
    view.theta = std::clamp(theta, 0.0, kHalfPi);
    view.bearing = Wrap(phi - rotation);
}

int ToValue(double radians) {
    return static_cast<int>(std::lround(radians / kDegree * 128.0));
}

double FromAmount(int amount) {
    return amount / 128.0 * kDegree;
}

void ApplySpeed(PortState& state) {
    for (View& view : state.views) {
        if (view.speedX != 0 || view.speedY != 0) {
            view.bearing = Wrap(view.bearing + view.speedX / kGrid * 2 * kDegree);
            view.theta = std::clamp(view.theta + view.speedY / kGrid * 2 * kDegree, 0.0, kHalfPi);
        }
    }
}

// The view whose bearing and tilt turn the main region's panorama: its panorama cell's view in a
// layout, window 0's in the panorama codes; -1 when the main region shows no panorama.
int PanoramaViewOf(int code) {
    if (code == 3 || code == 5) {
        return 0;
    }
    std::vector<LayoutCell> cells;
    double w = 0;
    double h = 0;
    if (!LayoutOf(code, cells, w, h)) {
        return -1;
    }
    for (const LayoutCell& cell : cells) {
        if (cell.kind == 1) {
            return cell.view;
        }
    }
    return -1;
}

// The panorama the windows of a region are placed on: the main region's own, else the floating
// panorama of the second region; null when neither shows one.
const View* PanoramaShown(const PortState& state, bool second) {
    if (second) {
        return state.second.code == 3 ? &state.second.view : nullptr;
    }
    const int view = PanoramaViewOf(state.displayCode);
    if (view >= 0) {
        return &state.views[static_cast<size_t>(view)];
    }
    return state.second.on && state.second.code == 3 ? &state.second.view : nullptr;
}

// A panorama value (kinds 4 and 5): the bearing of the region's panorama, or the region's kept
// value when it shows none, so that it turns no e-PTZ window.
double& PanoramaValueOf(PortState& state, bool second) {
    if (second) {
        return state.second.view.bearing;
    }
    const int view = PanoramaViewOf(state.displayCode);
    return view >= 0 ? state.views[static_cast<size_t>(view)].bearing : state.panoramaValue;
}

// A direction on the 0..8191 grid of a panorama as drawn: x the bearing from its left edge over the
// full turn, y the elevation in the direction of its rows (the rim at the top).
Fisheye::OutlinePoint PanoramaGridPoint(const View& panorama, double theta, double phi, double nearX) {
    double x = Wrap(phi - panorama.bearing) / (2 * kPi) * kGrid;
    // A box that crosses the seam stays whole on the side of its centre.
    if (nearX >= 0 && x - nearX > kGrid / 2.0) {
        x -= kGrid;
    } else if (nearX >= 0 && nearX - x > kGrid / 2.0) {
        x += kGrid;
    }
    const double y = (90.0 - panorama.tilt - theta / kDegree) / kPanoramaSpan * kGrid;
    const auto clamped = [](double value) {
        return static_cast<int16_t>(std::clamp(value, 0.0, static_cast<double>(kGrid)));
    };
    return Fisheye::OutlinePoint{clamped(x), clamped(y)};
}

// A window's centre placed at a point of the panorama's grid.
void AimOnPanorama(View& view, const View& panorama, int gridX, int gridY) {
    view.bearing = Wrap(panorama.bearing + gridX * 2 * kPi / kGrid);
    const double elevation = 90.0 - panorama.tilt - gridY * kPanoramaSpan / kGrid;
    view.theta = std::clamp(elevation * kDegree, 0.0, kHalfPi);
}

// The footprint of an e-PTZ window on the panorama: its picture's border, 40 points a side.
void PanoramaFootprint(const View& view, const View& panorama, Fisheye::OutlinePoint* points) {
    const int w = 400;
    const int h = 300;
    const double focal = Focal(view, w);
    const double centreX = PanoramaGridPoint(panorama, view.theta, view.bearing, -1).x;
    for (int i = 0; i < Fisheye::kOutlinePoints; ++i) {
        double dx = 0;
        double dy = 0;
        BorderOffset(i, w, h, dx, dy);
        double theta = 0;
        double phi = 0;
        EptzRay(view, focal, dx, dy, theta, phi);
        points[i] = PanoramaGridPoint(panorama, theta, phi, centreX);
    }
}

bool IsPanoramaReference(int reference) {
    // 2, the panorama of a camera mounted with flag 1, is drawn as 1 is.
    return reference == 1 || reference == 2;
}

}  // namespace

namespace {
// A layout's windows start spread round the circle, the k-th of n at bearing 22.5 + k * 360 / n
// degrees (the middle of a sector of the test scene for 1, 2, 4 and 8 windows), so that each shows
// its own part of the picture until the user moves it. The layout's panorama starts unturned.
void SpreadWindows(PortState& state, int code) {
    std::vector<LayoutCell> cells;
    double w = 0;
    double h = 0;
    if (!LayoutOf(code, cells, w, h)) {
        return;
    }
    std::vector<int> windows;
    for (const LayoutCell& cell : cells) {
        if (cell.kind == 2) {
            windows.push_back(cell.view);
        }
        if (cell.kind == 1) {
            state.views[static_cast<size_t>(cell.view) % state.views.size()] = View{};
        }
    }
    for (size_t k = 0; k < windows.size(); ++k) {
        View& view = state.views[static_cast<size_t>(windows[k]) % state.views.size()];
        view = View{};
        view.theta = 50.0 * kDegree;
        view.bearing = (22.5 + 360.0 * static_cast<double>(k) / static_cast<double>(windows.size())) * kDegree;
    }
}
}  // namespace

bool LayoutOf(int code, std::vector<LayoutCell>& cells, double& width, double& height) {
    cells.clear();
    // Cells in circle sides, turned into fractions at the end; the proportions match the output
    // regions a set reports, so the modes' grid lines fall on the cells' borders.
    auto add = [&cells](double x0, double y0, double x1, double y1, int kind, int view) {
        cells.push_back(LayoutCell{x0, y0, x1, y1, kind, view});
    };
    const double wide = 7.0 / 6.0;
    switch (code) {
        case 7:
        case 8: {
            const double cw = code == 7 ? 1.0 : 2.0;
            const double ch = code == 7 ? 1.0 : 0.5;
            for (int n = 0; n < 4; ++n) {
                add((n % 2) * cw, (n / 2) * ch, (n % 2 + 1) * cw, (n / 2 + 1) * ch, n == 0 ? (code == 7 ? 0 : 1) : 2, n);
            }
            width = 2 * cw;
            height = 2 * ch;
            break;
        }
        case 9:
            add(0, 0, 1, 1, 0, 0);
            add(1, 0, 1 + wide, 1, 2, 1);
            add(1 + wide, 0, 1 + 2 * wide, 1, 2, 2);
            width = 1 + 2 * wide;
            height = 1;
            break;
        case 10:
        case 11:
            add(0, 0, 1, 1, code == 10 ? 0 : 1, 0);
            for (int n = 0; n < 4; ++n) {
                const double left = 1 + (n % 2) * wide;
                add(left, (n / 2) * 0.5, left + wide, (n / 2 + 1) * 0.5, 2, n + 1);
            }
            width = 1 + 2 * wide;
            height = 1;
            break;
        case 13:
        case 14:
            for (int n = 0; n < 9; ++n) {
                add(n % 3, n / 3, n % 3 + 1, n / 3 + 1, n == 4 ? (code == 13 ? 0 : 1) : 2, n);
            }
            width = 3;
            height = 3;
            break;
        case 24:
            add(0, 0, 1, 1, 0, 0);
            add(1, 0, 2, 1, 2, 1);
            width = 2;
            height = 1;
            break;
        case 4:
            add(0, 0, 2, wide, 2, 0);
            add(0, wide, 2, wide + 0.5, 1, 1);
            width = 2;
            height = wide + 0.5;
            break;
        case 12:
            for (int n = 0; n < 6; ++n) {
                add((n % 3) * 2.0 / 3, n / 3, (n % 3 + 1) * 2.0 / 3, n / 3 + 1, 2, n);
            }
            add(0, 2, 2, 2.5, 1, 6);
            width = 2;
            height = 2.5;
            break;
        case 19:
            add(0, 0, 1, 1, 2, 0);
            add(1, 0, 2, 1, 2, 1);
            width = 2;
            height = 1;
            break;
        case 21:
            for (int n = 0; n < 4; ++n) {
                add(n % 2, n / 2, n % 2 + 1, n / 2 + 1, 2, n);
            }
            width = 2;
            height = 2;
            break;
        default:
            return false;
    }
    for (LayoutCell& cell : cells) {
        cell.x0 /= width;
        cell.x1 /= width;
        cell.y0 /= height;
        cell.y1 /= height;
    }
    return true;
}

void Start(int port, int /*mode*/, int kind) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState& state = g_ports[port];
    state.started = true;
    state.startKind = kind;
}

void Stop(int port) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState& state = g_ports[port];
    state.started = false;
    state.startKind = 0;
}

void Forget(int port) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_ports.erase(port);
}

void ForgetAll() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_ports.clear();
}

bool SetParams(int port, const Fisheye::DewarpParams& params, int pictureWidth, int pictureHeight) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState& state = g_ports[port];
    state.installMode = params.installMode;
    state.displayCode = params.displayCode;
    state.sourceWidth = params.sourceWidth;
    state.sourceHeight = params.sourceHeight;
    if (state.displayCode != state.aimedCode) {
        SpreadWindows(state, state.displayCode);
        state.aimedCode = state.displayCode;
    }
    int srcWidth = 0;
    int srcHeight = 0;
    SourceSize(state, pictureWidth, pictureHeight, srcWidth, srcHeight);
    // The main picture's value first: a window position the caller marked as valid wins over the
    // panorama's turn, which shares window 0's view in the panorama codes.
    if (params.eptz.values.valid == 1) {
        state.rotation = FromAmount(params.eptz.values.originalValue);
        PanoramaValueOf(state, false) = Wrap(FromAmount(params.eptz.values.panoramaValue));
    }
    for (int i = 0; i < kWindows; ++i) {
        const Fisheye::EptzTableEntry& entry = params.eptz.windows[i];
        if (entry.valid == 1 && srcWidth > 0 && srcHeight > 0) {
            AimAt(state.views[i], state.rotation, srcWidth, srcHeight, entry.position[0], entry.position[1]);
        }
    }
    if (params.displaySize != nullptr && params.displaySize->regions != nullptr) {
        Fisheye::OutputRegion* regions = params.displaySize->regions;
        std::memset(regions, 0, Fisheye::kOutputRegionBytes);
        int width = 0;
        int height = 0;
        OutputSize(state, srcWidth, srcHeight, width, height);
        if (state.displayCode == 5 && state.startKind != 2) {
            regions[0].width = regions[1].width = width;
            regions[0].height = regions[1].height = height / 2;
        } else if (state.startKind == 2 || !LayoutRegions(state.displayCode, std::min(srcWidth, srcHeight), regions)) {
            regions[0].width = width;
            regions[0].height = height;
        }
    }
    return true;
}

bool GetParams(int port, Fisheye::DewarpParams& params, int pictureWidth, int pictureHeight) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState& state = g_ports[port];
    int srcWidth = 0;
    int srcHeight = 0;
    SourceSize(state, pictureWidth, pictureHeight, srcWidth, srcHeight);
    if (srcWidth <= 0 || srcHeight <= 0) {
        return false;
    }
    OutputSize(state, srcWidth, srcHeight, params.outputWidth, params.outputHeight);
    return true;
}

namespace {
// Whether a display code's main picture holds the circle as it is.
bool ShowsCircle(int code) {
    std::vector<LayoutCell> cells;
    double w = 0;
    double h = 0;
    if (!LayoutOf(code, cells, w, h)) {
        return !Dewarps(code);
    }
    return std::any_of(cells.begin(), cells.end(), [](const LayoutCell& cell) { return cell.kind == 0; });
}

// Command 33: where a window looks and its footprint, on the circle as shown (reference 0) or on
// the panorama (references 1 and 2), and the value of kind 3, 4 or 5.
int GetWindow(PortState& state, const View& view, double rotation, bool second, int srcWidth, int srcHeight,
              Fisheye::EptzRecord& record) {
    const View* panorama = PanoramaShown(state, second);
    const bool onPanorama = IsPanoramaReference(record.arg8) && panorama != nullptr;
    if (!onPanorama && (srcWidth <= 0 || srcHeight <= 0)) {
        return 0;
    }
    const Fisheye::OutlinePoint centre =
        onPanorama ? PanoramaGridPoint(*panorama, view.theta, view.bearing, -1)
                   : GridPoint(srcWidth, srcHeight, view.theta, view.bearing + rotation);
    record.position[0] = centre.x;
    record.position[1] = centre.y;
    record.position[2] = ToValue(view.fov);
    record.position[3] = 0;
    if (record.arg8 == 3) {
        record.value = ToValue(rotation);
    } else if (record.arg8 == 4 || record.arg8 == 5) {
        record.value = ToValue(PanoramaValueOf(state, second));
    } else {
        record.value = ToValue(view.bearing);
    }
    if (onPanorama) {
        PanoramaFootprint(view, *panorama, state.outline.data());
    } else {
        Footprint(view, rotation, srcWidth, srcHeight, state.outline.data());
    }
    record.outline = state.outline.data();
    return 1;
}
}  // namespace

int Update(int port, Fisheye::EptzRecord& record, int pictureWidth, int pictureHeight, int secondRegion) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState& state = g_ports[port];
    if (record.window < 0 || record.window >= kWindows) {
        return 0;
    }
    int srcWidth = 0;
    int srcHeight = 0;
    SourceSize(state, pictureWidth, pictureHeight, srcWidth, srcHeight);
    // The second region has one picture of its own: every command turns or reads that one.
    const bool second = secondRegion != 0;
    if (second && !state.second.on) {
        return 0;
    }
    View& view = second ? state.second.view : state.views[record.window];
    double& rotation = second ? state.second.rotation : state.rotation;
    const View* panorama = PanoramaShown(state, second);
    switch (record.command) {
        case Fisheye::kEptzZoomIn:
        case Fisheye::kEptzZoomOut: {
            const double factor = 1.0 + 0.05 * std::clamp(record.arg8, 0, 8);
            view.fov = std::clamp(record.command == Fisheye::kEptzZoomIn ? view.fov / factor : view.fov * factor,
                                  10.0 * kDegree, 120.0 * kDegree);
            return 1;
        }
        case Fisheye::kEptzUp:
        case Fisheye::kEptzDown: {
            const double step = record.arg8 / 128.0;
            const double sign = record.command == Fisheye::kEptzUp ? 1.0 : -1.0;
            view.tilt = std::clamp(view.tilt + sign * step, -30.0, 30.0);
            view.theta = std::clamp(view.theta - sign * step * kDegree, 0.0, kHalfPi);
            return 1;
        }
        case Fisheye::kEptzLeft:
        case Fisheye::kEptzRight: {
            const double sign = record.command == Fisheye::kEptzLeft ? 1.0 : -1.0;
            view.bearing = Wrap(view.bearing + sign * FromAmount(record.arg8));
            return 1;
        }
        case Fisheye::kEptzRotate:
            // The original picture turns; the windows keep looking where they looked, so their
            // outlines turn with it.
            rotation = Wrap(rotation + FromAmount(record.arg8));
            return 1;
        case Fisheye::kEptzSet:
            if (record.arg8 == 18) {
                view.speedX = record.position[0];
                view.speedY = record.position[1];
                return 1;
            }
            if (record.arg8 == 3) {
                rotation = Wrap(FromAmount(record.value));
                return 1;
            }
            if (record.arg8 == 4 || record.arg8 == 5) {
                PanoramaValueOf(state, second) = Wrap(FromAmount(record.value));
                return 1;
            }
            if (IsPanoramaReference(record.arg8) && panorama != nullptr) {
                AimOnPanorama(view, *panorama, record.position[0], record.position[1]);
                return 1;
            }
            if (srcWidth <= 0 || srcHeight <= 0) {
                return 0;
            }
            AimAt(view, rotation, srcWidth, srcHeight, record.position[0], record.position[1]);
            return 1;
        case Fisheye::kEptzGet:
            return GetWindow(state, view, rotation, second, srcWidth, srcHeight, record);
        case Fisheye::kEptzPointTest: {
            // The point test carries no reference: it is asked over the main picture, a panorama
            // when the region shows one and no circle.
            const bool onPanorama = panorama != nullptr && !ShowsCircle(state.displayCode);
            if (!onPanorama && (srcWidth <= 0 || srcHeight <= 0)) {
                return 0;
            }
            Fisheye::OutlinePoint points[Fisheye::kOutlinePoints];
            if (onPanorama) {
                PanoramaFootprint(view, *panorama, points);
            } else {
                Footprint(view, rotation, srcWidth, srcHeight, points);
            }
            record.position[1] = InsideOutline(points, record.arg8, record.position[0]) ? 1 : 0;
            return 1;
        }
        default:
            return 0;
    }
}

bool TakeLensData(int port, const Streamformat::FisheyeInfoRecord& record, bool firstSinceRegistration) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState& state = g_ports[port];
    const bool changed = !state.haveLens || std::memcmp(&state.lens, &record, sizeof(record)) != 0;
    state.lens = record;
    state.haveLens = true;
    return changed || firstSinceRegistration;
}

namespace {
// One pixel of a composed layout: the cell holding it shows its own picture.
void LayoutPixel(const PortState& state, const Streamformat::Picture& source, const Streamformat::LensCircle& lens,
                 const std::vector<LayoutCell>& layout, int x, int y, int width, int height,
                 Streamformat::Picture& out) {
    const double fx = (x + 0.5) / width;
    const double fy = (y + 0.5) / height;
    for (const LayoutCell& cell : layout) {
        if (fx < cell.x0 || fx >= cell.x1 || fy < cell.y0 || fy >= cell.y1) {
            continue;
        }
        const double cw = std::max(1.0, (cell.x1 - cell.x0) * width);
        const double ch = std::max(1.0, (cell.y1 - cell.y0) * height);
        const double u = (fx - cell.x0) * width;
        const double v = (fy - cell.y0) * height;
        const View& view = state.views[static_cast<size_t>(cell.view) % state.views.size()];
        if (cell.kind == 0) {
            Put(out, x, y, TurnedCirclePixel(source, state.rotation, u / cw * 2 - 1, v / ch * 2 - 1));
            return;
        }
        double theta = 0;
        double phi = 0;
        if (cell.kind == 1) {
            PanoramaRay(view, 0.0, 2 * kPi, u, v, static_cast<int>(cw), static_cast<int>(ch), theta, phi);
        } else {
            EptzRay(view, Focal(view, static_cast<int>(cw)), u - cw / 2, v - ch / 2, theta, phi);
        }
        Put(out, x, y, Sample(source, lens, theta, phi));
        return;
    }
}
}  // namespace

namespace {
// A VR projection's pixel (x, y of a picture w x h) as a lens direction. The eye's distance zooms
// (a nearer eye, a larger picture); pitch and yaw are the view's turn in degrees.
void StereoRay(const PortState::Stereo& stereo, int code, double x, double y, int w, int h, double& theta,
               double& phi) {
    const double zoom = std::clamp(std::exp(-stereo.eye * 0.15), 0.25, 4.0);
    const double yaw = stereo.yaw * kDegree;
    const double pitch = stereo.pitch * kDegree;
    const double nx = (x / w * 2 - 1) / zoom;
    const double ny = (y / h * 2 - 1) / zoom;
    theta = -1;  // black unless a case below finds the lens
    phi = 0;
    if (code == 26 && stereo.view == 1) {
        // Inside the half sphere: a perspective view from its centre.
        View view;
        view.bearing = Wrap(yaw);
        view.theta = std::clamp(45.0 * kDegree + pitch, 0.0, kHalfPi);
        view.fov = std::clamp(90.0 * kDegree / zoom, 10.0 * kDegree, 150.0 * kDegree);
        EptzRay(view, Focal(view, w), x - w / 2.0, y - h / 2.0, theta, phi);
        return;
    }
    if (code == 26) {
        // The half sphere seen from outside, leaning back by the pitch.
        const double sy = ny / std::max(0.2, std::cos(pitch));
        const double r = std::hypot(nx, sy);
        if (r <= 1.0) {
            theta = r * kHalfPi;
            phi = Wrap(std::atan2(nx, -sy) + yaw);
        }
        return;
    }
    if (code == 27) {
        // The cylinder: its front half from outside (0), half of it round the eye from inside (1).
        if (stereo.view == 0 && std::abs(nx) > 1.0) {
            return;
        }
        phi = Wrap(yaw + (stereo.view == 0 ? std::asin(nx) : nx * kHalfPi));
        theta = (90.0 - stereo.pitch - (ny + 1) / 2 * kPanoramaSpan) * kDegree;
        return;
    }
    if (stereo.view == 1) {
        // Code 28 inside: the whole panorama, turned by the yaw and lifted by the pitch.
        phi = Wrap(yaw + x / w * 2 * kPi);
        theta = (90.0 - stereo.pitch - y / h * kPanoramaSpan) * kDegree;
        return;
    }
    // Code 28 outside, the little planet: the horizon round the rim, the pitch moving the centre.
    const double py = ny + stereo.pitch / 180.0;
    const double r = std::hypot(nx, py);
    if (r <= 1.0) {
        theta = 2 * std::atan(r) / (kPi / 2) * kHalfPi;
        phi = Wrap(std::atan2(nx, -py) + yaw);
    }
}
}  // namespace

bool Dewarp(int port, const Streamformat::Picture& source, Streamformat::Picture& out) {
    PortState state;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const auto found = g_ports.find(port);
        if (found == g_ports.end()) {
            return false;
        }
        found->second.pictureWidth = source.Width();
        found->second.pictureHeight = source.Height();
        if (!found->second.started || !Dewarps(found->second.displayCode)) {
            return false;
        }
        ApplySpeed(found->second);
        state = found->second;
    }
    int width = 0;
    int height = 0;
    OutputSize(state, source.Width(), source.Height(), width, height);
    if (state.startKind != 2) {
        // For the screen a smaller picture does; the window scales it anyway.
        const double shrink = std::min(1.0, static_cast<double>(kMaxSide) / std::max(width, height));
        width = std::max(1, static_cast<int>(width * shrink));
        height = std::max(1, static_cast<int>(height * shrink));
    }
    if (width <= 0 || height <= 0) {
        return false;
    }
    out = Streamformat::Picture(width, height, Streamformat::Rgb{0, 0, 0});
    const Streamformat::LensCircle lens = Streamformat::LensCircle::Of(source.Width(), source.Height());
    const double focal = Focal(state.views[0], width);
    std::vector<LayoutCell> layout;
    double sidesW = 0;
    double sidesH = 0;
    LayoutOf(state.displayCode, layout, sidesW, sidesH);
    const int half = height / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double theta = 0;
            double phi = 0;
            if (!layout.empty()) {
                LayoutPixel(state, source, lens, layout, x, y, width, height, out);
                continue;
            }
            if (IsStereo(state.displayCode)) {
                StereoRay(state.stereo, state.displayCode, x + 0.5, y + 0.5, width, height, theta, phi);
            } else if (state.displayCode == 3) {
                PanoramaRay(state.views[0], 0.0, 2 * kPi, x + 0.5, y + 0.5, width, height, theta, phi);
            } else if (state.displayCode == 5) {
                const int strip = y < half ? 0 : 1;
                const int rows = strip == 0 ? half : height - half;
                PanoramaRay(state.views[strip], strip * kPi, kPi, x + 0.5, y - strip * half + 0.5, width,
                            std::max(1, rows), theta, phi);
            } else {
                EptzRay(state.views[0], focal, x + 0.5 - width / 2.0, y + 0.5 - height / 2.0, theta, phi);
            }
            Put(out, x, y, Sample(source, lens, theta, phi));
        }
    }
    return true;
}

void SetSecondRegion(int port, const Fisheye::DewarpParams* params, bool enable) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState::Second& second = g_ports[port].second;
    if (!enable) {
        second = PortState::Second{};
        return;
    }
    second.on = true;
    if (params != nullptr) {
        second.code = params->displayCode;
        if (params->eptz.values.valid == 1) {
            second.rotation = Wrap(FromAmount(params->eptz.values.originalValue));
            second.view.bearing = Wrap(FromAmount(params->eptz.values.panoramaValue));
        }
    }
}

bool DewarpSecond(int port, const Streamformat::Picture& source, Streamformat::Picture& out) {
    PortState::Second second;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const auto found = g_ports.find(port);
        if (found == g_ports.end() || !found->second.started || !found->second.second.on) {
            return false;
        }
        second = found->second.second;
    }
    if (second.code != 2 && second.code != 3) {
        return false;
    }
    // The floating view is small: a picture of at most a third of the screen's side does.
    constexpr int kSide = 320;
    const int width = second.code == 2 ? kSide : 2 * kSide;
    const int height = second.code == 2 ? kSide : kSide / 2;
    out = Streamformat::Picture(width, height, Streamformat::Rgb{0, 0, 0});
    const Streamformat::LensCircle lens = Streamformat::LensCircle::Of(source.Width(), source.Height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (second.code == 3) {
                double theta = 0;
                double phi = 0;
                PanoramaRay(second.view, 0.0, 2 * kPi, x + 0.5, y + 0.5, width, height, theta, phi);
                Put(out, x, y, Sample(source, lens, theta, phi));
            } else {
                Put(out, x, y,
                    TurnedCirclePixel(source, second.rotation, (x + 0.5) / width * 2 - 1, (y + 0.5) / height * 2 - 1));
            }
        }
    }
    return true;
}

bool SetStereoView(int port, int view) {
    if (view != 0 && view != 1) {
        return false;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_ports[port].stereo.view = view;
    return true;
}

void SetStereoRotate(int port, double pitch, double yaw) {
    std::lock_guard<std::mutex> guard(g_lock);
    PortState::Stereo& stereo = g_ports[port].stereo;
    stereo.pitch = pitch;
    stereo.yaw = yaw;
}

void SetStereoEyeDistance(int port, double distance) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_ports[port].stereo.eye = distance;
}

bool StereoValue(int port, int kind, double& value) {
    std::lock_guard<std::mutex> guard(g_lock);
    const PortState::Stereo& stereo = g_ports[port].stereo;
    switch (kind) {
        case 2050: value = stereo.pitch; return true;
        case 2051: value = stereo.yaw; return true;
        case 2053: value = stereo.eye; return true;
        default: return false;
    }
}

}  // namespace Reelcast::FisheyeDewarp
