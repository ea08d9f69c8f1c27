/*
 * Holds the state shared by drawable shapes: points, interaction state, window, texts, colours and
 * links to child shapes. Mouse handlers take a shape from armed through first point and drawing to
 * complete, while move methods test a candidate position and store it only if it is accepted.
 * Drawing works on copies made under the lock, so draw calls run after it is released. Locked
 * methods call other locked methods on the same object, so the lock has to be re-entrant.
 * SetWindow must come before RescaleToWindow, which scales by the ratio of the previous window to
 * the current one.
 */
#include "rules/engine/CShapeBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

constexpr size_t kLabelPointRoom = 32;

// The cast drops the fraction, so adding a half first gives the nearest integer for non-negative
// input: 2.4 becomes 2 and 2.5 becomes 3.
int32_t Round(float value) {
    return static_cast<int32_t>(value + 0.5f);
}

}  // namespace

CShapeBase::CShapeBase(int32_t kind, int32_t pointLimit, int32_t ownerValue)
    : pointLimit_(pointLimit), kind_(kind), ownerValue_(ownerValue) {
    font_.colour = DrawColour{1.0f, 255.0f, 255.0f, 0.0f};
    // At most one byte less than the array is copied, so the terminator of a long name depends on
    // the last byte already being zero.
    std::strncpy(font_.fontName, kShapeFontName, sizeof(font_.fontName) - 1);
}

CShapeBase::~CShapeBase() {
    CEngineMutexLock hold(&lock_, true);
    points_.clear();
    // Only the pointers are dropped; the child shapes are not deleted here.
    children_.clear();
}

int32_t CShapeBase::GetState() {
    CEngineMutexLock hold(&lock_, true);
    return state_;
}

// Any value is accepted from any state; the order of states is kept by the mouse handlers, not
// here.
void CShapeBase::SetState(int32_t state) {
    CEngineMutexLock hold(&lock_, true);
    state_ = state;
}

// Replaces the whole outline. A null pointer leaves the old points in place, while a zero or
// negative count with a valid pointer empties them. pointLimit_ is not consulted.
void CShapeBase::SetPoints(const Point* points, int32_t count) {
    if (points == nullptr) {
        return;
    }
    CEngineMutexLock hold(&lock_, true);
    points_.assign(points, points + std::max(count, 0));
}

// count is read as the capacity of out and rewritten with the number of points copied. A capacity
// of zero or less means no cap, so out must then have room for the whole outline.
bool CShapeBase::GetPoints(Point* out, int32_t* count) {
    if (out == nullptr || count == nullptr) {
        return false;
    }
    CEngineMutexLock hold(&lock_, true);
    if (kind_ != 14 && kind_ != 2) {
        // Repeated neighbours are removed from the stored outline itself, not just from the copy,
        // so point indexes can shift after this call. Only adjacent repeats go: A, A, B, A becomes
        // A, B, A. Kinds 14 and 2 keep their repeats.
        points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
    }
    size_t copied = points_.size();
    if (*count > 0) {
        copied = std::min(copied, static_cast<size_t>(*count));
    }
    std::copy(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(copied), out);
    *count = static_cast<int32_t>(copied);
    // The points have already been copied, so false here means too small rather than no data. The
    // first two points are measured as opposite corners: (10,10) and (50,40) span 40 by 30, which
    // passes a minimum of 30 by 30 but fails one of 30 by 31.
    if (kind_ == 14 && points_.size() == 4) {
        return std::abs(points_[0].x - points_[1].x) >= minWidth_ &&
               std::abs(points_[0].y - points_[1].y) >= minHeight_;
    }
    return true;
}

bool CShapeBase::GetRulerRecord(int32_t kind, RulerRecord* records, int32_t index) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.empty()) {
        return false;
    }
    // Without a place to write, the call only tells whether the shape has any points.
    if (records == nullptr || index < 0) {
        return true;
    }
    RulerRecord& record = records[index];
    const size_t half = points_.size() / 2;
    if (kind == 18) {
        for (size_t i = 0; i < half; ++i) {
            record = RulerRecord{points_[i].x, points_[i].y, points_[i + 1].x, points_[i + 1].y, 0.0, {}};
            std::strncpy(record.typeName, "Horizontal", sizeof(record.typeName));
        }
    } else if (kind == 17) {
        for (size_t i = 0; i < half; i += 2) {
            record = RulerRecord{points_[i].x, points_[i].y, points_[i].x, points_[i + 1].y, 0.0, {}};
            std::strncpy(record.typeName, "Vertical", sizeof(record.typeName));
        }
    }
    return true;
}

// Unlinks the children along with the points but leaves the interaction state as it was.
void CShapeBase::ClearPoints() {
    CEngineMutexLock hold(&lock_, true);
    points_.clear();
    children_.clear();
}

// Tests a square rather than a circle, limits included: (10,10) is near (14,6) but not near
// (15,10).
bool CShapeBase::IsNearPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::abs(x1 - x2) <= 4 && std::abs(y1 - y2) <= 4;
}

// Fractions are cut off before the test, and the outline is closed on a copy, so the stored points
// never gain a repeated first point.
bool CShapeBase::ContainsPoint(float x, float y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 2) {
        return false;
    }
    return PointInPolygon(static_cast<int32_t>(x), static_cast<int32_t>(y), Closed(points_));
}

bool CShapeBase::IsInWindow(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // width and height are compared as the right and bottom coordinates, both included: with x 10
    // and width 100, x values from 10 to 100 pass.
    return window_.x <= x && x <= window_.width && window_.y <= y && y <= window_.height;
}

void CShapeBase::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kArmed) {
        // A click outside the limit shape changes nothing, so the shape stays armed and the next
        // click can still place the first point.
        if (limitShape_ != nullptr &&
            !limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
            return;
        }
        points_.push_back(Point{x, y});
        anchor_ = Point{x, y};
        state_ = kFirstPoint;
        return;
    }
    if (state_ == kSelected) {
        // DragWhole measures its offset from this position, so it has to be set before a drag
        // begins.
        dragAnchor_ = Point{x, y};
    }
}

// Completes the shape from whatever state it is in, even if no point was placed.
void CShapeBase::OnRButtonUp(int32_t, int32_t, int32_t) {
    SetState(kComplete);
}

void CShapeBase::OnMouseMove(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // While the shape is only armed there is no first point to draw from, so movement is ignored.
    // Afterwards only the pointer position follows the mouse; the stored points do not change.
    if (state_ == kFirstPoint || state_ == kDrawing) {
        pointer_ = Point{x, y};
        state_ = kDrawing;
    }
}

void CShapeBase::DrawHandles(CDrawContext* context, DrawColour colour) {
    std::vector<Point> points;
    bool verticalRuler = false;
    {
        CEngineMutexLock hold(&lock_, true);
        if (!visible_) {
            return;
        }
        points = points_;
        verticalRuler = verticalRuler_;
    }
    if (context == nullptr) {
        return;
    }
    // Points of a vertical ruler are taken in pairs, and an odd index is at least 1, so reading
    // the previous point stays in range. The pair (20,10), (24,90) gets handles centred on (20,10)
    // and (20,90). Each handle reaches 3 units to every side of its centre.
    for (size_t i = 0; i < points.size(); ++i) {
        // The handle of a vertical ruler's lower end sits on the vertical line.
        const int32_t x = verticalRuler && i % 2 == 1 ? points[i - 1].x : points[i].x;
        const FloatPoint corner1{static_cast<float>(x - 3), static_cast<float>(points[i].y - 3)};
        const FloatPoint corner2{static_cast<float>(x + 3), static_cast<float>(points[i].y + 3)};
        context->DrawRect(&corner1, &corner2, 2.0f, &colour, 0);
    }
}

// Moves the outline completely or not at all: the new position is built in a separate vector and
// stored only after the limit, window and guard line checks pass. An empty shape reports false.
// Fractions are cut off, so moving x 10 by 2.7 gives 12.
bool CShapeBase::MoveBy(float dx, float dy) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.empty()) {
        return false;
    }
    std::vector<Point> moved;
    moved.reserve(points_.size());
    for (const Point& point : points_) {
        moved.push_back(Point{static_cast<int32_t>(point.x + dx), static_cast<int32_t>(point.y + dy)});
    }
    if (limitShape_ != nullptr) {
        for (const Point& point : points_) {
            // ContainsPoint cuts off fractions just as the conversion above does, so the position
            // tested is the one that would be stored.
            if (!limitShape_->ContainsPoint(point.x + dx, point.y + dy)) {
                return false;
            }
        }
        // Having all vertices inside is not enough, because an edge between two inside vertices
        // can still leave a concave limit. The moved outline is closed so that its last edge is
        // tested too.
        if (limitShape_->CrossesPolyline(Closed(moved))) {
            return false;
        }
    }
    for (const Point& point : moved) {
        if (!IsInWindow(point.x, point.y)) {
            return false;
        }
    }
    // A two-point shape with a guard line must keep to its side: both ends of kind 8 have to be
    // left of the line, and neither end of kind 9 may be. Other kinds with two points cannot be
    // moved while the guard line is set.
    if (hasGuardLine_ && moved.size() == 2) {
        if (kind_ != 8 && kind_ != 9) {
            return false;
        }
        const bool wantLeft = kind_ == 8;
        for (const Point& point : moved) {
            if (IsLeftOfUpwardLine(guardX1_, guardY1_, guardX2_, guardY2_, point.x, point.y) != wantLeft) {
                return false;
            }
        }
    }
    points_ = moved;
    // Children follow only after the parent's move has been accepted, so a refused move leaves
    // them where they were.
    MoveChildren(dx, dy);
    return true;
}

// Each child applies its own checks and its result is ignored, so a child that refuses stays
// behind while the parent and the other children move.
void CShapeBase::MoveChildren(float dx, float dy) {
    CEngineMutexLock hold(&lock_, true);
    for (CShapeBase* child : children_) {
        child->MoveBy(dx, dy);
    }
}

// Compares each stored segment with each segment of other. Neither line is closed here, so a
// caller that wants the closing edge of its outline tested passes it through Closed first. Fewer
// than two points on either side gives false.
bool CShapeBase::CrossesPolyline(const std::vector<Point>& other) {
    CEngineMutexLock hold(&lock_, true);
    for (size_t j = 0; j + 1 < other.size(); ++j) {
        for (size_t i = 0; i + 1 < points_.size(); ++i) {
            if (SegmentsIntersect(points_[i].x, points_[i].y, points_[i + 1].x, points_[i + 1].y, other[j].x,
                                  other[j].y, other[j + 1].x, other[j + 1].y)) {
                return true;
            }
        }
    }
    return false;
}

bool CShapeBase::IsDrawing() {
    const int32_t state = GetState();
    return state == kArmed || state == kFirstPoint || state == kDrawing;
}

void CShapeBase::FinishDrawing() {
    SetState(kComplete);
}

void CShapeBase::SetEditable(bool editable) {
    CEngineMutexLock hold(&lock_, true);
    editable_ = editable;
}

void CShapeBase::SetVisible(bool visible) {
    CEngineMutexLock hold(&lock_, true);
    visible_ = visible;
}

// Red is in the lowest byte: 0x204080 gives red 128, green 64 and blue 32. Alpha keeps its earlier
// value. The font takes the same colour, but only kinds 8 and 9 are flagged as having a lane
// colour.
void CShapeBase::SetLineColour(int32_t style, uint32_t rgb) {
    CEngineMutexLock hold(&lock_, true);
    laneColour_.red = static_cast<float>(rgb & 0xFF);
    laneColour_.green = static_cast<float>((rgb >> 8) & 0xFF);
    laneColour_.blue = static_cast<float>((rgb >> 16) & 0xFF);
    lineStyle_ = style;
    font_.colour = laneColour_;
    if (kind_ == 8 || kind_ == 9) {
        hasLaneColour_ = true;
    }
}

// Anything other than exactly two points is ignored and the earlier markers stay.
void CShapeBase::SetDirectionPoints(const Point* points, int32_t count) {
    if (points == nullptr || count != 2) {
        return;
    }
    CEngineMutexLock hold(&lock_, true);
    directionMarkers_[0] = points[0];
    directionMarkers_[1] = points[1];
}

bool CShapeBase::GetDirectionPoints(Point* out, int32_t* count) {
    if (count != nullptr) {
        *count = 2;
    }
    CEngineMutexLock hold(&lock_, true);
    if (directionMarkers_[0].x == 0 || directionMarkers_[1].y == 0) {
        return false;
    }
    if (out == nullptr) {
        return true;
    }
    // Kind 4 returns the markers in stored order whatever its direction; kind 3 returns them
    // reversed when its direction is 1.
    if (kind_ == 4 || (kind_ == 3 && direction_ == 0)) {
        out[0] = directionMarkers_[0];
        out[1] = directionMarkers_[1];
    } else if (kind_ == 3 && direction_ == 1) {
        out[0] = directionMarkers_[1];
        out[1] = directionMarkers_[0];
    }
    return true;
}

// Only one earlier window is remembered, so a second call before RescaleToWindow loses the size
// that the points were last fitted to.
void CShapeBase::SetWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    CEngineMutexLock hold(&lock_, true);
    previousWindow_ = window_;
    window_ = ShapeWindow{x, y, width, height};
}

// Scales the stored points by the change in window size, without using the window origin. The
// previous window is not updated, so calling this twice after one SetWindow scales twice: going
// from width 100 to 200, x 10 becomes 20 and then 40. Children are not rescaled.
void CShapeBase::RescaleToWindow() {
    CEngineMutexLock hold(&lock_, true);
    const ShapeWindow& from = previousWindow_;
    const ShapeWindow& to = window_;
    // Sizes of zero or less are skipped, which also keeps the divisions below from dividing by
    // zero.
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) {
        return;
    }
    if (from.width == to.width && from.height == to.height) {
        return;
    }
    const float fx = static_cast<float>(to.width) / static_cast<float>(from.width);
    const float fy = static_cast<float>(to.height) / static_cast<float>(from.height);
    for (Point& point : points_) {
        point = Point{Round(point.x * fx), Round(point.y * fy)};
    }
    // A marker with y equal to 0 counts as unset, and the two are scaled together or not at all.
    if (directionMarkers_[0].y != 0 && directionMarkers_[1].y != 0) {
        for (Point& marker : directionMarkers_) {
            marker = Point{Round(marker.x * fx), Round(marker.y * fy)};
        }
    }
    // This single length follows the horizontal factor only.
    minSide_ = Round(minSide_ * fx);
}

// Stores the bare pointer without taking ownership. The child must be unlinked before it is
// destroyed, since moving the parent calls into it.
void CShapeBase::AddChild(CShapeBase* child) {
    CEngineMutexLock hold(&lock_, true);
    children_.push_back(child);
}

// index counts only children of the given kind, not positions in the list: with kinds 3, 5, 3,
// asking for kind 3 and index 1 removes the last one. The child itself is not deleted.
bool CShapeBase::RemoveChild(int32_t kind, int32_t index) {
    CEngineMutexLock hold(&lock_, true);
    int32_t seen = 0;
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if ((*it)->Kind() != kind) {
            continue;
        }
        if (seen == index) {
            children_.erase(it);
            return true;
        }
        ++seen;
    }
    return false;
}

// Finds the child by address and removes its first entry only, so a child added twice remains
// linked once.
bool CShapeBase::UnlinkChild(const CShapeBase* child) {
    CEngineMutexLock hold(&lock_, true);
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) {
        return false;
    }
    children_.erase(found);
    return true;
}

// Copies the outline exactly as stored, whereas GetPoints may first remove repeated neighbours.
void CShapeBase::CopyPointsTo(std::vector<Point>& out) {
    CEngineMutexLock hold(&lock_, true);
    out = points_;
}

bool CShapeBase::CrossesSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    CEngineMutexLock hold(&lock_, true);
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        if (SegmentsCross(points_[i].x, points_[i].y, points_[i + 1].x, points_[i + 1].y, x1, y1, x2, y2)) {
            return true;
        }
    }
    return false;
}

bool CShapeBase::GetRulerSegment(Point out[2], int32_t* count) {
    CEngineMutexLock hold(&lock_, true);
    // The total number of stored points is reported even when out is null or no segment is
    // written, so it can be larger than the two entries of out.
    if (count != nullptr) {
        *count = static_cast<int32_t>(points_.size());
    }
    if (points_.empty()) {
        return false;
    }
    if (out == nullptr || points_.size() < 2) {
        return true;
    }
    // The horizontal flag wins if both are set. A horizontal ruler returns its points as stored,
    // while a vertical one takes the first point's x for both ends: (20,10), (24,90) becomes
    // (20,10), (20,90).
    if (horizontalRuler_) {
        out[0] = points_[0];
        out[1] = points_[1];
    } else if (verticalRuler_) {
        out[0] = points_[0];
        out[1] = Point{points_[0].x, points_[1].y};
    }
    return true;
}

void CShapeBase::DrawLabel(CDrawContext* context, const std::vector<Point>& points, int32_t count,
                           DrawColour colour, int32_t size) {
    std::string text;
    ShapeWindow window;
    {
        CEngineMutexLock hold(&lock_, true);
        if (!showLabel_) {
            return;
        }
        // The name is the fallback, so setting an empty label makes the name show again.
        text = label_.empty() ? name_ : label_;
        window = window_;
    }
    if (context == nullptr) {
        return;
    }
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number. The smallest of the three wins: a count of 40 with 50 points gives 32.
    const size_t n = std::min({static_cast<size_t>(std::max(count, 0)), points.size(), kLabelPointRoom});
    std::vector<FloatPoint> floats;
    floats.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        floats.push_back(FloatPoint{static_cast<float>(points[i].x), static_cast<float>(points[i].y)});
    }
    context->DrawShapeLabel(text.c_str(), floats.data(), static_cast<int>(n), colour.alpha, colour.red,
                            colour.green, colour.blue, size, window.x, window.y, window.width, window.height,
                            1);
}

void CShapeBase::SetName(const std::string& name) {
    CEngineMutexLock hold(&lock_, true);
    name_ = name;
}

std::string CShapeBase::Name() {
    CEngineMutexLock hold(&lock_, true);
    return name_;
}

void CShapeBase::SetLabel(const std::string& label) {
    CEngineMutexLock hold(&lock_, true);
    label_ = label;
}

std::string CShapeBase::Label() {
    CEngineMutexLock hold(&lock_, true);
    return label_;
}

bool CShapeBase::IsEditable() {
    CEngineMutexLock hold(&lock_, true);
    return editable_;
}

void CShapeBase::SetHighlighted(bool on) {
    CEngineMutexLock hold(&lock_, true);
    highlighted_ = on;
}

void CShapeBase::SetShowLabel(bool on) {
    CEngineMutexLock hold(&lock_, true);
    showLabel_ = on;
}

void CShapeBase::SetDirection(int32_t direction) {
    CEngineMutexLock hold(&lock_, true);
    direction_ = direction;
}

int32_t CShapeBase::Direction() {
    CEngineMutexLock hold(&lock_, true);
    return direction_;
}

void CShapeBase::SetLengthText(const std::string& text) {
    CEngineMutexLock hold(&lock_, true);
    lengthText_ = text;
}

void CShapeBase::SetSizeText(const std::string& text) {
    CEngineMutexLock hold(&lock_, true);
    sizeText_ = text;
}

// These minimums decide the result of GetPoints for a four-point shape of kind 14.
void CShapeBase::SetMinSize(int32_t width, int32_t height) {
    CEngineMutexLock hold(&lock_, true);
    minWidth_ = width;
    minHeight_ = height;
}

int32_t CShapeBase::HitHandle() {
    CEngineMutexLock hold(&lock_, true);
    return hitHandle_;
}

int32_t CShapeBase::RulerSegmentHit() {
    CEngineMutexLock hold(&lock_, true);
    return rulerSegmentHit_;
}

bool CShapeBase::IsHighlighted() {
    CEngineMutexLock hold(&lock_, true);
    return highlighted_;
}

int32_t CShapeBase::LineStyle() {
    CEngineMutexLock hold(&lock_, true);
    return lineStyle_;
}

int32_t CShapeBase::PointCount() {
    CEngineMutexLock hold(&lock_, true);
    return static_cast<int32_t>(points_.size());
}

// Only ever sets a flag; marking one direction does not clear the other.
void CShapeBase::MarkRuler(bool horizontal) {
    CEngineMutexLock hold(&lock_, true);
    if (horizontal) {
        horizontalRuler_ = true;
    } else {
        verticalRuler_ = true;
    }
}

bool CShapeBase::IsHorizontalRuler() {
    CEngineMutexLock hold(&lock_, true);
    return horizontalRuler_;
}

bool CShapeBase::IsVerticalRuler() {
    CEngineMutexLock hold(&lock_, true);
    return verticalRuler_;
}

int32_t CShapeBase::MinSide() {
    CEngineMutexLock hold(&lock_, true);
    return minSide_;
}

void CShapeBase::SetConstrained(bool on) {
    CEngineMutexLock hold(&lock_, true);
    constrained_ = on;
}

// An unknown key gives an empty string, which DrawHint takes as nothing to draw. Using find avoids
// adding an empty entry, which would make AddHint believe the text was already there.
std::string CShapeBase::HintText(const std::string& key) {
    CEngineMutexLock hold(&lock_, true);
    const auto found = hintTexts_.find(key);
    return found == hintTexts_.end() ? std::string() : found->second;
}

// Copies all that drawing needs under one lock, so the values belong to the same moment. The list
// is positional and must stay in the order of Frame's members.
CShapeBase::Frame CShapeBase::TakeFrame() {
    CEngineMutexLock hold(&lock_, true);
    Frame frame{points_,
                state_,
                anchor_,
                pointer_,
                false,
                highlighted_,
                direction_,
                name_,
                label_,
                lengthText_,
                sizeText_,
                window_,
                font_,
                laneColour_,
                lineStyle_,
                hasLaneColour_,
                horizontalRuler_,
                verticalRuler_,
                crossMessage_,
                visible_,
                textSource_ != nullptr,
                font_.colour,
                editable_,
                constrained_};
    // The drawing flag is filled in here, replacing the false given in the list above.
    frame.drawing = state_ == kArmed || state_ == kFirstPoint || state_ == kDrawing;
    // Only the frame's font is recoloured; the stored font colour is kept and also travels in its
    // own slot of the frame.
    frame.font.colour = frame.drawing || highlighted_ ? highlightColour_ : normalColour_;
    return frame;
}

// Takes the midpoint between the window's x and width, and likewise for y and height. The division
// is done on integers, so 10 and 101 give 55, not 55.5.
FloatPoint CShapeBase::HintAnchor(const ShapeWindow& window) {
    return FloatPoint{static_cast<float>((window.x + window.width) / 2),
                      static_cast<float>((window.y + window.height) / 2)};
}

void CShapeBase::DrawHint(CDrawContext* context, const char* key, FloatPoint at, const FontRecord& font) {
    const std::string text = HintText(key);
    if (context == nullptr || text.empty()) {
        return;
    }
    context->DrawText(&at, &font, text.c_str(), 0, 1);
}

// Uses context without a null check, so the caller must pass a valid one.
void CShapeBase::DrawSegment(CDrawContext* context, Point a, Point b, float width, const DrawColour& colour,
                             int style) {
    const FloatPoint from{static_cast<float>(a.x), static_cast<float>(a.y)};
    const FloatPoint to{static_cast<float>(b.x), static_cast<float>(b.y)};
    context->DrawLine(&from, &to, width, &colour, style);
}

// Translates each key once and keeps the first text. Without a text source nothing is stored, so a
// later call with the same key can still fill it in.
void CShapeBase::AddHint(const std::string& key, const char* sourceText) {
    CEngineMutexLock hold(&lock_, true);
    if (hintTexts_.count(key) != 0 || textSource_ == nullptr) {
        return;
    }
    hintTexts_[key] = textSource_->TranslateText(sourceText);
}

// The anchor advances only when the move succeeds. After a refusal the next offset still starts
// from the last accepted position: with the anchor at 100, a refused move to 110 followed by one
// to 105 asks for +5, not -5.
void CShapeBase::DragWhole(int32_t x, int32_t y) {
    if (MoveBy(static_cast<float>(x - dragAnchor_.x), static_cast<float>(y - dragAnchor_.y))) {
        dragAnchor_ = Point{x, y};
    }
}

// Vertices are tried before segments, so a click near a corner picks the corner. Both cases return
// 1, but only a vertex hit updates hitHandle_; a segment hit leaves its old value. No lock is
// taken here, so the caller should already hold it.
int32_t CShapeBase::HitVerticesOrSegments(int32_t x, int32_t y) {
    if (points_.size() < 2) {
        return -1;
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        if (IsNearPoint(points_[i].x, points_[i].y, x, y)) {
            hitHandle_ = static_cast<int32_t>(i);
            return 1;
        }
    }
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        if (IsNearSegment(points_[i].x, points_[i].y, points_[i + 1].x, points_[i + 1].y, x, y)) {
            return 1;
        }
    }
    return -1;
}

// Moves by whole units and checks only the limit shape: unlike MoveBy, it tests neither window nor
// guard line and leaves the children in place. The outline is tested without its closing edge.
// Without a limit the move is accepted. Takes no lock itself.
bool CShapeBase::MoveInsideLimit(int32_t dx, int32_t dy) {
    std::vector<Point> moved = points_;
    for (Point& point : moved) {
        point = Point{point.x + dx, point.y + dy};
        if (limitShape_ != nullptr &&
            !limitShape_->ContainsPoint(static_cast<float>(point.x), static_cast<float>(point.y))) {
            return false;
        }
    }
    if (limitShape_ != nullptr && limitShape_->CrossesPolyline(moved)) {
        return false;
    }
    points_ = moved;
    return true;
}

// Works on its own copy and repeats the first point at the end, so A, B, C becomes A, B, C, A and
// the last edge is included in segment tests. An empty list has no first point to read and is
// returned unchanged.
std::vector<Point> CShapeBase::Closed(std::vector<Point> points) {
    if (!points.empty()) {
        points.push_back(points.front());
    }
    return points;
}

}  // namespace Ruledraw
