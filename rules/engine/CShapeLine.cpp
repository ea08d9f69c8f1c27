/*
 * Draws, edits and hit-tests a polyline that can serve as a plain line, a lane line, or a
 * horizontal or vertical ruler. A left press places the first point, TrackPointer moves the
 * preview, each accepted left release adds a point until the limit is reached, and a right release
 * ends the line early. A limit shape and a guard line can refuse positions on the way. HitTest
 * records a plain handle, a ruler end or a ruler segment in separate fields, which later presses
 * and moves read and OnLButtonUp resets.
 */
#include "rules/engine/CShapeLine.h"

#include <algorithm>
#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

FloatPoint ToFloat(Point point) {
    return FloatPoint{static_cast<float>(point.x), static_cast<float>(point.y)};
}

// The borders count as inside, including x equal to the width and y equal to the height.
bool InsideWindow(Point point, const ShapeWindow& window) {
    return point.x >= 0 && point.x <= window.width && point.y >= 0 && point.y <= window.height;
}

}  // namespace

CShapeLine::CShapeLine(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource)
    : CShapeBase(kind, pointLimit, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    AddHint("LineDrawStart", "Please draw line");
    AddHint("DrawEnd", "Drawing is completed!");
    AddHint("DrawUnable", "Rule isn't enable!");
    AddHint("LaneDrawStart", "Please draw lane");
}

// The two ruler flags exclude each other, so each of these methods clears the other flag. A plain
// line has neither set.
bool CShapeLine::MakeVerticalRuler() {
    CEngineMutexLock hold(&lock_, true);
    name_ = "Vertical";
    horizontalRuler_ = false;
    verticalRuler_ = true;
    return true;
}

bool CShapeLine::MakeHorizontalRuler() {
    CEngineMutexLock hold(&lock_, true);
    name_ = "Horizontal";
    verticalRuler_ = false;
    horizontalRuler_ = true;
    return true;
}

// Type 0 selects the horizontal and 1 the vertical ruler; other values leave the ruler flags as
// they were.
bool CShapeLine::SetRulerType(int32_t type) {
    {
        CEngineMutexLock hold(&lock_, true);
        rulerType_ = static_cast<int16_t>(type);
        // Drops the old measurement, so no length text is drawn until a new one is set.
        lengthText_.clear();
        visible_ = true;
    }
    if (rulerType_ == 0) {
        MakeHorizontalRuler();
    } else if (rulerType_ == 1) {
        MakeVerticalRuler();
    }
    return true;
}

int32_t CShapeLine::GetRulerType() {
    return rulerType_;
}

// The order of the two ends matters: OnLButtonUp and MoveEnd compare the direction of the line
// with the direction from the first guard end to the second.
void CShapeLine::SetGuardLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    CEngineMutexLock hold(&lock_, true);
    guardX1_ = x1;
    guardY1_ = y1;
    guardX2_ = x2;
    guardY2_ = y2;
    hasGuardLine_ = true;
}

// Looks at the height difference alone: ends at y 100 and 107 count as nearly horizontal, 100 and
// 108 do not.
bool CShapeLine::GuardNearlyHorizontal() const {
    return std::abs(guardY1_ - guardY2_) < 8;
}

// Ends are tested before segments, since an end also lies on its segment. Within each group the
// ruler tests come first, so a ruler hit goes into its own field and leaves hitHandle_ alone.
int32_t CShapeLine::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 2) {
        return -1;
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        if (visible_ && horizontalRuler_ && IsNearPoint(points_[i].x, points_[i].y, x, y)) {
            rulerEndHit_ = index;
            return 1;
        }
        if (visible_ && verticalRuler_) {
            // A vertical ruler's lower end is drawn below its upper end.
            const bool odd = i % 2 == 1;
            // An odd point takes the x of the point before it, because the stored x may differ
            // from the one the ruler is drawn at.
            if ((i == 0 || odd) && IsNearPoint(odd ? points_[i - 1].x : points_[i].x, points_[i].y, x, y)) {
                rulerEndHit_ = index;
                return 1;
            }
        }
        if (IsNearPoint(points_[i].x, points_[i].y, x, y)) {
            hitHandle_ = index;
            return 1;
        }
    }
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const Point& a = points_[i];
        const Point& b = points_[i + 1];
        if (horizontalRuler_ && IsNearSegment(a.x, a.y, b.x, b.y, x, y)) {
            // 0 marks a hit on a horizontal ruler and 1 on a vertical one. OnLButtonDown just
            // tests for a value of 0 or more.
            rulerSegmentHit_ = 0;
            return 1;
        }
        if (verticalRuler_ && IsNearSegment(a.x, a.y, a.x, b.y, x, y)) {
            rulerSegmentHit_ = 1;
            return 1;
        }
        if (IsNearSegment(a.x, a.y, b.x, b.y, x, y)) {
            // No handle is recorded here, so with hitHandle_ still at -1 a following drag moves
            // the whole line.
            return 1;
        }
    }
    return -1;
}

void CShapeLine::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kArmed) {
        const bool outsideLimit = limitShape_ != nullptr &&
                                  !limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y));
        bool onWrongSide = false;
        if (hasGuardLine_) {
            // A start close to the guard line is refused for each kind. Kind 9 must also not start
            // on its left, a test that is skipped for a nearly horizontal guard, where left and
            // right say little.
            onWrongSide = IsNearSegment(guardX1_, guardY1_, guardX2_, guardY2_, x, y) ||
                          (kind_ == 9 && !GuardNearlyHorizontal() &&
                           IsLeftOfUpwardLine(guardX1_, guardY1_, guardX2_, guardY2_, x, y));
        }
        // A refused press leaves the state armed, so the user can press again elsewhere.
        if (!outsideLimit && !onWrongSide) {
            points_.push_back(Point{x, y});
            anchor_ = Point{x, y};
            state_ = kFirstPoint;
        }
    } else if (state_ == kSelected) {
        dragAnchor_ = Point{x, y};
    }
    // Relies on HitTest having run before the press, because that is what sets these two fields to
    // 0 or more.
    if (rulerSegmentHit_ >= 0) {
        rulerMoveAnchor_ = Point{x, y};
    }
    if (rulerEndHit_ >= 0) {
        rulerEndAnchor_ = Point{x, y};
    }
}

void CShapeLine::TrackPointer(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kFirstPoint && state_ != kDrawing) {
        return;
    }
    // A vertical ruler is checked at the x of its first point, where it will be drawn. pointer_
    // below still keeps the raw x, and Draw straightens the preview.
    const Point candidate{verticalRuler_ && points_.size() == 1 ? points_[0].x : x, y};
    if (limitShape_ != nullptr &&
        (!limitShape_->ContainsPoint(static_cast<float>(candidate.x), static_cast<float>(candidate.y)) ||
         limitShape_->CrossesPolyline({anchor_, candidate}))) {
        return;
    }
    // Negative coordinates leave the previous preview in place.
    if (x >= 0 && y >= 0) {
        pointer_ = Point{x, y};
        state_ = kDrawing;
    }
}

// Cancels a line that has just its first point and arms the shape again. Longer polylines keep
// their points and stay in drawing. The anchor (-1, -1) means that none is set, and OnLButtonUp
// tests for it.
void CShapeLine::ThrowAwaySinglePoint() {
    if (points_.size() == 1) {
        points_.clear();
        anchor_ = Point{-1, -1};
        state_ = kArmed;
    }
}

void CShapeLine::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // The lambda lets the early returns leave just the placing of a point. The resets after it run
    // on each release.
    [&] {
        if (state_ != kDrawing) {
            return;
        }
        // A release within 3 pixels on both axes counts as a click and adds nothing: an offset of
        // (3, 3) is ignored, (4, 0) is accepted.
        if (std::abs(x - anchor_.x) <= 3 && std::abs(y - anchor_.y) <= 3) {
            return;
        }
        const Point candidate{verticalRuler_ && points_.size() == 1 ? points_[0].x : x, y};
        if (limitShape_ != nullptr) {
            if (!limitShape_->ContainsPoint(static_cast<float>(candidate.x),
                                            static_cast<float>(candidate.y))) {
                ThrowAwaySinglePoint();
                return;
            }
            if (anchor_ == Point{-1, -1}) {
                return;
            }
            if (limitShape_->CrossesPolyline({anchor_, candidate})) {
                ThrowAwaySinglePoint();
                return;
            }
        }
        // Stores the straightened candidate, so the second point gets the x of the first.
        if (verticalRuler_ && limitShape_ != nullptr) {
            points_.push_back(candidate);
        } else if (hasGuardLine_ && !points_.empty()) {
            const Point& first = points_.front();
            // The first test refuses a line that crosses the guard. The second refuses one that
            // runs against it, by joining each guard end to its matching line end. For a guard
            // from (0, 0) to (10, 0), a line from (0, 5) to (10, 5) passes, while one from (10, 5)
            // to (0, 5) makes the joins cross and is refused.
            const bool crossesGuard =
                SegmentsIntersect(guardX1_, guardY1_, guardX2_, guardY2_, first.x, first.y, x, y) ||
                SegmentsIntersect(guardX1_, guardY1_, first.x, first.y, guardX2_, guardY2_, x, y);
            if (!crossesGuard) {
                points_.push_back(Point{x, y});
                anchor_ = Point{x, y};
            }
        } else {
            points_.push_back(Point{x, y});
            anchor_ = Point{x, y};
        }
        // A refused release adds no point, so the count stays below the limit and the drawing
        // continues.
        if (static_cast<int32_t>(points_.size()) == pointLimit_) {
            state_ = kComplete;
        }
    }();
    hitHandle_ = -1;
    // Negative values mean no ruler hit, so the next press sets no ruler anchors unless HitTest
    // finds one again.
    rulerSegmentHit_ = -2;
    rulerEndHit_ = -2;
    // Releasing the button ends a move of any of these sorts and deselects the line.
    if (state_ == kSelected || state_ == kRulerMoving || state_ == kRulerEndMoving) {
        state_ = kInactive;
    }
}

// Ends a polyline before its point limit without adding the release position. With a single point
// there is no line to keep, so the drawing is cancelled and armed again.
void CShapeLine::OnRButtonUp(int32_t, int32_t, int32_t) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kDrawing || points_.empty()) {
        return;
    }
    if (points_.size() == 1) {
        points_.clear();
        state_ = kArmed;
        return;
    }
    state_ = kComplete;
}

// Moves one point if each rule accepts the new position, and otherwise leaves the line unchanged.
void CShapeLine::MoveEnd(int32_t index, int32_t x, int32_t y) {
    // A negative index turns into a very large unsigned value, which the range test below rejects.
    const size_t i = static_cast<size_t>(index);
    if (i >= points_.size() || points_.size() < 2) {
        return;
    }
    // The fixed point for the checks is the other end of a two-point line. In a longer one it is
    // the point before, or the next one for the first point.
    const Point other = points_.size() == 2 ? points_[1 - i] : (i > 0 ? points_[i - 1] : points_[i + 1]);
    if (limitShape_ != nullptr &&
        (!limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y)) ||
         limitShape_->CrossesPolyline({other, Point{x, y}}))) {
        return;
    }
    if (hasGuardLine_ && points_.size() == 2) {
        if (GuardNearlyHorizontal()) {
            const int32_t step = x - other.x;
            // Forward is the horizontal direction of the guard. A guard whose ends share one x has
            // none, so the drag is refused.
            const bool forward = guardX2_ > guardX1_ ? step > 0 : (guardX2_ < guardX1_ ? step < 0 : false);
            if (!forward ||
                SegmentsIntersect(other.x, other.y, x, y, guardX1_, guardY1_, guardX2_, guardY2_)) {
                return;
            }
        } else {
            if (kind_ != 8 && kind_ != 9) {
                return;
            }
            // Beside a steeper guard, kind 8 must have both ends on the left and kind 9 must have
            // neither there. Other kinds cannot be edited in this case.
            const bool wantLeft = kind_ == 8;
            if (IsLeftOfUpwardLine(guardX1_, guardY1_, guardX2_, guardY2_, x, y) != wantLeft ||
                IsLeftOfUpwardLine(guardX1_, guardY1_, guardX2_, guardY2_, other.x, other.y) != wantLeft) {
                return;
            }
            const int32_t rise = guardY1_ - guardY2_;
            // Both forms give the height from the second point to the first after the move, times
            // that of the guard; a negative product means opposite directions. With a guard from y
            // 200 to 100 and the first point at y 180, moving the second to 120 gives 60 * 100 and
            // passes, while 190 gives -10 * 100 and is refused.
            const int32_t order = i == 0 ? (y - points_[1].y) * rise : (points_[0].y - y) * rise;
            if (order < 0) {
                return;
            }
        }
        if (!IsInWindow(x, y)) {
            return;
        }
    }
    points_[i] = Point{x, y};
}

// Shifts both points by the pointer's movement since the last accepted position. Without a limit
// shape it does nothing.
void CShapeLine::MoveWholeRuler(int32_t x, int32_t y) {
    if (limitShape_ == nullptr || points_.size() < 2) {
        return;
    }
    const int32_t dx = x - rulerMoveAnchor_.x;
    const int32_t dy = y - rulerMoveAnchor_.y;
    const Point first{points_[0].x + dx, points_[0].y + dy};
    const Point second{points_[1].x + dx, points_[1].y + dy};
    // A vertical ruler is tested where it is drawn, straight below or above its first point.
    const Point testedEnd = horizontalRuler_ ? second : Point{first.x, second.y};
    if (limitShape_->CrossesSegment(first.x, first.y, testedEnd.x, testedEnd.y) ||
        !limitShape_->ContainsPoint(static_cast<float>(first.x), static_cast<float>(first.y)) ||
        !limitShape_->ContainsPoint(static_cast<float>(testedEnd.x), static_cast<float>(testedEnd.y))) {
        return;
    }
    points_[0] = first;
    points_[1] = second;
    // Advances just on success, so after a refusal the next move still covers the whole distance.
    rulerMoveAnchor_ = Point{x, y};
}

void CShapeLine::MoveRulerEnd(int32_t x, int32_t y) {
    const int32_t k = rulerEndHit_;
    // Ends form pairs 0 and 1, 2 and 3, and so on. An odd last point has no partner and fails the
    // range test, as does the -2 that stands for no hit.
    const int32_t partnerIndex = k % 2 == 0 ? k + 1 : k - 1;
    const int32_t n = static_cast<int32_t>(points_.size());
    if (limitShape_ == nullptr || k < 0 || k >= n || partnerIndex < 0 || partnerIndex >= n) {
        return;
    }
    // Tests the pointer itself first; the end may lie a few pixels away from it and is tested
    // separately below.
    const int32_t probeX = horizontalRuler_ ? x : points_[0].x;
    if (!limitShape_->ContainsPoint(static_cast<float>(probeX), static_cast<float>(y))) {
        return;
    }
    Point moved = points_[k];
    // Adds the movement instead of jumping to the pointer, so an end grabbed 3 pixels off centre
    // keeps that offset.
    moved.y += y - rulerEndAnchor_.y;
    const Point& partner = points_[partnerIndex];
    if (horizontalRuler_) {
        moved.x += x - rulerEndAnchor_.x;
        if (limitShape_->CrossesSegment(moved.x, moved.y, partner.x, partner.y) ||
            !limitShape_->ContainsPoint(static_cast<float>(moved.x), static_cast<float>(moved.y))) {
            return;
        }
    } else {
        // A vertical ruler changes just its y here, and the checks use the x of the first point.
        const int32_t lineX = points_[0].x;
        if (limitShape_->CrossesSegment(lineX, partner.y, lineX, moved.y) ||
            !limitShape_->ContainsPoint(static_cast<float>(lineX), static_cast<float>(moved.y))) {
            return;
        }
    }
    points_[k] = moved;
    rulerEndAnchor_ = Point{x, y};
}

void CShapeLine::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // Kind 10 cannot be dragged: the first move after selection deselects it.
    if (kind_ == 10 && state_ == kSelected) {
        state_ = kInactive;
        return;
    }
    // Has no effect unless a drawing is in progress, so the cases below can follow it directly.
    TrackPointer(flags, x, y);
    if (state_ == kSelected && visible_) {
        if (hitHandle_ >= 0) {
            // A grabbed handle on a line that is not editable does nothing, instead of moving the
            // whole line.
            if (editable_) {
                MoveEnd(hitHandle_, x, y);
            }
        } else {
            DragWhole(x, y);
        }
    } else if (state_ == kRulerMoving) {
        MoveWholeRuler(x, y);
    } else if (state_ == kRulerEndMoving) {
        MoveRulerEnd(x, y);
    }
}

// Direction -1 draws nothing, 3 puts an arrow head from p1 to p2 and 4 one from p2 to p1. The
// other values draw a perpendicular mark labelled A and B: 0 adds the arrow from A to B, 1 from B
// to A, and 2 adds both. The font is passed by value, so the size change stays local.
void CShapeLine::DrawDirectionMarks(CDrawContext* context, Point p1, Point p2, int32_t direction,
                                    FontRecord font) {
    if (direction == -1) {
        return;
    }
    font.size = 0.0f;
    if (direction == 3) {
        DrawArrowHead(p1.x, p1.y, p2.x, p2.y, context, &font.colour);
        return;
    }
    if (direction == 4) {
        DrawArrowHead(p2.x, p2.y, p1.x, p1.y, context, &font.colour);
        return;
    }
    Point m1{};
    Point m2{};
    DrawPerpendicularMark(p1.x, p1.y, p2.x, p2.y, context, &m1, &m2, &font.colour);
    // The labels depend on how the line runs: from x 10 to x 90 the first mark is A, from 90 to 10
    // it is B. For equal x, a line running up the screen has A first.
    const bool m1IsA = p1.x == p2.x ? p2.y < p1.y : p1.x < p2.x;
    const Point a = m1IsA ? m1 : m2;
    const Point b = m1IsA ? m2 : m1;
    const FloatPoint at1 = ToFloat(m1);
    const FloatPoint at2 = ToFloat(m2);
    context->DrawText(&at1, &font, m1IsA ? "A" : "B", 0, 1);
    context->DrawText(&at2, &font, m1IsA ? "B" : "A", 0, 1);
    if (direction != 1) {
        DrawArrowHead(a.x, a.y, b.x, b.y, context, &font.colour);
    }
    if (direction != 0) {
        DrawArrowHead(b.x, b.y, a.x, a.y, context, &font.colour);
    }
}

void CShapeLine::DrawSegments(CDrawContext* context, const Frame& frame, const DrawColour& laneColour,
                              bool dashed) {
    const std::vector<Point>& points = frame.points;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1];
        if (frame.verticalRuler) {
            // Uses the x of the first point for both ends, so the ruler is upright even if the
            // stored x values differ.
            DrawSegment(context, a, Point{a.x, b.y}, 2.0f, frame.font.colour, 0);
        } else if (frame.horizontalRuler) {
            DrawSegment(context, a, b, 2.0f, frame.font.colour, 0);
        } else if (frame.hasLaneColour) {
            DrawSegment(context, a, b, 1.0f, laneColour, dashed ? 1 : 0);
        } else {
            DrawSegment(context, a, b, 2.0f, frame.font.colour, 0);
        }
        if ((frame.verticalRuler || frame.horizontalRuler) && !frame.lengthText.empty()) {
            const int32_t reference = frame.verticalRuler ? a.x : (a.x + b.x) / 2;
            // Near the right border the text moves to the left of the ruler. In a 640 wide window
            // a reference of 500 puts it at 505, and 600 puts it at 555.
            const int32_t textX = reference >= frame.window.width - 45 ? reference - 45 : reference + 5;
            const FloatPoint at{static_cast<float>(textX), static_cast<float>((a.y + b.y) / 2)};
            context->DrawText(&at, &frame.font, frame.lengthText.c_str(), 0, 1);
        }
    }
}

// Works mainly from the copy made by TakeFrame. Stored segments come first, then label and
// direction marks, then the preview, and handles last so that they lie on top.
void CShapeLine::Draw(CDrawContext* context) {
    const Frame frame = TakeFrame();
    if (context == nullptr || !frame.visible || !frame.hasTextSource) {
        return;
    }
    const FloatPoint centre = HintAnchor(frame.window);
    if (frame.state == kArmed) {
        DrawHint(context, kind_ == 8 || kind_ == 9 ? "LaneDrawStart" : "LineDrawStart", centre, frame.font);
    } else if (frame.state == kComplete) {
        DrawHint(context, "DrawEnd", centre, frame.font);
    } else if (frame.state == kRefused) {
        DrawHint(context, "DrawUnable", centre, frame.font);
    }
    DrawColour laneColour = frame.laneColour;
    if (frame.hasLaneColour) {
        laneColour.red = 255.0f;
        laneColour.green = 255.0f;
        // A highlighted lane is yellow for style 2 and white for other styles. Without the
        // highlight the normal colour replaces this result.
        laneColour.blue = frame.lineStyle == 2 ? 0.0f : 255.0f;
        if (!frame.highlighted) {
            laneColour = normalColour_;
        }
    }
    const bool dashed = frame.hasLaneColour && frame.lineStyle == 1;
    const std::vector<Point>& points = frame.points;
    // If all points coincide there is no direction to draw along, so nothing more is drawn,
    // handles included.
    if (points.size() >= 2 &&
        std::all_of(points.begin(), points.end(), [&](const Point& p) { return p == points[0]; })) {
        return;
    }
    DrawSegments(context, frame, laneColour, dashed);
    const bool ruler = frame.verticalRuler || frame.horizontalRuler;
    if (points.size() >= 2 && !ruler) {
        DrawLabel(context, points, static_cast<int32_t>(points.size()), frame.font.colour, 32);
        // Picks the middle segment for the marks: 2 points give segment 0, 4 or 5 points give
        // segment 1.
        const size_t middle = points.size() / 2 - 1;
        DrawDirectionMarks(context, points[middle], points[middle + 1], frame.direction, frame.font);
    }
    // The preview is left out while either of its ends lies outside the window.
    if (frame.state == kDrawing && InsideWindow(frame.anchor, frame.window) &&
        InsideWindow(frame.pointer, frame.window)) {
        if (frame.verticalRuler) {
            DrawSegment(context, frame.anchor, Point{frame.anchor.x, frame.pointer.y}, 2.0f,
                        frame.font.colour, 0);
        } else if (frame.horizontalRuler) {
            DrawSegment(context, frame.anchor, frame.pointer, 2.0f, frame.font.colour, 0);
        } else {
            if (frame.hasLaneColour) {
                DrawSegment(context, frame.anchor, frame.pointer, 1.0f, laneColour, dashed ? 1 : 0);
            } else {
                DrawSegment(context, frame.anchor, frame.pointer, 2.0f, frame.font.colour, 0);
            }
            DrawDirectionMarks(context, frame.anchor, frame.pointer, frame.direction, frame.font);
            // Kind 16 gets an arrow head towards the pointer in the preview, whatever its
            // direction value.
            if (kind_ == 16) {
                DrawArrowHead(frame.anchor.x, frame.anchor.y, frame.pointer.x, frame.pointer.y, context,
                              &frame.font.colour);
            }
        }
    }
    if (frame.state == kSelected || frame.state == kRulerMoving || frame.state == kRulerEndMoving) {
        DrawHandles(context, frame.font.colour);
    }
}

}  // namespace Ruledraw
