/*
 * Splits one quadrilateral into a row of named parking spaces by lines laid across it, within an
 * outer area. Init loads the outer area, then AddSubShape adds the polygon and the lines in row
 * order. Dragging them calls the check hooks here, which refit the lines to the polygon's two side
 * edges through FitLine. GetConfigData and Draw turn corners and lines into dividers and pair
 * space i with record i, so the order of parkLines_ and spaceRecords_ must agree. lock_ guards
 * these lists against the draw thread, and arrangement_ tells whether a line has fixed the
 * direction of the row.
 */
#include "rules/shapes/CParkingDetectionShape.h"

#include <algorithm>

#include "framework/JsonText.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr const char* kPolygonName = "ParkPolygon";
constexpr const char* kLineName = "ParkLine";
constexpr const char* kDataKey = "ParkingDetection";
// Answers of the check hooks: 1 refuses the drag, 2 lets the dragged shape carry out its own step,
// and 3 says that the hook has already set the points.
constexpr int kRefuse = 1;
constexpr int kProceed = 2;
constexpr int kPlaced = 3;
constexpr float kOuterInset = 2;
const Color kOuterColor{255, 255, 0, 255};
const Color kLabelColor{255, 255, 0, 1.0f};

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("ParkingDetection", &CreateShapeOf<CParkingDetectionShape>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

float Whole(float value) {
    // Cuts toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<float>(static_cast<int>(value));
}

bool SameTruncated(const wpPoint& a, const wpPoint& b) {
    return static_cast<int>(a.x) == static_cast<int>(b.x) && static_cast<int>(a.y) == static_cast<int>(b.y);
}

// The crossing of the line with edge e0-e1, touching included.
bool CrossEdge(const PointList& line, const wpPoint& e0, const wpPoint& e1, wpPoint& crossing) {
    if (!SegmentsCross(line[0], line[1], e0, e1, true)) {
        return false;
    }
    crossing = LineIntersection(line[0], line[1], e0, e1);
    return true;
}

// True when a-b strictly crosses an edge of the closed outline.
bool CrossesOutline(const wpPoint& a, const wpPoint& b, const PointList& outline) {
    for (size_t i = 0; i < outline.size(); ++i) {
        // The modulo closes the outline from the last point back to the first. Merely touching an
        // edge does not count, so a line may end on a shared side.
        if (SegmentsCross(a, b, outline[i], outline[(i + 1) % outline.size()], false)) {
            return true;
        }
    }
    return false;
}

// The space label's place: the crossing of the quadrilateral's diagonals.
wpPoint DiagonalCrossing(const wpPoint& p0, const wpPoint& p1, const wpPoint& p2, const wpPoint& p3) {
    return LineIntersection(p0, p2, p1, p3);
}

// The end of an edge that keeps its fraction from the fixed corner when the other corner moves.
wpPoint KeepFraction(const wpPoint& end, const wpPoint& fixed, const wpPoint& old, const wpPoint& moved) {
    // The fraction is measured along x, and along y only when the edge is vertical, which avoids a
    // division by zero. With fixed (0, 0), old (100, 0) and end (25, 0), t is 0.25; moving the
    // corner to (200, 40) puts the end at (50, 10).
    float t = 0;
    if (old.x != fixed.x) {
        t = (end.x - fixed.x) / (old.x - fixed.x);
    } else if (old.y != fixed.y) {
        t = (end.y - fixed.y) / (old.y - fixed.y);
    } else {
        return end;  // a corner on its neighbour: no edge to measure along
    }
    return wpPoint{fixed.x + t * (moved.x - fixed.x), fixed.y + t * (moved.y - fixed.y)};
}

}  // namespace

CParkingDetectionShape::~CParkingDetectionShape() = default;

// --- the outer area ---

bool CParkingDetectionShape::Init(const char* markedName, const char* data, const char* /*param*/) {
    markedName_ = markedName != nullptr ? markedName : "";
    wpRect rect = NodeScreenRect();
    // The outer area cannot be drawn by hand here, so missing data is a failure.
    if (data == nullptr || *data == '\0') {
        return false;
    }
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject() ||
        (root.isMember(kDataKey) && !root[kDataKey].isArray())) {
        return false;
    }
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    // Stored before the list is checked: a wrong point list still leaves the new window rectangle
    // in place.
    drawState_.videoRect = rect;
    const Json::Value& list = root[kDataKey];
    PointList outer;
    if (!list.isArray() || list.size() != 4 ||
        !ReadGridPointList(list, static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect)), outer)) {
        Refresh();
        return false;
    }
    bool complete = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Points are appended, so a second successful Init makes eight, complete stays false, and
        // Draw then switches the outer area off.
        points_.insert(points_.end(), outer.begin(), outer.end());
        complete = points_.size() == 4;
    }
    Refresh();
    // Set once the points are published: a draw that sees the flag finds the four points.
    if (complete) {
        outerSet_ = true;
    }
    return true;
}

bool CParkingDetectionShape::OuterInset(wpRect& inset) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // On false the argument is untouched, which lets PolygonMoveCheck keep its own fallback
    // bounds.
    if (!outerSet_ || points_.size() != 4) {
        return false;
    }
    // Point 1 serves as the left top and point 3 as the right bottom. Points (10.5, 20) and (110,
    // 80) give 12, 22, 108, 78 after the inset of 2 and the cut to whole pixels.
    inset = wpRect{Whole(points_[1].x + kOuterInset), Whole(points_[1].y + kOuterInset),
                   Whole(points_[3].x - kOuterInset), Whole(points_[3].y - kOuterInset)};
    return true;
}

// --- sub-shapes ---

CRulepen* CParkingDetectionShape::AddSubShape(const char* markedName, const char* data, const char* param,
                                              int id) {
    if (markedName == nullptr) {
        return nullptr;
    }
    const std::string name = markedName;
    const std::string paramText = param != nullptr ? param : "";
    if (name == kPolygonName) {
        // Noted before ForgetPolygon clears the pointer, since the ID is needed below to find the
        // old record.
        const int replacedId = parkPolygon_ != nullptr ? parkPolygon_->ShapeID() : 0;
        const bool replacing = parkPolygon_ != nullptr;
        ForgetPolygon();
        auto* polygon = static_cast<CPolygonShape*>(
            ShapeTypeRegistry::Instance().Create("Polygon", nodeIndex_, playerID_, &hostContext_));
        if (polygon == nullptr) {
            return nullptr;
        }
        polygon->SetEventName(eventName_);
        // Loaded before its hooks are set, so loading does not run the drag checks; for a line the
        // order is the reverse.
        polygon->Init(markedName, data, "Convex");
        polygon->ApplyStyleText(param);
        polygon->SetShapeID(id);
        Hooks& hooks = polygon->ShapeHooks();
        hooks.MoveVetoHook = MoveHook(this, &CParkingDetectionShape::PolygonMoveCheck);
        hooks.ResizeVetoHook = ResizeHook(this, &CParkingDetectionShape::PolygonCornerCheck);
        hooks.EventTakenHook = TakenHook(static_cast<CRulepen*>(this), &CRulepen::OnEventTaken);
        std::lock_guard<std::recursive_mutex> guard(lock_);
        parkPolygon_ = polygon;
        // A new polygon takes the old one's record in place: the spaces after it keep the names
        // and ids of the lines that cut them.
        auto replaced = std::find_if(spaceRecords_.begin(), spaceRecords_.end(),
                                     [&](const SpaceRecord& record) { return replacing && record.id == replacedId; });
        if (replaced != spaceRecords_.end()) {
            *replaced = SpaceRecord{paramText, id};
        } else {
            // A first polygon's record goes to the end, so the polygon has to be added before the
            // lines for record 0 to be its own.
            spaceRecords_.push_back(SpaceRecord{paramText, id});
        }
        return polygon;
    }
    if (name != kLineName) {
        return nullptr;
    }
    auto* line = static_cast<CLineShape*>(
        ShapeTypeRegistry::Instance().Create("LineShape", nodeIndex_, playerID_, &hostContext_));
    if (line == nullptr) {
        return nullptr;
    }
    // The hooks come first: the line fits itself to the polygon while it loads its data.
    Hooks& hooks = line->ShapeHooks();
    hooks.MoveVetoHook = MoveHook(this, &CParkingDetectionShape::LineMoveCheck);
    hooks.ResizeVetoHook = ResizeHook(this, &CParkingDetectionShape::LineEndCheck);
    hooks.EventTakenHook = TakenHook(static_cast<CRulepen*>(this), &CRulepen::OnEventTaken);
    line->SetEventName(eventName_);
    line->Init(markedName, data, param);
    line->ApplyStyleText(param);
    line->SetShapeID(id);
    // Line and record are added under one lock, so Draw sees both or neither. A line's place in
    // the list is its place in the row, counted from edge P0-P1 toward P3-P2; the neighbour checks
    // rely on it.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    parkLines_.push_back(line);
    spaceRecords_.push_back(SpaceRecord{paramText, id});
    return line;
}

CRulepen* CParkingDetectionShape::FindSubShape(int shapeID) {
    for (CLineShape* line : parkLines_) {
        if (line->ShapeID() == shapeID) {
            return line;
        }
    }
    if (parkPolygon_ != nullptr && parkPolygon_->ShapeID() == shapeID) {
        return parkPolygon_;
    }
    return nullptr;
}

void CParkingDetectionShape::RemoveRecord(int id) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = std::find_if(spaceRecords_.begin(), spaceRecords_.end(),
                              [id](const SpaceRecord& record) { return record.id == id; });
    if (found != spaceRecords_.end()) {
        spaceRecords_.erase(found);
    }
}

void CParkingDetectionShape::RemoveLine(CLineShape* line) {
    {
        // Out of the list before it goes: the draw thread reads the list under the lock.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        parkLines_.erase(std::remove(parkLines_.begin(), parkLines_.end(), line), parkLines_.end());
        if (parkLines_.empty()) {
            // With no line left the direction of the row is open again, and the next fit may turn
            // the corners.
            arrangement_ = 0;
        }
    }
    if (activeChild_ == line) {
        activeChild_ = nullptr;
    }
    // Detached last and outside lock_, when neither the list nor activeChild_ refers to it any
    // longer.
    line->Detach();
}

void CParkingDetectionShape::ForgetPolygon() {
    CPolygonShape* polygon = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        polygon = parkPolygon_;
        // Cleared under the lock before the detach, so a draw that starts now finds no polygon
        // instead of one being taken down.
        parkPolygon_ = nullptr;
    }
    if (polygon == nullptr) {
        return;
    }
    if (activeChild_ == polygon) {
        activeChild_ = nullptr;
    }
    polygon->Detach();
}

bool CParkingDetectionShape::DeleteSubShape(int shapeID) {
    for (CLineShape* line : parkLines_) {
        if (line->ShapeID() == shapeID) {
            // RemoveLine changes the list this loop walks over, so the loop must be left at once.
            // The space that the line began disappears with its record, and the space before it
            // grows and keeps its own name and ID.
            RemoveLine(line);
            RemoveRecord(shapeID);
            Refresh();
            return true;
        }
    }
    if (parkPolygon_ == nullptr || parkPolygon_->ShapeID() != shapeID) {
        return true;  // nothing of the row: unchanged
    }
    if (!parkLines_.empty()) {
        // The first space merges into the second: the first line goes, the merged space keeps
        // the polygon's id and takes the second space's name.
        RemoveLine(parkLines_.front());
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // With records A/1, B/2 and C/3, deleting the polygon's ID 1 leaves B/1 and C/3.
        if (spaceRecords_.size() >= 2) {
            spaceRecords_[0].name = spaceRecords_[1].name;
            spaceRecords_.erase(spaceRecords_.begin() + 1);
        }
    } else {
        // Without lines the polygon is the only space, so it goes together with all records.
        ForgetPolygon();
        std::lock_guard<std::recursive_mutex> guard(lock_);
        spaceRecords_.clear();
    }
    Refresh();
    return true;
}

bool CParkingDetectionShape::Show(bool shown) {
    if (parkPolygon_ != nullptr) {
        parkPolygon_->Show(shown);
    }
    for (CLineShape* line : parkLines_) {
        line->Show(shown);
    }
    return true;
}

bool CParkingDetectionShape::Detach() {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Once the records are gone Draw writes no more names, even before the lines and the
        // polygon are taken down.
        spaceRecords_.clear();
    }
    std::vector<CLineShape*> lines;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // The lines are swapped out under the lock and detached after it, so the draw thread
        // cannot meet a line halfway through its removal.
        lines.swap(parkLines_);
    }
    for (CLineShape* line : lines) {
        line->Detach();
    }
    activeChild_ = nullptr;
    ForgetPolygon();
    arrangement_ = 0;
    return CRulepen::Detach();
}

std::vector<CParkingDetectionShape::SpaceRecord> CParkingDetectionShape::SpaceRecords() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Returns a copy, so the caller can read it without the lock.
    return spaceRecords_;
}

// --- pointer routing ---

bool CParkingDetectionShape::AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) {
    activeChild_ = nullptr;
    // Lines come before the polygon because they lie across it. A rank of 4 or less does not take
    // the press, so a press that merely falls inside the polygon starts no drag.
    for (CLineShape* line : parkLines_) {
        int lineBid = 0;
        int lineRank = 0;
        if (line->AcceptLButtonDown(kind, event, &lineBid, &lineRank) && lineRank > 4) {
            activeChild_ = line;
            if (bid != nullptr) {
                *bid = kPartsBid;
            }
            if (rank != nullptr) {
                *rank = lineRank;
            }
            return true;
        }
    }
    if (parkPolygon_ == nullptr) {
        return false;
    }
    int polygonBid = 0;
    int polygonRank = 0;
    const bool taken = parkPolygon_->AcceptLButtonDown(kind, event, &polygonBid, &polygonRank);
    if (taken && polygonRank > 4) {
        activeChild_ = parkPolygon_;
        if (bid != nullptr) {
            *bid = polygonBid;
        }
        if (rank != nullptr) {
            *rank = polygonRank;
        }
        return true;
    }
    // A rank of 3 or less means the press missed the polygon, so the whole row is deselected; 0
    // counts too, when the polygon gave no rank. With 4, inside the polygon, the selection stays.
    if (polygonRank <= 3) {
        parkPolygon_->Select(false);
        for (CLineShape* line : parkLines_) {
            line->Select(false);
        }
    }
    return false;
}

// --- fitting lines ---

CParkingDetectionShape::Fit CParkingDetectionShape::FitLine(const wpPoint& a, const wpPoint& b,
                                                            const PointList& corners, bool mayRotate) {
    // Changes no member: the result carries the corners and the line, so a caller can run its
    // checks and drop the fit without having to undo anything.
    Fit fit;
    fit.corners = corners;
    PointList line;
    if (corners.size() < 4 || !MakeFullWidthLine(line, a, b)) {
        return fit;
    }
    PointList& p = fit.corners;
    wpPoint ignored{};
    // A line crossing P0-P1 and P2-P3 runs the wrong way for the row, so the corners are
    // renumbered. For the square (0, 0), (100, 0), (100, 100), (0, 100) and a vertical line at x =
    // 30, P0 becomes (0, 100) and P1 (0, 0); the line then crosses P1-P2 at (30, 0) and P3-P0 at
    // (30, 100).
    if (mayRotate && CrossEdge(line, p[0], p[1], ignored) && CrossEdge(line, p[2], p[3], ignored)) {
        // New P0 = old P3, P1 = old P0, P2 = old P1, P3 = old P2.
        std::rotate(p.begin(), p.begin() + 3, p.begin() + 4);
        fit.rotated = true;
    }
    wpPoint onRight{};
    wpPoint onLeft{};
    if (CrossEdge(line, p[1], p[2], onRight) && CrossEdge(line, p[3], p[0], onLeft)) {
        fit.fitted = true;
        // End 0 lies on P1-P2 and end 1 on P3-P0. BuildDividers, the neighbour checks and the
        // corner tables depend on this order.
        fit.line = PointList{onRight, onLeft};
    }
    return fit;
}

void CParkingDetectionShape::ApplyFit(const Fit& fit) {
    if (fit.rotated && parkPolygon_ != nullptr) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        parkPolygon_->SetPoints(fit.corners);
    }
    // From now on FitLine is called without leave to turn: renumbering the corners again would put
    // the lines already placed on the wrong edges.
    arrangement_ = kArranged;
}

bool CParkingDetectionShape::FitAndApply(const wpPoint& a, const wpPoint& b, PointList& fitted) {
    if (parkPolygon_ == nullptr) {
        return false;
    }
    // The corners may be turned only while no line has been fitted yet.
    const Fit fit = FitLine(a, b, parkPolygon_->Points(), arrangement_ == 0);
    if (!fit.fitted) {
        return false;
    }
    ApplyFit(fit);
    fitted = fit.line;
    return true;
}

int CParkingDetectionShape::LineIndex(const CRulepen* line) const {
    for (size_t i = 0; i < parkLines_.size(); ++i) {
        if (parkLines_[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Refuses a line that strictly crosses the outline of the area before its previous neighbour or
// after its next one. A missing neighbour is skipped; an index of -1, for a line not in the list,
// is refused.
bool CParkingDetectionShape::NeighbourCheck(int index, const PointList& fit, const PointList& corners) const {
    if (index < 0 || corners.size() < 4 || fit.size() != 2) {
        return false;
    }
    if (index > 0) {
        const PointList& previous = parkLines_[static_cast<size_t>(index - 1)]->Points();
        if (previous.size() == 2 &&
            CrossesOutline(fit[0], fit[1], PointList{corners[0], corners[1], previous[0], previous[1]})) {
            return false;
        }
    }
    if (static_cast<size_t>(index + 1) < parkLines_.size()) {
        const PointList& next = parkLines_[static_cast<size_t>(index + 1)]->Points();
        if (next.size() == 2 &&
            CrossesOutline(fit[0], fit[1], PointList{next[0], next[1], corners[3], corners[2]})) {
            return false;
        }
    }
    return true;
}

// Catches a line that has jumped clean over its neighbour. In the square above with the previous
// line at y = 40, a line at y = 20 only touches the sides of the area before it, so NeighbourCheck
// passes; but it crosses both diagonals between edge P0-P1 and the previous line, and is refused
// here.
bool CParkingDetectionShape::DiagonalCheck(int index, const PointList& fit, const PointList& corners) const {
    if (index < 0 || corners.size() < 4 || fit.size() != 2) {
        return false;
    }
    const auto crossesBoth = [&fit](const wpPoint& a0, const wpPoint& a1, const wpPoint& b0, const wpPoint& b1) {
        return SegmentsCross(fit[0], fit[1], a0, a1, true) && SegmentsCross(fit[0], fit[1], b0, b1, true);
    };
    if (index > 0) {
        const PointList& previous = parkLines_[static_cast<size_t>(index - 1)]->Points();
        if (previous.size() == 2 && crossesBoth(previous[0], corners[0], previous[1], corners[1])) {
            return false;
        }
    }
    if (static_cast<size_t>(index + 1) < parkLines_.size()) {
        const PointList& next = parkLines_[static_cast<size_t>(index + 1)]->Points();
        if (next.size() == 2 && crossesBoth(next[0], corners[3], next[1], corners[2])) {
            return false;
        }
    }
    return true;
}

bool CParkingDetectionShape::CornerCheck(const PointList& fit, const PointList& corners) {
    // An end in the same whole pixel as a corner would shrink a side of the space there to
    // nothing.
    for (const wpPoint& end : fit) {
        for (const wpPoint& corner : corners) {
            if (SameTruncated(end, corner)) {
                return false;
            }
        }
    }
    return true;
}

// --- hooks ---

int CParkingDetectionShape::PolygonMoveCheck(CRulepen*, wpRect* windowRect, PointList& points, wpPoint from,
                                             wpPoint to) {
    wpRect bounds = windowRect != nullptr ? *windowRect : drawState_.videoRect;
    // The outer area, when set, replaces the window as the limit. The polygon gets the same
    // rectangle, so its own step is bounded in the same way as the lines.
    if (OuterInset(bounds) && parkPolygon_ != nullptr) {
        parkPolygon_->SetLimitRect(bounds);
    }
    float dx = Whole(to.x - from.x);
    float dy = Whole(to.y - from.y);
    wpPoint left{};
    wpPoint right{};
    wpPoint top{};
    wpPoint bottom{};
    if (!FindExtremeX(points, left, right) || !FindExtremeY(points, top, bottom)) {
        return kRefuse;
    }
    // Each axis is stopped on its own, so the polygon can slide along a border. With the bound at
    // 12 and the leftmost corner at 15, a dx of -3 would reach the bound and becomes 0, while dy
    // may still apply.
    if (bounds.left >= left.x + dx || bounds.left + RectWidth(bounds) <= right.x + dx) {
        dx = 0;
    }
    if (bounds.top >= top.y + dy || bounds.top + RectHeight(bounds) <= bottom.y + dy) {
        dy = 0;
    }
    if (dx == 0 && dy == 0) {
        return kRefuse;
    }
    // The lines take the same whole-pixel step here; the polygon makes its own after the answer to
    // proceed, and the row stays together.
    for (CLineShape* line : parkLines_) {
        line->MoveBy(nullptr, wpPoint{0, 0}, wpPoint{dx, dy});
        line->Select(true);
    }
    return kProceed;
}

int CParkingDetectionShape::PolygonCornerCheck(CRulepen*, wpRect*, PointList& corners, wpPoint old,
                                               wpPoint& to) {
    wpRect inset{};
    if (OuterInset(inset) && !PointInRect(inset, to)) {
        return kRefuse;
    }
    if (parkLines_.empty()) {
        return kProceed;
    }
    // This first pass only tests, so a refusal in it leaves the lines as they were; they are
    // changed in the loop further down.
    for (CLineShape* line : parkLines_) {
        const PointList& ends = line->Points();
        if (ends.size() != 2) {
            return kRefuse;
        }
        const Fit fit = FitLine(ends[0], ends[1], corners, arrangement_ == 0);
        // A turn of the corners now would leave the polygon's drag writing its corner at the old
        // index of the turned list: refused instead.
        if (!fit.fitted || fit.rotated || PointsEqual(fit.line[0], old) || PointsEqual(fit.line[1], old)) {
            return kRefuse;
        }
    }
    const PointList before = parkPolygon_ != nullptr ? parkPolygon_->Points() : PointList{};
    // The hook gets the corner's old place but not its index, so the index is looked up in the
    // polygon's present corners. With no match it stays -1 and the ends are refitted without being
    // moved first.
    int moved = -1;
    for (size_t k = 0; k < before.size() && k < 4; ++k) {
        if (PointsEqual(before[k], old)) {
            moved = static_cast<int>(k);
            break;
        }
    }
    // Corner k moves the end on its edge, measured from the edge's other corner.
    static constexpr int kEndOf[4] = {1, 0, 0, 1};
    // Corners 1 and 2 bound the edge that carries end 0, corners 3 and 0 the one that carries end
    // 1. In the square with a line at y = 40, pulling corner 1 from (100, 0) to (120, 0) measures
    // from corner 2 at (100, 100): the fraction is 0.6, and end 0 goes from (100, 40) to (112,
    // 40).
    static constexpr int kFixedOf[4] = {3, 2, 1, 0};
    int replaced = 0;
    for (CLineShape* line : parkLines_) {
        PointList ends = line->Points();
        if (arrangement_ == kArranged && moved >= 0) {
            const size_t end = static_cast<size_t>(kEndOf[moved]);
            ends[end] = KeepFraction(ends[end], corners[static_cast<size_t>(kFixedOf[moved])], old, to);
        }
        const Fit fit = FitLine(ends[0], ends[1], corners, false);
        if (fit.fitted) {
            arrangement_ = kArranged;
            std::lock_guard<std::recursive_mutex> guard(lock_);
            line->SetPoints(fit.line);
            ++replaced;
        }
    }
    return replaced > 0 ? kProceed : kRefuse;
}

int CParkingDetectionShape::LineMoveCheck(CRulepen* line, wpRect*, PointList& points, wpPoint from,
                                          wpPoint to) {
    if (parkPolygon_ == nullptr || points.size() != 2) {
        return kRefuse;
    }
    const float dx = Whole(to.x - from.x);
    const float dy = Whole(to.y - from.y);
    // Both ends take the whole-pixel step and are then refitted, so the line slides along the side
    // edges instead of leaving them.
    const wpPoint a{points[0].x + dx, points[0].y + dy};
    const wpPoint b{points[1].x + dx, points[1].y + dy};
    const Fit fit = FitLine(a, b, parkPolygon_->Points(), arrangement_ == 0);
    if (!fit.fitted) {
        return kRefuse;
    }
    // A zero step only fits the line. It skips these checks, which would refuse a line not yet in
    // parkLines_ because its index is -1.
    if (dx != 0 || dy != 0) {
        const int index = LineIndex(line);
        if (!NeighbourCheck(index, fit.line, fit.corners) || !DiagonalCheck(index, fit.line, fit.corners) ||
            !CornerCheck(fit.line, fit.corners)) {
            return kRefuse;
        }
    }
    // Applied only after the checks have passed, so a refused move cannot leave the polygon's
    // corners turned.
    ApplyFit(fit);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    line->SetPoints(fit.line);
    // The points are already set; an answer to proceed would let the line shift them a second
    // time.
    return kPlaced;
}

int CParkingDetectionShape::LineEndCheck(CRulepen* line, wpRect*, PointList& points, wpPoint old, wpPoint& to) {
    if (parkPolygon_ == nullptr || points.size() != 2) {
        return kRefuse;
    }
    // The dragged end is recognised by its old position; if neither end matches, the drag is
    // refused.
    int dragged = -1;
    if (PointsEqual(points[0], old)) {
        dragged = 0;
    } else if (PointsEqual(points[1], old)) {
        dragged = 1;
    }
    if (dragged < 0) {
        return kRefuse;
    }
    const wpPoint other = points[static_cast<size_t>(1 - dragged)];
    const Fit fit = FitLine(to, other, parkPolygon_->Points(), arrangement_ == 0);
    if (!fit.fitted) {
        return kRefuse;
    }
    const int index = LineIndex(line);
    if (!NeighbourCheck(index, fit.line, fit.corners) || !CornerCheck(fit.line, fit.corners)) {
        return kRefuse;
    }
    ApplyFit(fit);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    line->SetPoints(fit.line);
    // The pointer's place is replaced by the fitted end, so the step that follows puts the end on
    // the polygon's edge and not under the pointer.
    to = fit.line[static_cast<size_t>(dragged)];
    return kProceed;
}

// --- the spaces ---

std::vector<CParkingDetectionShape::Divider> CParkingDetectionShape::BuildDividers(
    const PointList& corners, const std::vector<PointList>& lines) {
    std::vector<Divider> dividers;
    if (corners.size() < 4) {
        return dividers;
    }
    // A is on the P3-P0 side and B on the P1-P2 side, which is why a line's ends are swapped
    // below. With n complete lines there are n + 2 dividers and so n + 1 spaces.
    dividers.push_back(Divider{corners[0], corners[1]});
    for (const PointList& line : lines) {
        if (line.size() == 2) {
            dividers.push_back(Divider{line[1], line[0]});
        }
    }
    dividers.push_back(Divider{corners[3], corners[2]});
    return dividers;
}

const char* CParkingDetectionShape::GetConfigData() {
    configText_.clear();
    if (parkPolygon_ == nullptr) {
        return configText_.c_str();
    }
    const int width = static_cast<int>(RectWidth(drawState_.videoRect));
    const int height = static_cast<int>(RectHeight(drawState_.videoRect));
    const auto gridList = [width, height](const PointList& points) {
        Json::Value list(Json::arrayValue);
        for (const wpPoint& point : points) {
            list.append(GridPairJson(point, width, height));
        }
        return list;
    };
    const auto space = [](Json::Value data, const SpaceRecord& record) {
        Json::Value element(Json::objectValue);
        element["data"] = std::move(data);
        element["name"] = record.name;
        element["ID"] = record.id;
        return element;
    };
    // Held from here to the end, so records and lines are read in one consistent state.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Json::Value config;  // "null" when no space can be written
    // Only a single record without a fitted line is written as the whole polygon. Several records
    // without one find no dividers, and the text stays null.
    if (arrangement_ == kArranged || spaceRecords_.size() != 1) {
        std::vector<Divider> dividers;
        if (arrangement_ == kArranged) {
            std::vector<PointList> lines;
            for (CLineShape* line : parkLines_) {
                lines.push_back(line->Points());
            }
            dividers = BuildDividers(parkPolygon_->Points(), lines);
        }
        // A record without a pair of dividers is left out.
        for (size_t i = 0; i < spaceRecords_.size() && i + 1 < dividers.size(); ++i) {
            const Divider& first = dividers[i];
            const Divider& second = dividers[i + 1];
            // Going back along the second divider keeps the corners in ring order. In the square
            // with one line at y = 40, the first space is (0, 0), (100, 0), (100, 40), (0, 40) and
            // the second (0, 40), (100, 40), (100, 100), (0, 100).
            config.append(space(gridList(PointList{first.A, first.B, second.B, second.A}), spaceRecords_[i]));
        }
    } else {
        config.append(space(gridList(parkPolygon_->Points()), spaceRecords_[0]));
    }
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

bool CParkingDetectionShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    // Read before the snapshot: Init sets the flag after publishing the points, so a true value
    // here means that the snapshot taken next has them.
    const bool outerWanted = outerSet_.load();
    ShapeDrawState state;
    PointsSnapshot outer;
    const bool published = TakeSnapshots(state, outer);
    std::vector<SpaceRecord> records;
    PointList corners;
    std::vector<PointList> lines;
    {
        // Copies only: the sub-shapes' points come from what they published, never from their
        // locked state, so a drag holding a sub-shape's mutex and waiting for this lock cannot
        // be waited for in return.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        records = spaceRecords_;
        if (parkPolygon_ != nullptr) {
            parkPolygon_->TakePublishedPoints(corners);
        }
        if (arrangement_ == kArranged) {
            for (CLineShape* line : parkLines_) {
                PointList ends;
                line->TakePublishedPoints(ends);
                lines.push_back(ends);
            }
        }
    }
    // A later Init added more points: the outer area is no longer drawn.
    const bool drawOuter = outerWanted && published && outer.points.size() == 4;
    if (outerWanted && !drawOuter) {
        outerSet_ = false;
    }
    Panekit::IWindowRender* renderer = RendererFor(dc);
    if (renderer == nullptr) {
        return false;
    }
    if (drawOuter) {
        renderer->DrawRectangle(dc, &state.videoRect, ToPane(outer.points[1]), ToPane(outer.points[3]), 0, 2.0f,
                                kOuterColor);
    }
    // The outer area is already drawn at this point; false only says that there were no spaces to
    // label.
    if (records.empty()) {
        return false;
    }
    // A local state that serves only to build the pen for the labels; the shape's own text
    // settings are not touched.
    ShapeDrawState textState;
    textState.text.fontColor = kLabelColor;
    textState.text.fontSize = 0;
    textState.text.fontName[0] = '\0';
    const Panekit::wpPen pen = textState.Pen();
    if (arrangement_ == kArranged) {
        const std::vector<Divider> dividers = BuildDividers(corners, lines);
        for (size_t i = 0; i < records.size() && i + 1 < dividers.size(); ++i) {
            const Divider& first = dividers[i];
            const Divider& second = dividers[i + 1];
            // The name is placed where the space's diagonals cross: (50, 20) for (0, 0), (100, 0),
            // (100, 40), (0, 40).
            const wpPoint at = DiagonalCrossing(first.A, first.B, second.B, second.A);
            renderer->DrawTextAt(dc, ToPane(at), &pen, records[i].name.c_str(), 0, 1);
        }
    } else if (corners.size() == 4) {
        // Until a line is fitted the polygon is one space, so only the first record's name is
        // written.
        const wpPoint at = DiagonalCrossing(corners[0], corners[1], corners[2], corners[3]);
        renderer->DrawTextAt(dc, ToPane(at), &pen, records[0].name.c_str(), 0, 1);
    }
    return true;
}

}  // namespace Rulepen
