/*
 * Draws, edits and hit-tests two nested rectangles kept as four points: outer top-left, outer
 * bottom-right, inner top-left, inner bottom-right. The inner pair is derived from the outer box
 * and the two margins, so a change of shape sets the margins first and then lets SetBox write all
 * four points. A left press fixes the anchor, TrackPointer rebuilds the points from anchor to
 * pointer, and a left or right release ends the drawing. On a selected shape HitTest stores the
 * grabbed handle, and OnMouseMove uses it to choose between resizing and moving. Public methods
 * take the lock, while the private helpers rely on their caller holding it.
 */
#include "rules/engine/CShapeDRect.h"

#include <algorithm>
#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

constexpr DrawColour kOuterColour{1.0f, 255.0f, 255.0f, 0.0f};
constexpr DrawColour kInnerColour{1.0f, 255.0f, 0.0f, 0.0f};
// The closest an inner corner comes to the opposite inner corner or to the outer sides.
constexpr int32_t kInnerGap = 4;

// Steps from one coordinate by a distance on the side where the other lies. Equal coordinates
// count as the positive side: Toward(100, 40, 30) is 70 and Toward(100, 100, 30) is 130.
int32_t Toward(int32_t from, int32_t to, int32_t distance) {
    return to < from ? from - distance : from + distance;
}

}  // namespace

CShapeDRect::CShapeDRect(int32_t kind, int32_t ownerValue, CRuledraw* textSource) : CShapeBase(kind, 8, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    // Both margins start at 8 pixels and hold until a size-locked Rebuild or a handle drag
    // replaces them.
    minWidth_ = 8;
    minHeight_ = 8;
    AddHint("DRectDrawStart", "Please draw shape");
    AddHint("DrawEnd", "Drawing is completed!");
}

// Points 0 and 1 are kept in order by Normalised, so the size is not negative. On failure the
// outputs are left untouched.
bool CShapeDRect::GetOuterSize(int32_t* width, int32_t* height) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 4 || width == nullptr || height == nullptr) {
        return false;
    }
    *width = points_[1].x - points_[0].x;
    *height = points_[1].y - points_[0].y;
    return true;
}

// The result can be negative early in a drawing, while the outer box is narrower than two margins:
// an outer width of 10 with margins of 8 gives -6.
bool CShapeDRect::GetInnerSize(int32_t* width, int32_t* height) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 4 || width == nullptr || height == nullptr) {
        return false;
    }
    *width = points_[3].x - points_[2].x;
    *height = points_[3].y - points_[2].y;
    return true;
}

void CShapeDRect::GetMargins(int32_t* x, int32_t* y) {
    CEngineMutexLock hold(&lock_, true);
    if (x != nullptr) {
        *x = minWidth_;
    }
    if (y != nullptr) {
        *y = minHeight_;
    }
}

// Adds half the span to the first corner. The division drops the fraction, so corners at x 10 and
// 15 give 12. The inner box shares this centre because its margins are equal on opposite sides.
bool CShapeDRect::GetCentre(Point* centre) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 2 || centre == nullptr) {
        return false;
    }
    *centre = Point{points_[0].x + (points_[1].x - points_[0].x) / 2,
                    points_[0].y + (points_[1].y - points_[0].y) / 2};
    return true;
}

float CShapeDRect::GetScale() {
    CEngineMutexLock hold(&lock_, true);
    return scale_;
}

// Stores the factor alone: points and margins stay as they are, and the next Rebuild with a size
// lock and a non-zero reference width overwrites it.
void CShapeDRect::SetScale(float scale) {
    CEngineMutexLock hold(&lock_, true);
    scale_ = scale;
}

// Takes the proportions of a reference shape for later drawing and dragging. Points that already
// exist are not reshaped here.
void CShapeDRect::SetSizeLock(bool locked, int32_t refWidth, int32_t refHeight, int32_t innerWidth,
                              int32_t innerHeight, int32_t refMarginX, int32_t refMarginY) {
    CEngineMutexLock hold(&lock_, true);
    sizeLocked_ = locked;
    refWidth_ = refWidth;
    refHeight_ = refHeight;
    refMarginX_ = refMarginX;
    refMarginY_ = refMarginY;
    // The zero test avoids a division by zero. DragOuterCorner reads an aspect of 0 as having no
    // proportion to keep.
    aspect_ = refHeight != 0 ? static_cast<float>(refWidth) / static_cast<float>(refHeight) : 0.0f;
    innerAspect_ = innerHeight != 0 ? static_cast<float>(innerWidth) / static_cast<float>(innerHeight) : 0.0f;
}

bool CShapeDRect::SizeLocked() {
    CEngineMutexLock hold(&lock_, true);
    return sizeLocked_;
}

CShapeDRect::Box CShapeDRect::Normalised(Point a, Point b) {
    return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Uses the signed height from the anchor, so with a positive aspect the drawing runs down-right or
// up-left. With aspect 2 and the anchor at (50, 50), y 80 gives x 110 and y 20 gives x -10.
int32_t CShapeDRect::LockedX(int32_t x, int32_t y) const {
    if (!sizeLocked_) {
        return x;
    }
    return static_cast<int32_t>(static_cast<float>(anchor_.x) + static_cast<float>(y - anchor_.y) * aspect_);
}

// Expects an ordered box and margins that are already up to date. The order written here is what
// HitTest, the handle numbers and Draw index by.
void CShapeDRect::SetBox(const Box& outer) {
    points_.assign({Point{outer.left, outer.top}, Point{outer.right, outer.bottom},
                    Point{outer.left + minWidth_, outer.top + minHeight_},
                    Point{outer.right - minWidth_, outer.bottom - minHeight_}});
}

// The scale comes from the horizontal distance alone. With a reference width of 200 and a
// reference margin of 20, a pointer 100 pixels from the anchor gives scale 0.5 and margin 10. The
// margins must be set before SetBox, which reads them.
void CShapeDRect::Rebuild(Point pointer) {
    if (sizeLocked_ && refWidth_ != 0) {
        scale_ = static_cast<float>(std::abs(pointer.x - anchor_.x)) / static_cast<float>(refWidth_);
        minWidth_ = static_cast<int32_t>(static_cast<float>(refMarginX_) * scale_);
        minHeight_ = static_cast<int32_t>(static_cast<float>(refMarginY_) * scale_);
    }
    SetBox(Normalised(anchor_, pointer));
}

// Called again before each use, so the limits follow the current window size. A 1920 by 1080
// window gives an outer maximum of 240 by 135 and an inner minimum of 64 by 36.
void CShapeDRect::ReadConstraints() {
    maxOuterWidth_ = window_.width >> 3;
    maxOuterHeight_ = window_.height >> 3;
    minInnerWidth_ = window_.width / 30;
    minInnerHeight_ = window_.height / 30;
}

void CShapeDRect::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // Recorded on each press, even one that starts nothing. The clamp in TrackPointer and the size
    // test in OnLButtonUp measure from it.
    press_ = Point{x, y};
    if (state_ == kArmed) {
        // A press outside the limit shape leaves the state armed, so the next press can try again.
        if (limitShape_ != nullptr &&
            !limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
            return;
        }
        // All four points exist from the first press: the outer pair collapsed on the press, the
        // inner pair one margin further in. Code that asks for four points therefore works before
        // the first move.
        const Point inner{x + minWidth_, y + minHeight_};
        points_.assign({Point{x, y}, Point{x, y}, inner, inner});
        anchor_ = Point{x, y};
        state_ = kFirstPoint;
    } else if (state_ == kSelected) {
        dragAnchor_ = Point{x, y};
    }
}

// Updates the outline while a drawing is in progress and does nothing in other states, which lets
// OnMouseMove call it without a check.
void CShapeDRect::TrackPointer(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kFirstPoint && state_ != kDrawing) {
        return;
    }
    if (constrained_) {
        ReadConstraints();
        // Keeps the pointer within the outer maximum on either side of the press, so in a 1920
        // wide window a press at x 500 allows x from 260 to 740.
        x = std::clamp(x, press_.x - maxOuterWidth_, press_.x + maxOuterWidth_);
        y = std::clamp(y, press_.y - maxOuterHeight_, press_.y + maxOuterHeight_);
    }
    // Comes after the clamp, so a size-locked x is worked out from the limited y.
    pointer_ = Point{LockedX(x, y), y};
    Rebuild(pointer_);
    // The first move is what turns a press into a drawing. A press and release without a move
    // stays in kFirstPoint, and the drawing can go on with the button up until OnRButtonUp ends
    // it.
    state_ = kDrawing;
}

// The release position serves just to test the size. The rectangle itself comes from pointer_, the
// last position that TrackPointer accepted.
void CShapeDRect::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kDrawing) {
        if (std::abs(press_.x - x) >= minWidth_ && std::abs(press_.y - y) >= minHeight_) {
            if (constrained_ && points_.size() == 4) {
                ReadConstraints();
                // Widen (or heighten) from the anchor until the inner rectangle reaches the minimum.
                if (points_[3].x - points_[2].x < minInnerWidth_) {
                    // Two margins are added because the distance is that of the outer side: an
                    // inner minimum of 64 with margins of 8 puts the pointer 80 pixels from the
                    // anchor.
                    pointer_.x = Toward(anchor_.x, pointer_.x, minInnerWidth_ + 2 * minWidth_);
                }
                if (points_[3].y - points_[2].y < minInnerHeight_) {
                    pointer_.y = Toward(anchor_.y, pointer_.y, minInnerHeight_ + 2 * minHeight_);
                }
                Rebuild(pointer_);
            }
            FinishDrawing();
        } else {
            // A drag shorter than one margin on either axis is dropped and the shape is armed for
            // a new attempt.
            points_.clear();
            state_ = kArmed;
        }
    }
    // Clears the handle in each state, so that the next drag moves the whole shape unless HitTest
    // finds a handle again.
    hitHandle_ = -1;
}

// Ends the drawing at the release point, measured from the anchor instead of the last press, since
// other presses may have come in between.
void CShapeDRect::OnRButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kDrawing) {
        return;
    }
    // Ignored when both axes are short, and the drawing goes on. With margins of 8, a release 10
    // by 12 pixels from the anchor is ignored, while 10 by 40 passes and has its width corrected
    // below.
    if (std::abs(x - anchor_.x) < 2 * minWidth_ && std::abs(y - anchor_.y) < 2 * minHeight_) {
        return;
    }
    Point release{LockedX(x, y), y};
    Rebuild(release);
    // A release that leaves one axis too small for both margins and an inner rectangle is widened
    // on that axis, away from the anchor, so that the four points stay ordered.
    const int32_t least = kInnerGap + 1;
    if (points_[3].x - points_[2].x < least) {
        // With margins of 8 the outer width becomes 21, which leaves an inner width of 5, just
        // above kInnerGap.
        release.x = Toward(anchor_.x, release.x, 2 * minWidth_ + least);
    }
    if (points_[3].y - points_[2].y < least) {
        release.y = Toward(anchor_.y, release.y, 2 * minHeight_ + least);
    }
    pointer_ = release;
    Rebuild(release);
    FinishDrawing();
}

// Returns 1 for a hit and -1 for a miss, and leaves the handle number in hitHandle_. Corners are
// tested before the outline and the interior because they lie on or inside both. A hit on the
// outline or interior does not change hitHandle_, which is -1 after a left release.
int32_t CShapeDRect::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 4) {
        return -1;
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (IsNearPoint(points_[i].x, points_[i].y, x, y)) {
            // Under a size lock the inner corners follow the reference margins and cannot be
            // grabbed. The click counts as a miss although it lies inside the outer box.
            if (sizeLocked_ && i >= 2) {
                hitHandle_ = -1;
                return -1;
            }
            hitHandle_ = i;
            return 1;
        }
    }
    const Point& p0 = points_[0];
    const Point& p1 = points_[1];
    const Point& p2 = points_[2];
    const Point& p3 = points_[3];
    // The corners not stored in points_, as handles 4 to 7: outer bottom-left, outer top-right,
    // inner bottom-left, inner top-right.
    const Point more[] = {{p0.x, p1.y}, {p1.x, p0.y}, {p2.x, p3.y}, {p3.x, p2.y}};
    for (int32_t i = 0; i < 4; ++i) {
        if (IsNearPoint(more[i].x, more[i].y, x, y)) {
            if (sizeLocked_ && i >= 2) {
                hitHandle_ = -1;
                return -1;
            }
            hitHandle_ = i + 4;
            return 1;
        }
    }
    // Walks the outer border clockwise from the top-left and repeats the first corner to close it.
    const Point outline[] = {p0, more[1], p1, more[0], p0};
    for (int i = 0; i < 4; ++i) {
        if (IsNearSegment(outline[i].x, outline[i].y, outline[i + 1].x, outline[i + 1].y, x, y)) {
            return 1;
        }
    }
    // Borders are included, and the area inside the inner rectangle counts as well.
    if (p0.x <= x && x <= p1.x && p0.y <= y && y <= p1.y) {
        return 1;
    }
    return -1;
}

// TrackPointer takes the lock again while it is held here, so the lock has to allow nested use by
// one thread.
void CShapeDRect::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    TrackPointer(flags, x, y);
    if (state_ != kSelected) {
        return;
    }
    if (hitHandle_ == -1) {
        DragWhole(x, y);
    } else if (editable_ && points_.size() == 4) {
        DragHandle(hitHandle_, x, y);
    }
}

void CShapeDRect::DragHandle(int32_t handle, int32_t x, int32_t y) {
    if (handle == 0 || handle == 1 || handle == 4 || handle == 5) {
        DragOuterCorner(handle, x, y);
    } else if (handle >= 2 && handle <= 7) {
        DragInnerCorner(handle, x, y);
    }
}

// Works on copies and commits at the end, so a refused position leaves points, margins and scale
// as they were. The opposite corner stays fixed.
void CShapeDRect::DragOuterCorner(int32_t handle, int32_t x, int32_t y) {
    if (!IsInWindow(x, y)) {
        return;
    }
    Box outer{points_[0].x, points_[0].y, points_[1].x, points_[1].y};
    const bool left = handle == 0 || handle == 4;
    const bool top = handle == 0 || handle == 5;
    (left ? outer.left : outer.right) = x;
    int32_t marginX = minWidth_;
    int32_t marginY = minHeight_;
    float scale = scale_;
    if (sizeLocked_ && aspect_ != 0.0f && refWidth_ != 0) {
        const int32_t width = outer.right - outer.left;
        // The height follows the width and y is not used for it. With aspect 2 and a reference
        // width of 200, a width of 300 gives height 150 and scale 1.5.
        const int32_t height = static_cast<int32_t>(static_cast<float>(width) / aspect_);
        (top ? outer.top : outer.bottom) = top ? outer.bottom - height : outer.top + height;
        scale = static_cast<float>(width) / static_cast<float>(refWidth_);
        marginX = static_cast<int32_t>(static_cast<float>(refMarginX_) * scale);
        marginY = static_cast<int32_t>(static_cast<float>(refMarginY_) * scale);
    } else {
        (top ? outer.top : outer.bottom) = y;
    }
    const int32_t innerWidth = outer.right - outer.left - 2 * marginX;
    const int32_t innerHeight = outer.bottom - outer.top - 2 * marginY;
    // Also stops a corner from being dragged past its opposite, where the sizes turn negative, and
    // so keeps the points ordered. With margins of 8 a width of 20 is refused and 21 is accepted.
    if (innerWidth <= kInnerGap || innerHeight <= kInnerGap) {
        return;
    }
    if (constrained_) {
        ReadConstraints();
        // A drag beyond the limits is refused outright, unlike a drawing, where the pointer is
        // clamped.
        if (outer.right - outer.left > maxOuterWidth_ || outer.bottom - outer.top > maxOuterHeight_ ||
            innerWidth < minInnerWidth_ || innerHeight < minInnerHeight_) {
            return;
        }
    }
    // The margins go in before SetBox, which computes the inner corners from them.
    scale_ = scale;
    minWidth_ = marginX;
    minHeight_ = marginY;
    SetBox(outer);
}

// Keeps the outer box and turns the pointer into new margins, applied on both sides. In an outer
// box from 0 to 100, dragging the left inner side to 20 also moves the right one to 80.
void CShapeDRect::DragInnerCorner(int32_t handle, int32_t x, int32_t y) {
    const Box outer{points_[0].x, points_[0].y, points_[1].x, points_[1].y};
    // Handles 2 and 6 sit on the inner left side, 2 and 7 on its top.
    const bool left = handle == 2 || handle == 6;
    const bool top = handle == 2 || handle == 7;
    const int32_t marginX = left ? x - outer.left : outer.right - x;
    const int32_t marginY = top ? y - outer.top : outer.bottom - y;
    // Keeps each margin at 5 pixels or more, which also refuses a pointer outside the outer box on
    // the dragged side.
    if (marginX <= kInnerGap || marginY <= kInnerGap) {
        return;
    }
    // The inner rectangle stays centred: its half sizes may not shrink to 2 pixels or below.
    const int32_t innerWidth = outer.right - outer.left - 2 * marginX;
    const int32_t innerHeight = outer.bottom - outer.top - 2 * marginY;
    if (innerWidth <= 4 || innerHeight <= 4) {
        return;
    }
    if (constrained_) {
        ReadConstraints();
        // The outer maximum needs no test because the outer box does not change here.
        if (innerWidth < minInnerWidth_ || innerHeight < minInnerHeight_) {
            return;
        }
    }
    minWidth_ = marginX;
    minHeight_ = marginY;
    SetBox(outer);
}

// Copies the points under the lock and draws after releasing it. The colour argument is not used:
// handles have the outer colour.
void CShapeDRect::DrawHandles(CDrawContext* context, DrawColour) {
    std::vector<Point> points;
    {
        CEngineMutexLock hold(&lock_, true);
        points = points_;
    }
    if (context == nullptr || points.size() != 4) {
        return;
    }
    const Point& p0 = points[0];
    const Point& p1 = points[1];
    const Point& p2 = points[2];
    const Point& p3 = points[3];
    for (const Point& corner :
         {p0, p1, p2, p3, Point{p0.x, p1.y}, Point{p1.x, p0.y}, Point{p2.x, p3.y}, Point{p3.x, p2.y}}) {
        // Each handle is a square reaching 3 pixels to either side of its corner.
        const FloatPoint c1{static_cast<float>(corner.x - 3), static_cast<float>(corner.y - 3)};
        const FloatPoint c2{static_cast<float>(corner.x + 3), static_cast<float>(corner.y + 3)};
        context->DrawRect(&c1, &c2, 2.0f, &kOuterColour, 0);
    }
}

// Copies the margins and lock data under the lock, takes the rest with TakeFrame, and draws from
// these copies.
void CShapeDRect::Draw(CDrawContext* context) {
    int32_t marginX = 0;
    int32_t marginY = 0;
    bool locked = false;
    int32_t refWidth = 0;
    int32_t refMarginX = 0;
    int32_t refMarginY = 0;
    {
        CEngineMutexLock hold(&lock_, true);
        visible_ = true;
        marginX = minWidth_;
        marginY = minHeight_;
        locked = sizeLocked_;
        refWidth = refWidth_;
        refMarginX = refMarginX_;
        refMarginY = refMarginY_;
    }
    const Frame frame = TakeFrame();
    if (context == nullptr) {
        return;
    }
    const FloatPoint centre = HintAnchor(frame.window);
    if (frame.state == kArmed) {
        // The colour is changed on a copy, so the other hints keep the frame's own font.
        FontRecord font = frame.font;
        font.colour = kOuterColour;
        DrawHint(context, "DRectDrawStart", centre, font);
    } else if (frame.state == kComplete) {
        DrawHint(context, "DrawEnd", centre, frame.font);
    } else if (frame.state == kRefused) {
        // The constructor does not register this hint, so it is added just before use.
        AddHint("DrawUnable", "Rule isn't enable!");
        DrawHint(context, "DrawUnable", centre, frame.font);
    }
    const auto drawPair = [context](Point a, Point b, const DrawColour& colour) {
        const FloatPoint c1{static_cast<float>(a.x), static_cast<float>(a.y)};
        const FloatPoint c2{static_cast<float>(b.x), static_cast<float>(b.y)};
        context->DrawRect(&c1, &c2, 2.0f, &colour, 0);
    };
    // The preview is computed from anchor and pointer instead of the stored points, with the same
    // margin scaling as Rebuild.
    if (frame.state == kDrawing) {
        const Point a = frame.anchor;
        const Point b = frame.pointer;
        const int32_t width = std::abs(b.x - a.x);
        if (locked && refWidth != 0) {
            const float scale = static_cast<float>(width) / static_cast<float>(refWidth);
            marginX = static_cast<int32_t>(static_cast<float>(refMarginX) * scale);
            marginY = static_cast<int32_t>(static_cast<float>(refMarginY) * scale);
        }
        // Nothing is shown until both sides are longer than one margin.
        if (width > marginX && std::abs(b.y - a.y) > marginY) {
            const Box outer = Normalised(a, b);
            drawPair(Point{outer.left, outer.top}, Point{outer.right, outer.bottom}, kOuterColour);
            drawPair(Point{outer.left + marginX, outer.top + marginY},
                     Point{outer.right - marginX, outer.bottom - marginY}, kInnerColour);
        }
    } else if (frame.points.size() == 4) {
        drawPair(frame.points[0], frame.points[1], kOuterColour);
        drawPair(frame.points[2], frame.points[3], kInnerColour);
    }
    // Handles come last so that they lie on top of the rectangles.
    if (frame.state == kSelected) {
        DrawHandles(context, kOuterColour);
    }
}

}  // namespace Ruledraw
