/*
 * Handles a rectangle stored as two opposite corners, from drawing it to moving and resizing it,
 * and for kind 22 also reports its size in picture units. Names matter: MinRect and other
 * rectangles obey opposite size limits against a partner's size, and some names fix the colour and
 * line width. Pointer moves run in three steps: the picture size is read before lock_ is taken,
 * the shape changes under the lock, and the report goes out after its release. The functions
 * ending in Locked, and the helpers they call, rely on the caller holding that lock.
 */
#include "rules/engine/CShapeRect.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "interfaces/Ruledraw/IVideoWindow.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

constexpr DrawColour kSizeLimitColour{1.0f, 6.0f, 200.0f, 249.0f};

// Zero counts as positive, so a corner level with its start is still pushed out to a real size, to
// the right or downwards, when AllowedCorner has to correct it.
int32_t Sign(int32_t value) {
    return value < 0 ? -1 : 1;
}

}  // namespace

CShapeRect::CShapeRect(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource)
    : CShapeBase(kind, pointLimit, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    font_.colour = DrawColour{1.0f, 255.0f, 255.0f, 0.0f};
    AddHint("RectDrawStart", "Please draw rect");
    AddHint("DrawEnd", "Drawing is completed!");
}

// Only mode 1 has an effect in Draw, where it picks the highlight or normal colour; other values
// keep the shape's own colour.
void CShapeRect::SetColourMode(int32_t mode) {
    CEngineMutexLock hold(&lock_, true);
    colourMode_ = mode;
}

// A zero on either axis lifts the limit for that axis in BrokenAxes.
void CShapeRect::SetPartnerSize(int32_t width, int32_t height) {
    CEngineMutexLock hold(&lock_, true);
    partnerWidth_ = width;
    partnerHeight_ = height;
}

bool CShapeRect::GetSize(int32_t* width, int32_t* height) {
    CEngineMutexLock hold(&lock_, true);
    // On failure the outputs are not written. The differences below need abs because the second
    // corner may lie left of or above the first.
    if (points_.size() != 2 || width == nullptr || height == nullptr) {
        return false;
    }
    *width = std::abs(points_[0].x - points_[1].x);
    *height = std::abs(points_[0].y - points_[1].y);
    return true;
}

std::string CShapeRect::SizeJson() {
    CEngineMutexLock hold(&lock_, true);
    return sizeJson_;
}

// Needs two points, which callers check first. The order returned here is also the handle
// numbering used by HitTest and DragCorner: 0 and 3 are the stored points, 1 and 2 the derived
// corners.
std::vector<Point> CShapeRect::Corners() const {
    const Point& p0 = points_[0];
    const Point& p1 = points_[1];
    return {p0, Point{p1.x, p0.y}, Point{p0.x, p1.y}, p1};
}

int32_t CShapeRect::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 2) {
        return -1;
    }
    const std::vector<Point> corners = Corners();
    for (size_t i = 0; i < corners.size(); ++i) {
        if (IsNearPoint(corners[i].x, corners[i].y, x, y)) {
            hitHandle_ = static_cast<int32_t>(i);
            return 1;
        }
    }
    // The outline in drawing order: p0, top right, p1, bottom left.
    const Point outline[] = {corners[0], corners[1], corners[3], corners[2], corners[0]};
    for (int i = 0; i < 4; ++i) {
        if (IsNearSegment(outline[i].x, outline[i].y, outline[i + 1].x, outline[i + 1].y, x, y)) {
            return 1;
        }
    }
    return -1;
}

void CShapeRect::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kComplete) {
        state_ = kInactive;
    }
    if (state_ == kArmed) {
        points_.assign(2, Point{x, y});
        anchor_ = Point{x, y};
        state_ = kFirstPoint;
    } else if (state_ == kSelected) {
        dragAnchor_ = Point{x, y};
    }
}

void CShapeRect::TrackPointer(int32_t, int32_t x, int32_t y) {
    // The picture size is fetched before the lock and the text sent after it, so lock_ is not held
    // during calls to the window or the text source.
    const PictureSize picture = ReadPictureSize();
    std::string report;
    {
        CEngineMutexLock hold(&lock_, true);
        TrackLocked(x, y, picture, &report);
    }
    SendSize(report);
}

void CShapeRect::TrackLocked(int32_t x, int32_t y, const PictureSize& picture, std::string* report) {
    if ((state_ != kFirstPoint && state_ != kDrawing) || points_.size() < 2) {
        return;
    }
    points_[1] = Point{x, y};
    pointer_ = Point{x, y};
    state_ = kDrawing;
    if (kind_ == 22) {
        *report = ReportSize(picture);
    }
}

// Returns a bit mask: 1 when the width breaks the limit, 2 when the height does, 0 when both are
// allowed. MinRect must stay at least 10 smaller than its partner, any other name at least 10
// larger. For a 200 by 100 partner, a MinRect of 195 by 80 gives 1, since 195 exceeds 190 but 80
// does not exceed 90.
int32_t CShapeRect::BrokenAxes(Point a, Point b) const {
    const int32_t dx = std::abs(a.x - b.x);
    const int32_t dy = std::abs(a.y - b.y);
    int32_t broken = 0;
    if (name_ == "MinRect") {
        broken |= partnerWidth_ != 0 && dx > partnerWidth_ - 10 ? 1 : 0;
        broken |= partnerHeight_ != 0 && dy > partnerHeight_ - 10 ? 2 : 0;
    } else {
        broken |= partnerWidth_ != 0 && dx < partnerWidth_ + 10 ? 1 : 0;
        broken |= partnerHeight_ != 0 && dy < partnerHeight_ + 10 ? 2 : 0;
    }
    return broken;
}

// Pulls only the broken axes back to the limit, on the side of the start point the user dragged
// to. For a MinRect with a 200 by 100 partner, going from (300,300) to (100,250) breaks the width
// alone, so x becomes 300 - 190 = 110 and the result is (110,250).
Point CShapeRect::AllowedCorner(Point from, int32_t x, int32_t y) const {
    const int32_t broken = BrokenAxes(from, Point{x, y});
    // If either partner side is 10 or less, both axes use the partner's size without the margin;
    // subtracting 10 could otherwise leave a zero or negative side.
    const bool keepPartner = partnerWidth_ <= 10 || partnerHeight_ <= 10;
    const int32_t step = name_ == "MinRect" ? -10 : 10;
    const int32_t allowedX = keepPartner ? partnerWidth_ : partnerWidth_ + step;
    const int32_t allowedY = keepPartner ? partnerHeight_ : partnerHeight_ + step;
    Point corner{x, y};
    if ((broken & 1) != 0) {
        corner.x = from.x + Sign(x - from.x) * allowedX;
    }
    if ((broken & 2) != 0) {
        corner.y = from.y + Sign(y - from.y) * allowedY;
    }
    return corner;
}

void CShapeRect::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.empty()) {
        return;
    }
    if (state_ == kDrawing) {
        const Point p0 = points_[0];
        if (IsNearPoint(p0.x, p0.y, x, y)) {
            points_.clear();
            state_ = kArmed;
        } else {
            if (points_.size() == 2) {
                points_[1] = AllowedCorner(p0, x, y);
            }
            pointer_ = Point{x, y};
            const Point p1 = points_.back();
            const bool flat = p1.x == p0.x || p1.y == p0.y;
            const bool outside =
                p1.x < window_.x || p1.x > window_.width || p1.y < window_.y || p1.y > window_.height;
            // Tested after the size correction because that can itself push the corner out of the
            // window. The width and height of window_ serve here as right and bottom coordinates.
            // A rejected rectangle is dropped and the shape waits for a new press.
            if (flat || outside) {
                points_.clear();
                state_ = kArmed;
            } else {
                state_ = kComplete;
            }
        }
    }
    hitHandle_ = -1;
}

void CShapeRect::DragCorner(int32_t handle, int32_t x, int32_t y) {
    // The drag is tried on copies, so every refusal below leaves the stored corners as they were.
    Point p0 = points_[0];
    Point p1 = points_[1];
    const std::vector<Point> corners = Corners();
    // The corners that share an edge with each corner.
    static constexpr int kAdjacent[4][2] = {{1, 2}, {0, 3}, {0, 3}, {1, 2}};
    for (int neighbour : kAdjacent[handle]) {
        if (IsNearPoint(corners[neighbour].x, corners[neighbour].y, x, y)) {
            return;
        }
    }
    switch (handle) {
        case 0:
            p0 = Point{x, y};
            break;
        // Corners 1 and 2 are not stored, so moving one changes a coordinate of each stored point:
        // the top right sets the y of p0 and the x of p1.
        case 1:
            p0.y = y;
            p1.x = x;
            break;
        case 2:
            p0.x = x;
            p1.y = y;
            break;
        default:
            p1 = Point{x, y};
            break;
    }
    const int32_t width = std::abs(p1.x - p0.x);
    const int32_t height = std::abs(p1.y - p0.y);
    if (width < minSide_ || height < minSide_ || width >= window_.width || height >= window_.height) {
        return;
    }
    // Unlike the release that ends drawing, a drag past the partner limit is refused and not
    // corrected.
    if (BrokenAxes(p0, p1) != 0) {
        return;
    }
    points_[0] = p0;
    points_[1] = p1;
}

void CShapeRect::OnMouseMove(int32_t, int32_t x, int32_t y) {
    const PictureSize picture = ReadPictureSize();
    std::string report;
    {
        CEngineMutexLock hold(&lock_, true);
        // At most one of these two acts on a given move: tracking needs a shape being drawn,
        // moving needs a selected one. They can therefore share one report.
        TrackLocked(x, y, picture, &report);
        MoveLocked(x, y, picture, &report);
    }
    SendSize(report);
}

void CShapeRect::MoveLocked(int32_t x, int32_t y, const PictureSize& picture, std::string* report) {
    if (state_ != kSelected || points_.size() != 2) {
        return;
    }
    if (hitHandle_ == -1) {
        const int32_t dx = x - dragAnchor_.x;
        const int32_t dy = y - dragAnchor_.y;
        // One corner leaving the window cancels the whole step, which keeps the size intact.
        for (const Point& corner : Corners()) {
            if (!IsInWindow(corner.x + dx, corner.y + dy)) {
                return;
            }
        }
        for (Point& point : points_) {
            point = Point{point.x + dx, point.y + dy};
        }
        // The anchor advances only with an accepted step, so after a refusal the next move is
        // measured from the last accepted position and the shape catches up with the pointer.
        dragAnchor_ = Point{x, y};
        return;
    }
    if (editable_ && hitHandle_ >= 0 && hitHandle_ < 4) {
        DragCorner(hitHandle_, x, y);
        if (kind_ == 22) {
            *report = ReportSize(picture);
        }
    }
}

CShapeRect::PictureSize CShapeRect::ReadPictureSize() {
    PictureSize picture;
    if (kind_ != 22 || textSource_ == nullptr || textSource_->Window() == nullptr) {
        return picture;
    }
    picture.read = true;
    textSource_->Window()->GetPictureSize(0, &picture.width, &picture.height);
    return picture;
}

void CShapeRect::SendSize(const std::string& report) {
    // An empty report means there is nothing to tell, as for kinds other than 22 or a window
    // without extent.
    if (!report.empty() && textSource_ != nullptr) {
        textSource_->OutputText("OutPutObjectRect", report.c_str(), 1);
    }
}

std::string CShapeRect::ReportSize(const PictureSize& picture) {
    if (points_.size() != 2) {
        return {};
    }
    const int32_t width = window_.width - window_.x;
    const int32_t height = window_.height - window_.y;
    if (width == 0 || height == 0) {
        return {};
    }
    // Without a fresh reading, the picture size stored earlier is used for the scaling.
    if (picture.read) {
        pictureWidth_ = picture.width;
        pictureHeight_ = picture.height;
    }
    // Scales from window to picture units and rounds to the nearest whole number: 45 units in a
    // window 704 wide showing a picture 1920 wide give 122.7, stored as 123.
    const int32_t sw = static_cast<int32_t>(
        std::abs(points_[1].x - points_[0].x) * static_cast<double>(pictureWidth_) / width + 0.5);
    const int32_t sh = static_cast<int32_t>(
        std::abs(points_[1].y - points_[0].y) * static_cast<double>(pictureHeight_) / height + 0.5);
    char text[64];
    std::snprintf(text, sizeof(text), "%d * %d", sw, sh);
    sizeText_ = text;
    sizeJson_ = "{\"" + name_ + "\":[" + std::to_string(sw) + "," + std::to_string(sh) + "]}";
    return sizeJson_;
}

void CShapeRect::Draw(CDrawContext* context) {
    Frame frame = TakeFrame();
    int32_t colourMode = 0;
    {
        // The colour mode is not read from the frame, so it needs its own short lock.
        CEngineMutexLock hold(&lock_, true);
        colourMode = colourMode_;
    }
    if (context == nullptr || !frame.visible || !frame.hasTextSource) {
        return;
    }
    DrawColour colour = frame.ownColour;
    if (colourMode == 1) {
        colour = frame.highlighted ? highlightColour_ : normalColour_;
    }
    const bool sizeLimit = frame.name == "MaxRect" || frame.name == "MinRect";
    const bool evidence = frame.name == "MannualEvidence";
    // Later choices win: the size limit colour replaces the one from the colour mode, and the
    // evidence case below replaces it with the lane colour.
    if (sizeLimit) {
        colour = kSizeLimitColour;
    }
    float width = 2.0f;
    if (frame.name == "MaxRect" || evidence) {
        width = 3.0f;
    } else if (frame.name == "MinRect" || frame.lineStyle == 1) {
        width = 1.0f;
    }
    if (evidence) {
        colour = frame.laneColour;
    }
    FontRecord font = frame.font;
    font.colour = colour;
    font.size = width;
    if (!evidence) {
        FontRecord textFont = font;
        textFont.size = 0.0f;
        const FloatPoint centre = HintAnchor(frame.window);
        if (frame.state == kArmed) {
            DrawHint(context, "RectDrawStart", centre, textFont);
        } else if (frame.state == kComplete) {
            DrawHint(context, "DrawEnd", centre, textFont);
        }
    }
    const auto drawRect = [&](Point a, Point b) {
        const FloatPoint c1{static_cast<float>(a.x), static_cast<float>(a.y)};
        const FloatPoint c2{static_cast<float>(b.x), static_cast<float>(b.y)};
        context->DrawRect(&c1, &c2, width, &colour, frame.lineStyle);
    };
    // Points are taken in pairs as opposite corners, and an odd last point is ignored.
    for (size_t i = 0; i + 1 < frame.points.size(); i += 2) {
        drawRect(frame.points[i], frame.points[i + 1]);
    }
    // An x of -1 in the anchor or the pointer suppresses the preview.
    if (frame.state == kDrawing && frame.anchor.x != -1 && frame.pointer.x != -1) {
        drawRect(frame.anchor, frame.pointer);
    }
    if (kind_ == 22 && frame.points.size() == 2 && !frame.sizeText.empty()) {
        const float textWidth = context->MeasureTextWidth(font, frame.sizeText.c_str());
        const Point& p0 = frame.points[0];
        // Half the text width is taken off to centre the label horizontally: corners at x 100 and
        // 300 with text 60 wide start it at (400 - 60) / 2 = 170.
        const Point& p1 = frame.points[1];
        const FloatPoint at{static_cast<float>(static_cast<int32_t>((p0.x + p1.x - textWidth) / 2)),
                            static_cast<float>((p0.y + p1.y) / 2)};
        context->DrawText(&at, &font, frame.sizeText.c_str(), 0, 1);
    }
    if (frame.state == kSelected && frame.points.size() == 2) {
        const Point& p0 = frame.points[0];
        const Point& p1 = frame.points[1];
        // The corners are rebuilt from the frame because Corners() reads the live points, which
        // may have changed since. Each handle is a square reaching 4 units to every side of its
        // corner.
        for (const Point& corner : {p0, Point{p1.x, p0.y}, Point{p0.x, p1.y}, p1}) {
            const FloatPoint c1{static_cast<float>(corner.x - 4), static_cast<float>(corner.y - 4)};
            const FloatPoint c2{static_cast<float>(corner.x + 4), static_cast<float>(corner.y + 4)};
            context->DrawRect(&c1, &c2, 2.0f, &colour, 0);
        }
    }
}

}  // namespace Ruledraw
