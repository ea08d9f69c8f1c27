/*
 * Decodes packed analysis buffers and paints them through the overlay drawer of a play port. The
 * setters change the settings under the mutex, and the draw methods work on a copy passed to them,
 * so they take no lock. DrawShapes routes a buffer to objects, lanes or regions by its type, the
 * attribute text and the mask; DrawDots stands apart. Buffers are runs of fixed-size records, and
 * a length that is not a whole number of them draws no shapes. Lanes are built from the same
 * region records as the region buffers.
 */
#include "media/events/COverlayExtraDraw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/core/OverlayDrawer.h"

namespace Avcore {

namespace {

// Red sits in the low byte and blue in the high one, so 0x00FFFF is red plus green, which is
// yellow.
constexpr int kGreen = 0x00FF00;
constexpr int kRed = 0x0000FF;
constexpr int kBlue = 0xFF0000;
constexpr int kYellow = 0x00FFFF;
constexpr int kRegionSize = 180;
constexpr int kGroupSize = 1434;
constexpr int kLaneSize = 12792;
constexpr int kLanesEnd = 102340;  // the number count follows the lanes
constexpr int kNumberPoints = 102344;
constexpr int kNumberValues = 102904;
constexpr const char* kRegionAttribute = "IVS_attribute95";

// Copies the bytes instead of casting the pointer, because fields may sit at unaligned addresses.
// Values are taken in the machine's own byte order.
template <class T>
T Read(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

struct Pixel {
    int x;
    int y;
};

// Scales a grid of 8192 steps to the node's size, adding half the divisor to round. At a width of
// 800, grid 4096 gives (800 * 4096 + 4096) / 8192 = 400. The node's left and top are not added, so
// the pixels are relative to its corner.
Pixel GridToPixel(const unsigned char* point, const wpRect& node) {
    const long width = node.right - node.left;
    const long height = node.bottom - node.top;
    return Pixel{static_cast<int>((width * Read<int16_t>(point) + 4096) / 8192),
                 static_cast<int>((height * Read<int16_t>(point + 2) + 4096) / 8192)};
}

void PolyLine(const ComponentContext& context, int port, const std::vector<Pixel>& points, int colour) {
    std::vector<int> flat;
    for (const Pixel& point : points) {
        flat.push_back(point.x);
        flat.push_back(point.y);
    }
    // The count is of points, half the number of integers in the array.
    Sketch::ExtraPolyLine(&context, port, flat.data(), static_cast<int>(points.size()), colour, 2);
}

}  // namespace

void COverlayExtraDraw::SetAttributeText(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.attributeText = text;
}

void COverlayExtraDraw::SetSpecialShape(int mask, int radarObjIdSwitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.specialShapeMask = mask;
    settings_.radarObjIdSwitch = radarObjIdSwitch;
}

void COverlayExtraDraw::SetScale(float scaleX, float scaleY) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.scaleX = scaleX;
    settings_.scaleY = scaleY;
}

COverlayExtraDraw::Settings COverlayExtraDraw::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void COverlayExtraDraw::SendPlainConfig(int port) {
    SketchlayApi::IvsTrackConfig config{};
    config.size = sizeof(config);
    config.command = 0;
    config.plainFlag = 1;
    Sketch::IVSGeneralConfig(&context_, port, 14, &config, sizeof(config));
}

void COverlayExtraDraw::PlainMode(int port, int value) {
    SendPlainConfig(port);
    Sketch::SetEnable(&context_, port, 3, value);
}

void COverlayExtraDraw::Text(int port, const std::string& text, int x1, int y1, int x2, int y2, int colour,
                             int size) {
    int position[4] = {x1, y1, x2, y2};
    Sketch::ExtraText(&context_, port, text.c_str(), position, colour, size, 0, 0, 0);
}

bool COverlayExtraDraw::DrawDots(int port, int type, const void* buffer, int length, const Settings& settings) {
    // Other types are not dots and count as accepted; false is kept for a malformed dot buffer.
    if (type != 0) {
        return true;
    }
    if (buffer == nullptr || length < 0 || length % 32 != 0) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (int at = 0; at < length; at += 32) {
        const int x = Read<int32_t>(bytes + at + 4);
        const int y = Read<int32_t>(bytes + at + 8);
        // The margin of 5 is applied before scaling, so the dot's size scales too: x = 100 at
        // scale 0.5 spans 47 to 52 after truncation.
        int rect[4] = {static_cast<int>((x - 5) * settings.scaleX), static_cast<int>((y - 5) * settings.scaleY),
                       static_cast<int>((x + 5) * settings.scaleX), static_cast<int>((y + 5) * settings.scaleY)};
        Sketch::ExtraEllipse(&context_, port, rect, Read<int32_t>(bytes + at + 12));
    }
    return true;
}

void COverlayExtraDraw::DrawShapes(int port, int type, const void* buffer, int length, const Settings& settings,
                                   const wpRect& node, bool fullScreen) {
    if (buffer == nullptr || length < 0) {
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // One test looks for the name anywhere in the text, the other asks that the text is not that
    // name alone. With the name alone only regions can be drawn; with the name among others,
    // objects, lanes and regions all can; without it, regions cannot.
    const bool regionAttribute = settings.attributeText.find(kRegionAttribute) != std::string::npos;
    const bool plainAttribute = settings.attributeText != kRegionAttribute;
    if (type == 1 && plainAttribute) {
        DrawObjects(port, bytes, length, settings, fullScreen);
    } else if (type == 3 && settings.specialShapeMask == 10 && plainAttribute) {
        DrawLanes(port, bytes, length, node);
    } else if (type == 2 && regionAttribute) {
        DrawRegions(port, bytes, length, node);
    }
}

void COverlayExtraDraw::DrawObjects(int port, const unsigned char* buffer, int length, const Settings& settings,
                                    bool fullScreen) {
    if (length % SketchlayApi::kExtraObjectSize != 0) {
        return;
    }
    const int mask = settings.specialShapeMask;
    for (int at = 0; at < length; at += SketchlayApi::kExtraObjectSize) {
        const unsigned char* object = buffer + at;
        const int id = Read<int32_t>(object);
        const int kind = object[4];
        const int x = Read<int16_t>(object + 6);
        const int y = Read<int16_t>(object + 8);
        const int w = Read<int16_t>(object + 10);
        const int h = Read<int16_t>(object + 12);
        const uint32_t flags = Read<uint32_t>(object + 52);
        // The position is the centre and the sizes are half extents: x = 100 with w = 20 spans 80
        // to 120. These values go to the drawer as they are, without GridToPixel.
        const int left = x - w, right = x + w, top = y - h, bottom = y + h;
        int box[4] = {left, bottom, right, top};
        if ((mask & 2) != 0 && (kind == 2 || kind == 5 || kind == 6)) {
            // With mask value 1 or 16 set as well, the box depends on byte 784 and carries the
            // number at byte 788 instead of the ID.
            if ((mask & 0x11) != 0) {
                if (object[784] == 1) {
                    PlainMode(port, 0);
                    Sketch::ExtraRectangle(&context_, port, box, kGreen, 2);
                    Text(port, std::to_string(Read<int32_t>(object + 788)), left, top, right, top, kRed, 16);
                }
                return;
            }
            // Mask value 8 becomes the switch: mask 10 gives 1, mask 2 gives 0.
            PlainMode(port, (mask >> 3) & 1);
            Sketch::ExtraRectangle(&context_, port, box, kGreen, 2);
            std::string label = "ID:" + std::to_string(id);
            if ((flags & (1u << 2)) != 0) {
                const char* raw = reinterpret_cast<const char*>(object + 188);
                // The text may fill its 268 bytes without a terminator, so the search for the end
                // is bounded by the field.
                std::string text(raw, strnlen(raw, static_cast<size_t>(456 - 188)));
                text.resize(std::min<size_t>(text.size(), 252));
                // Built apart from the label, which the branches below still need without this
                // text.
                std::string withText = label + "-" + text;
                if ((flags & (1u << 3)) != 0) {
                    withText += "-CL:" + std::to_string(object[456]);
                }
                // Five half heights above the centre keeps it apart from the label at the top
                // edge: with y = 200 and h = 20 it sits at 100, the label at 180.
                Text(port, withText, left, y - 5 * h, right, y - 5 * h, kGreen, 16);
            }
            if ((flags & 1u) != 0) {
                // Extends the label itself, so the text for flag bit 7 carries the suffix too.
                label += "-CL:" + std::to_string(object[76]);
                Text(port, label, left, top, right, top, kGreen, 16);
            }
            if ((flags & (1u << 7)) != 0) {
                Text(port, label, left, top, right, top, kGreen, 16);
            }
        }
        // Flag bit 20 gates the drawing in both branches below; in the first, plain mode is set
        // even without it.
        const bool radar = (flags & (1u << 20)) != 0;
        if ((mask & 1) != 0 && kind == 2) {
            PlainMode(port, 0);
            if (radar) {
                int line[4] = {left, y, right, y};
                // A level line through the centre, passed as two points in four integers.
                Sketch::ExtraPolyLine(&context_, port, line, 2, kGreen, 2);
                const int size = fullScreen ? 9 : 13;
                // Switch value 1 shows the object ID, any other value the number stored at byte
                // 752.
                const int number = settings.radarObjIdSwitch == 1 ? id : Read<uint16_t>(object + 752);
                char distance[32];
                char speed[32];
                // The stored value is in hundredths: 1234 prints as 12.34m. Sixteen bits reach at
                // most 655.35, so the text fits the buffer.
                std::snprintf(distance, sizeof(distance), "%.2fm", Read<uint16_t>(object + 744) / 100.0);
                std::snprintf(speed, sizeof(speed), "%.2fkm/h", Read<uint16_t>(object + 748) / 100.0);
                Text(port, std::to_string(number), x, y - 16, right, y - 16, kGreen, size);
                Text(port, distance, x - 12, y, right, y, kGreen, size);
                Text(port, speed, x - 20, y + 13, right, y + 13, kGreen, size);
            }
        } else if ((mask & 4) != 0 && kind == 13 && radar && (flags & (1u << 4)) != 0) {
            PlainMode(port, 0);
            // Two rings of radius 3 and 1 around the centre mark the spot.
            int outer[4] = {x - 3, y - 3, x + 3, y + 3};
            int inner[4] = {x - 1, y - 1, x + 1, y + 1};
            Sketch::ExtraEllipse(&context_, port, outer, kGreen);
            Sketch::ExtraEllipse(&context_, port, inner, kGreen);
            Text(port, std::to_string(Read<uint16_t>(object + 752)), x - 9, y, x - 5, y, kRed, 13);
        }
    }
}

void COverlayExtraDraw::DrawRegion(int port, const unsigned char* region, const wpRect& node, int defaultColour,
                                   int& colour) {
    const int k = region[18];
    const int l = region[19];
    // Each list has room for 20 points of 4 bytes: bytes 20 to 99 and 100 to 179, the end of the
    // record. A larger count would read beyond it, so the region is dropped whole.
    if (k > 20 || l > 20) {
        return;
    }
    // The order of the points is the outline: a corner, the first list, two corners, the second
    // list, the last corner and back to the start. With k = 3 and l = 2 that makes 10 points.
    std::vector<Pixel> points{GridToPixel(region + 2, node)};
    for (int i = 0; i < k; ++i) {
        points.push_back(GridToPixel(region + 20 + 4 * i, node));
    }
    points.push_back(GridToPixel(region + 6, node));
    points.push_back(GridToPixel(region + 14, node));
    for (int i = 0; i < l; ++i) {
        points.push_back(GridToPixel(region + 100 + 4 * i, node));
    }
    points.push_back(GridToPixel(region + 10, node));
    points.push_back(points.front());
    // Selector 0 takes the default and 1 takes red. Any other value keeps the colour of what was
    // drawn before, which is why the caller's variable is passed by reference.
    if (region[1] == 0) {
        colour = defaultColour;
    } else if (region[1] == 1) {
        colour = kRed;
    }
    PolyLine(context_, port, points, colour);
}

// Counts are clamped to what the block holds: a group or lane whose records would pass its end is
// not read.
void COverlayExtraDraw::DrawRegions(int port, const unsigned char* buffer, int length, const wpRect& node) {
    // Sent before the length is checked, so a refused buffer still sets the plain config.
    SendPlainConfig(port);
    if (length % SketchlayApi::kExtraRegionsSize != 0) {
        return;
    }
    // Lives outside the loops so that a region without its own colour inherits across groups and
    // blocks.
    int colour = kYellow;
    for (int block = 0; block < length; block += SketchlayApi::kExtraRegionsSize) {
        const unsigned char* base = buffer + block;
        // The bound counts the groups whose count byte still lies inside the block: group g has it
        // at 168 + 1434 * g, which must not exceed the last byte.
        const int groups = std::min<int>(base[1], (SketchlayApi::kExtraRegionsSize - 169) / kGroupSize + 1);
        for (int g = 0; g < groups; ++g) {
            const int countAt = 168 + kGroupSize * g;
            if (countAt >= SketchlayApi::kExtraRegionsSize) {
                break;
            }
            // The regions start two bytes after the count's position: group 1 has its count at
            // 1602 and its first region at 1604.
            const int first = 170 + kGroupSize * g;
            const int room = std::max(0, (SketchlayApi::kExtraRegionsSize - first) / kRegionSize);
            const int regions = std::min<int>(base[countAt], room);
            for (int r = 0; r < regions; ++r) {
                DrawRegion(port, base + first + kRegionSize * r, node, kYellow, colour);
            }
        }
    }
}

void COverlayExtraDraw::DrawLanes(int port, const unsigned char* buffer, int length, const wpRect& node) {
    SendPlainConfig(port);
    if (length % SketchlayApi::kExtraLanesSize != 0) {
        return;
    }
    for (int block = 0; block < length; block += SketchlayApi::kExtraLanesSize) {
        const unsigned char* base = buffer + block;
        // Starts blue in each block, but a region may change it for the lanes that follow and for
        // the numbers at the end.
        int colour = kBlue;
        // Keeps lane records clear of the number count: (102340 - 6) / 12792 allows 7.
        const int lanes = std::min<int>(base[1], (kLanesEnd - 6) / kLaneSize);
        for (int lane = 0; lane < lanes; ++lane) {
            const unsigned char* record = base + 6 + kLaneSize * lane;
            // Each line is clamped to its own field, 20 points for the first and 24 for the
            // second, so a count of 30 never reads into the next field.
            const int a = std::min<int>(record[0], (82 - 2) / 4);
            const int b = std::min<int>(record[82], (180 - 84) / 4);
            std::vector<Pixel> first;
            std::vector<Pixel> second;
            for (int i = 0; i < a; ++i) {
                first.push_back(GridToPixel(record + 2 + 4 * i, node));
            }
            for (int i = 0; i < b; ++i) {
                second.push_back(GridToPixel(record + 84 + 4 * i, node));
            }
            PolyLine(context_, port, first, colour);
            PolyLine(context_, port, second, colour);
            // After the 182 bytes before them, a lane has room for 70 regions.
            const int regions = std::min<int>(record[180], (kLaneSize - 182) / kRegionSize);
            for (int r = 0; r < regions; ++r) {
                DrawRegion(port, record + 182 + kRegionSize * r, node, kBlue, colour);
            }
        }
        // Points and values are parallel arrays, and the 560 bytes between their starts hold 140
        // points. Number 2 takes its point at 102352 and its value at 102908.
        const int numbers = std::min<int>(base[kLanesEnd], (kNumberValues - kNumberPoints) / 4);
        for (int n = 0; n < numbers; ++n) {
            const Pixel at = GridToPixel(base + kNumberPoints + 4 * n, node);
            Text(port, std::to_string(Read<int16_t>(base + kNumberValues + 2 * n)), at.x, at.y, at.x + 10, at.y,
                 colour, 12);
        }
    }
}

}  // namespace Avcore
