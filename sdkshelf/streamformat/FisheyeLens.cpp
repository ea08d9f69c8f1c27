/*
 * Converts between pixels of a lens picture and directions, and gives every direction a colour of
 * the test scene. PaintFisheyeScene works backwards from the picture: each pixel centre goes
 * through PointToDirection and the direction found goes through SceneColour. SectorOfColour closes
 * the loop by naming the sector of a colour read back from such a picture. DirectionToPoint and
 * PointToDirection are inverses inside the circle, so a change to one needs the same change in the
 * other.
 */
#include "sdkshelf/streamformat/FisheyeLens.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Streamformat {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
constexpr double kDarkShare = 0.5;

Rgb Darker(Rgb colour) {
    return Rgb{static_cast<uint8_t>(colour.r * kDarkShare), static_cast<uint8_t>(colour.g * kDarkShare),
               static_cast<uint8_t>(colour.b * kDarkShare)};
}

int Distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}
}  // namespace

const Rgb kSectorColours[kSceneSectors] = {
    {230, 20, 20},   {240, 140, 0},  {230, 230, 0},  {20, 200, 20},
    {0, 220, 220}, {30, 60, 240}, {140, 40, 220}, {240, 0, 160},
};

std::vector<uint8_t> WriteFisheyeInfo(const FisheyeInfoRecord& record) {
    std::vector<uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

bool ReadFisheyeInfo(const uint8_t* data, size_t length, FisheyeInfoRecord& record) {
    // A longer payload is accepted and its surplus ignored. The record is already overwritten when
    // a size of zero or below makes the result false.
    if (data == nullptr || length < sizeof(record)) {
        return false;
    }
    std::memcpy(&record, data, sizeof(record));
    return record.sourceWidth > 0 && record.sourceHeight > 0;
}

LensCircle LensCircle::Of(int width, int height) {
    return LensCircle{width / 2.0, height / 2.0, std::min(width, height) / 2.0};
}

void DirectionToPoint(const LensCircle& lens, double theta, double phi, double& x, double& y) {
    // The angle scales linearly: with a radius of 100, a theta of pi/4 lands 50 pixels from the
    // centre. Picture y grows downwards, so the cosine is subtracted to put phi 0 above the
    // centre.
    const double r = theta / kHalfPi * lens.radius;
    x = lens.cx + r * std::sin(phi);
    y = lens.cy - r * std::cos(phi);
}

void PointToDirection(const LensCircle& lens, double x, double y, double& theta, double& phi) {
    const double dx = x - lens.cx;
    const double dy = y - lens.cy;
    theta = lens.radius > 0 ? std::hypot(dx, dy) / lens.radius * kHalfPi : 0.0;
    // Passing dx first and -dy second makes zero point up and the angle grow clockwise, so a point
    // right of the centre gives pi/2. The left half comes out negative and is lifted by a full
    // turn.
    phi = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dx, -dy);
    if (phi < 0) {
        phi += 2 * kPi;
    }
}

Rgb SceneColour(double theta, double phi) {
    double bearing = std::fmod(phi, 2 * kPi);
    if (bearing < 0) {
        bearing += 2 * kPi;
    }
    // A sector spans 45 degrees, so a bearing of 100 degrees gives 2. The upper limit catches a
    // tiny negative bearing that rounds to a full turn above and would index one past the colours.
    const int sector = std::min(kSceneSectors - 1, static_cast<int>(bearing / (2 * kPi / kSceneSectors)));
    const int ring = static_cast<int>(std::max(0.0, theta) / (kHalfPi / kSceneRings));
    return ring % 2 == 0 ? kSectorColours[sector] : Darker(kSectorColours[sector]);
}

int SectorOfColour(Rgb colour) {
    // The dimmest scene colour, green at half brightness (10, 100, 10), sums to 120, so this limit
    // catches black and near-black without losing a sector.
    if (colour.r + colour.g + colour.b < 40) {
        return -1;
    }
    int best = -1;
    int bestDistance = 0;
    for (int k = 0; k < kSceneSectors; ++k) {
        for (const Rgb candidate : {kSectorColours[k], Darker(kSectorColours[k])}) {
            const int distance = Distance(colour, candidate);
            if (best < 0 || distance < bestDistance) {
                best = k;
                bestDistance = distance;
            }
        }
    }
    return best;
}

Picture PaintFisheyeScene(int width, int height) {
    Picture picture(width, height, Rgb{0, 0, 0});
    const LensCircle lens = LensCircle::Of(width, height);
    std::vector<uint8_t>& pixels = picture.Pixels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double theta = 0;
            double phi = 0;
            PointToDirection(lens, x + 0.5, y + 0.5, theta, phi);
            // Pixels beyond the rim keep the black background the picture was made with.
            if (theta > kHalfPi) {
                continue;
            }
            const Rgb colour = SceneColour(theta, phi);
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
        }
    }
    return picture;
}

}  // namespace Streamformat
