/*
 * Keeps an ordered list of shapes for one drawing task, owns them, and turns calls from the engine
 * into calls on a single shape or a group. A shape is made from its kind, linked to the shapes
 * that limit it, given its points and then appended, so list order is creation order and several
 * methods rely on positions in it. One shape at a time is current; mouse events go to it, and a
 * press may first pick another by hit test. Some shapes are bound in pairs through child and limit
 * pointers, which removal has to undo before the object is destroyed. The container's lock is held
 * over creation, removal, press routing and drawing, so that a shape does not disappear while one
 * of these is using it.
 */
#include "rules/engine/CShapeContainer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeDRect.h"
#include "rules/engine/CShapeILine.h"
#include "rules/engine/CShapeLine.h"
#include "rules/engine/CShapeMidArrowLine.h"
#include "rules/engine/CShapeParallelEdge.h"
#include "rules/engine/CShapeRect.h"
#include "rules/engine/CShapeRectArrow.h"
#include "rules/engine/CShapeRegion.h"
#include "rules/engine/CShapeScaleRect.h"
#include "rules/engine/CShapeVLine.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

// 65280 is 0x0000FF00, so in the 0x00BBGGRR packing that SetLineColour takes, the green byte is
// 255 and the other two are 0.
constexpr uint32_t kPureGreen = 65280;
constexpr DrawColour kLaneGuideColour{1.0f, 0.0f, 255.0f, 0.0f};

// FindShapeIndex treats these two names as interchangeable: asking for one finds the first shape
// that carries either. Code that must tell them apart, such as CoupleMinMaxRect, uses
// FindShapeByName instead.
bool IsMinMaxName(const std::string& name) {
    return name == "MaxRect" || name == "MinRect";
}

// The result is cut to 511 bytes plus the terminator when the parts are longer, so a name built
// here can be shorter than the sum of its parts. The format has to take exactly two strings.
std::string Format(const char* format, const std::string& a, const std::string& b) {
    char text[512];
    std::snprintf(text, sizeof(text), format, a.c_str(), b.c_str());
    return text;
}

// Same limit as Format, with a number at the end: "%s:%s:%d" with "A", "B" and 2 gives "A:B:2".
std::string FormatNumbered(const char* format, const std::string& a, const std::string& b, int32_t n) {
    char text[512];
    std::snprintf(text, sizeof(text), format, a.c_str(), b.c_str(), n);
    return text;
}

// The leading decimal digits of a text; none read as 0.
int32_t LeadingNumber(const std::string& text) {
    // The stop at 100000000 keeps the arithmetic inside int32_t: the largest value that is
    // multiplied again is 100000000, and with a last digit 9 that gives 1000000009. For "12:3" the
    // loop ends at the colon and returns 12.
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > 100000000) {
            break;
        }
    }
    return value;
}

FloatPoint ToFloat(Point p) {
    return FloatPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
}

FloatPoint Midpoint(FloatPoint a, FloatPoint b) {
    return FloatPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

// The crossing point of the lines through a-b and c-d, each coordinate rounded by adding 0.5 and
// truncating; false for parallel lines.
bool LineIntersection(Point a, Point b, Point c, Point d, Point* out) {
    // This is the cross product of the two directions. It is zero for parallel lines and also when
    // one pair of points coincides, and the double casts keep the products from overflowing.
    const double denominator =
        static_cast<double>(b.x - a.x) * (d.y - c.y) - static_cast<double>(b.y - a.y) * (d.x - c.x);
    if (denominator == 0.0) {
        return false;
    }
    // t is the position along a-b, 0 at a and 1 at b, and is not limited to that range, so callers
    // who need a point on the segment must test for it first. With a=(0,0), b=(10,0), c=(4,-5),
    // d=(4,5) the denominator is 100 and t is 40/100 = 0.4, which gives the point (4,0).
    const double t =
        (static_cast<double>(c.x - a.x) * (d.y - c.y) - static_cast<double>(c.y - a.y) * (d.x - c.x)) /
        denominator;
    out->x = static_cast<int32_t>(a.x + t * (b.x - a.x) + 0.5);
    out->y = static_cast<int32_t>(a.y + t * (b.y - a.y) + 0.5);
    return true;
}

// The end of the lane line on a lane: where the segment p0-p1 meets the lane's first two points.
bool LaneEnd(CShapeBase& lane, Point p0, Point p1, Point* end) {
    // The segment test comes first because LineIntersection works on endless lines and would also
    // return a crossing beyond the ends. When the result is false, end keeps the value the caller
    // put there.
    std::vector<Point> points;
    lane.CopyPointsTo(points);
    if (points.size() < 2 ||
        !SegmentsIntersect(p0.x, p0.y, p1.x, p1.y, points[0].x, points[0].y, points[1].x, points[1].y)) {
        return false;
    }
    return LineIntersection(p0, p1, points[0], points[1], end);
}

}  // namespace

CShapeContainer::CShapeContainer(int32_t type, int32_t ownerValue, int32_t ownerId, CRuledraw* textSource)
    : type_(type), ownerId_(ownerId), ownerValue_(ownerValue), textSource_(textSource) {
    // The lane labels are looked up once here and kept, so drawing a frame needs no translation.
    // Without a text source they keep their initial value.
    if (textSource_ != nullptr) {
        leftLaneText_ = textSource_->TranslateText("w_lineleft");
        rightLaneText_ = textSource_->TranslateText("w_lineRight");
    }
}

CShapeContainer::~CShapeContainer() {
    RemoveAllShapes();
}

// Returns a copy made under the lock, because AssignNames can replace the string on another
// thread.
std::string CShapeContainer::RuleName() {
    CEngineMutexLock hold(&lock_, true);
    return ruleName_;
}

int32_t CShapeContainer::ShapeCount() {
    CEngineMutexLock hold(&lock_, true);
    return static_cast<int32_t>(shapes_.size());
}

// Without a text source the key itself is the text, so keys such as "Detect Region" then appear in
// shape names as they are.
std::string CShapeContainer::Translate(const char* key) {
    return textSource_ != nullptr ? textSource_->TranslateText(key) : std::string(key);
}

// Compares addresses, not kinds or names. A null argument matches the first empty slot, and gives
// -1 when there is none.
int32_t CShapeContainer::PositionOf(const CShapeBase* shape) const {
    for (size_t i = 0; i < shapes_.size(); ++i) {
        if (shapes_[i].get() == shape) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// ---- creation and removal ----

CShapeBase* CShapeContainer::NewShape(int32_t kind, int32_t pointLimit) {
    // The caller takes ownership of the result. Null means a kind without a class here or no
    // memory for the object, and CreateShape reports both as failure. Several kinds share one
    // class, which tells them apart by the kind passed to it.
    switch (kind) {
        case kLineShape:
        case kFreeLine:
        case kCalibrationLine:
        case kFenceLine:
        case kVerticalRuler:
        case kHorizontalRuler:
            return new (std::nothrow) CShapeLine(kind, pointLimit, ownerValue_, textSource_);
        case kLeftLane:
        case kRightLane:
        case kLaneLine:
            // The lane kinds have two points whatever limit the caller asked for; the lane
            // clipping and the lane guides work with two-point lines.
            return new (std::nothrow) CShapeLine(kind, 2, ownerValue_, textSource_);
        case kRegionShape:
        case kDetectRegion:
        case kExcludeRegion:
        case kTrackRegion:
        case kCalibrateRegion: {
            CShapeRegion* region = new (std::nothrow) CShapeRegion(kind, pointLimit, textSource_);
            return region;
        }
        case kRectShape:
        case kPlainRect:
        case kMeasuredRect:
            return new (std::nothrow) CShapeRect(kind, pointLimit, ownerValue_, textSource_);
        case kParallelEdgeShape:
            return new (std::nothrow) CShapeParallelEdge(kind, pointLimit, ownerValue_, textSource_);
        case kArrowRectShape:
            return new (std::nothrow) CShapeRectArrow(kind, pointLimit, ownerValue_, textSource_);
        case kILineShape:
            return new (std::nothrow) CShapeILine(kind, ownerValue_, textSource_);
        case kDoubleRect:
            return new (std::nothrow) CShapeDRect(kind, ownerValue_, textSource_);
        case kMidArrowLine:
            return new (std::nothrow) CShapeMidArrowLine(kind, pointLimit, ownerValue_, textSource_);
        case kVLineShape:
            return new (std::nothrow) CShapeVLine(kind, ownerValue_, textSource_);
        case kScaleRect:
            return new (std::nothrow) CShapeScaleRect(kind, pointLimit, ownerValue_, textSource_);
        default:
            return nullptr;
    }
}

void CShapeContainer::TakeDoubleRectSizes(CShapeBase& shape, const Point* points, int32_t count) {
    // The new shape is not in the list yet, so this finds the one created earlier. For the first
    // shape of this kind there is no reference and the method leaves it unchanged.
    auto* existing = dynamic_cast<CShapeDRect*>(FindShape(kDoubleRect, 0));
    auto* added = dynamic_cast<CShapeDRect*>(&shape);
    if (existing == nullptr || added == nullptr) {
        return;
    }
    int32_t outerWidth = 0;
    int32_t outerHeight = 1;
    int32_t innerWidth = 0;
    int32_t innerHeight = 1;
    int32_t marginX = 0;
    int32_t marginY = 0;
    existing->GetOuterSize(&outerWidth, &outerHeight);
    existing->GetInnerSize(&innerWidth, &innerHeight);
    existing->GetMargins(&marginX, &marginY);
    // With four points the new shape keeps its own place and its scale is taken from the top edge:
    // points running from x=100 to x=200 against an outer width of 200 give 0.5.
    if (points != nullptr && count == 4) {
        // A reference without width leaves the scale as it is instead of dividing by zero.
        if (outerWidth != 0) {
            added->SetScale(static_cast<float>(points[1].x - points[0].x) / static_cast<float>(outerWidth));
        }
        return;
    }
    // Without a full set of four points there is no width to compare, so the new shape is locked
    // to the sizes and margins of the first one.
    added->SetSizeLock(true, outerWidth, outerHeight, innerWidth, innerHeight, marginX, marginY);
}

void CShapeContainer::ApplyCreationSteps(CShapeBase& shape, const Point* points, int32_t count) {
    // Runs before the shape gets its points and before it enters the list. Searches by kind
    // therefore find earlier shapes and not the new one, which the pairing of rectangles depends
    // on. Kinds that do not set becomesCurrent leave the current shape as it was, and have to be
    // selected by a later call.
    const int32_t kind = shape.Kind();
    bool becomesCurrent = false;
    switch (kind) {
        case kLineShape:
        case kFreeLine:
        case kRegionShape:
        case kPlainRect:
        case kMidArrowLine:
        case kVLineShape:
            becomesCurrent = true;
            break;
        case kRectShape: {
            // A second rectangle learns the size of the first, so the pair can be kept in relation
            // while the new one is drawn. CoupleMinMaxRect passes the size again when the
            // selection changes.
            CShapeBase* existing = FindShape(kRectShape, 0);
            int32_t width = 0;
            int32_t height = 0;
            if (existing != nullptr && existing->GetSize(&width, &height)) {
                shape.SetPartnerSize(width, height);
            }
            becomesCurrent = true;
            break;
        }
        case kParallelEdgeShape:
        case kArrowRectShape:
            // These are the points last stored by SetLanePoints, so that call has to come before
            // the shape is created; a later one does not reach shapes that already exist.
            shape.SetDirectionPoints(lanePoints_, 2);
            becomesCurrent = true;
            break;
        case kExcludeRegion:
            // The link goes both ways: the detect region lists the new shape as a child, and the
            // shape has the region as its limit. The region is closed for editing here and opened
            // again by RemoveShape.
            if (CShapeBase* detect = FindShape(kDetectRegion, 0)) {
                detect->AddChild(&shape);
                detect->SetEditable(false);
                shape.SetLimitShape(detect);
            }
            break;
        case kLaneLine:
            shape.SetShowLabel(false);
            becomesCurrent = true;
            break;
        case kCalibrationLine:
        case kILineShape:
            // The same two-way link as for an exclude region. Without a calibration area the line
            // is still created, but has no limit shape.
            if (CShapeBase* area = FindShape(kCalibrateRegion, 0)) {
                area->AddChild(&shape);
                shape.SetLimitShape(area);
            }
            break;
        case kCalibrateRegion:
            shape.SetHighlighted(true);
            shape.SetVisible(true);
            becomesCurrent = true;
            break;
        case kDoubleRect:
            TakeDoubleRectSizes(shape, points, count);
            break;
        case kVerticalRuler:
        case kHorizontalRuler:
            shape.SetHighlighted(true);
            shape.SetVisible(true);
            shape.MarkRuler(kind == kHorizontalRuler);
            if (CShapeBase* area = FindShape(kCalibrateRegion, 0)) {
                area->AddChild(&shape);
                shape.SetLimitShape(area);
            }
            becomesCurrent = true;
            break;
        case kMeasuredRect:
            shape.SetLineColour(1, kPureGreen);
            becomesCurrent = true;
            break;
        case kScaleRect:
            shape.SetHighlighted(true);
            becomesCurrent = true;
            break;
        default:
            break;
    }
    // The pointer stays valid when CreateShape moves the unique_ptr into the list, because the
    // move changes the owner and not the address of the object.
    if (becomesCurrent) {
        current_ = &shape;
    }
}

bool CShapeContainer::CreateShape(int32_t kind, int32_t pointLimit, const Point* points, int32_t count) {
    // The range test relies on the order of the kind values, with kLineShape lowest and kScaleRect
    // highest. A value inside the range that NewShape does not handle still fails at the null test
    // below.
    if (kind < kLineShape || kind > kScaleRect) {
        return false;
    }
    std::unique_ptr<CShapeBase> shape(NewShape(kind, pointLimit));
    if (!shape) {
        return false;
    }
    CEngineMutexLock hold(&lock_, true);
    // Limits, partner sizes and direction points are put in place before the points arrive, so
    // SetPoints already finds them on the shape.
    ApplyCreationSteps(*shape, points, count);
    shape->SetPoints(points, count);
    // A kRectShape keeps the visibility it has at this point; the other kinds are shown at once.
    // SetAllVisible can show it later.
    if (kind != kRectShape) {
        shape->SetVisible(true);
    }
    shapes_.push_back(std::move(shape));
    return true;
}

void CShapeContainer::DeleteAt(size_t position) {
    // RemoveShape and RemoveExtraRuler already hold this lock when they call here, so lock_ must
    // be one that the same thread can take again.
    CEngineMutexLock hold(&lock_, true);
    if (position >= shapes_.size()) {
        return;
    }
    CShapeBase* doomed = shapes_[position].get();
    if (doomed == nullptr) {
        shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(position));
        return;
    }
    // Erasing the entry destroys the shape, so its limit has to forget it first; otherwise the
    // limit's child list would hold a dangling pointer.
    if (CShapeBase* limit = doomed->LimitShape()) {
        limit->UnlinkChild(doomed);
    }
    // A shape that kept the doomed one as its limit no longer has one.
    for (const auto& shape : shapes_) {
        if (shape && shape.get() != doomed && shape->LimitShape() == doomed) {
            shape->SetLimitShape(nullptr);
        }
    }
    // The mouse handlers follow current_ without searching the list, so it must not outlive the
    // shape. The next press then looks for a new current shape.
    if (current_ == doomed) {
        current_ = nullptr;
    }
    // Shapes behind this one move down by one, so positions obtained before the call are no longer
    // valid.
    shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(position));
}

bool CShapeContainer::RemoveShape(int32_t kind, int32_t index) {
    // Returns true even when no shape matched. Removing an exclude region also makes the detect
    // region editable again, the reverse of what creation did.
    if (kind == kExcludeRegion) {
        if (CShapeBase* detect = FindShape(kDetectRegion, 0)) {
            detect->RemoveChild(kExcludeRegion, index);
            detect->SetEditable(true);
        }
    } else if (kind == kCalibrateRegion) {
        // The calibration area is the limit of the lines and rulers made after it, so removing it
        // empties the whole list.
        RemoveAllShapes();
        return true;
    } else if (kind == kILineShape || kind == kVerticalRuler || kind == kHorizontalRuler) {
        if (CShapeBase* area = FindShape(kCalibrateRegion, 0)) {
            area->RemoveChild(kind, index);
        }
    }
    CEngineMutexLock hold(&lock_, true);
    // The shape is found again by kind and index under the lock, and only then turned into a
    // position. DeleteAt also unlinks it from its limit, which covers kinds such as
    // kCalibrationLine that the branches above do not name.
    const int32_t position = PositionOf(FindShape(kind, index));
    if (position >= 0) {
        DeleteAt(static_cast<size_t>(position));
    }
    return true;
}

void CShapeContainer::RemoveAllShapes() {
    CEngineMutexLock hold(&lock_, true);
    // Cleared before the list, as the shapes it may point to are destroyed on the next line.
    current_ = nullptr;
    shapes_.clear();
}

void CShapeContainer::RemoveExtraRuler() {
    CEngineMutexLock hold(&lock_, true);
    // Works on the sixth shape, at position 5, and does nothing when the list is shorter or that
    // slot is empty. When there are seven shapes, the last one moves to position 5 afterwards.
    if (shapes_.size() <= 5 || !shapes_[5]) {
        return;
    }
    // The raw pointer is valid until DeleteAt below, so the ruler's type is read and its links to
    // the area are cut before that call.
    CShapeBase* ruler = shapes_[5].get();
    if (CShapeBase* area = FindShape(kCalibrateRegion, 0)) {
        const int32_t rulerType = ruler->GetRulerType();
        if (rulerType == 0) {
            area->RemoveChild(kHorizontalRuler, 1);
        } else if (rulerType == 1) {
            area->RemoveChild(kVerticalRuler, 3);
        }
        // Done whatever the type was, so a ruler whose type is neither 0 nor 1 is unlinked as
        // well.
        area->UnlinkChild(ruler);
    }
    DeleteAt(5);
}

// ---- finding and naming ----

CShapeBase* CShapeContainer::FindShape(int32_t kind, int32_t index) {
    // The index counts shapes of the given kind in list order from 0, and is not a position in the
    // list: with kinds A, B, A, index 1 of A is the third shape. Empty slots are passed over. The
    // result belongs to the list and is valid until that shape is removed.
    if (index < 0) {
        return nullptr;
    }
    int32_t seen = 0;
    for (const auto& shape : shapes_) {
        if (shape && shape->Kind() == kind) {
            if (seen == index) {
                return shape.get();
            }
            ++seen;
        }
    }
    return nullptr;
}

int32_t CShapeContainer::CountShapes(int32_t kind) {
    int32_t count = 0;
    for (const auto& shape : shapes_) {
        if (shape && shape->Kind() == kind) {
            ++count;
        }
    }
    return count;
}

int32_t CShapeContainer::FindShapeByName(const char* name) {
    // An exact comparison that returns a list position, without the special cases of
    // FindShapeIndex.
    if (name == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < shapes_.size(); ++i) {
        if (shapes_[i] && shapes_[i]->Name() == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t CShapeContainer::FindShapeIndex(const std::string& name) {
    // Returns a list position or -1. An empty name matches nothing, even if a shape has no name
    // yet.
    if (name.empty()) {
        return -1;
    }
    for (size_t i = 0; i < shapes_.size(); ++i) {
        if (!shapes_[i]) {
            continue;
        }
        const std::string shapeName = shapes_[i]->Name();
        std::string compared = name;
        if (shapes_[i]->Kind() == kFenceLine) {
            // A fence line carries the translated suffix in its own name while callers pass the
            // name without it. With no text source, "A" matches a fence line called
            // "AUpstairsLine".
            compared = name + Translate("UpstairsLine");
        } else if (IsMinMaxName(name) && IsMinMaxName(shapeName)) {
            // Either of the two names matches either shape, so with both present the one created
            // first is returned.
            return static_cast<int32_t>(i);
        }
        if (shapeName == compared) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t CShapeContainer::GetShapeKind(const std::string& name) {
    const int32_t position = FindShapeIndex(name);
    // The slot can be dereferenced without a test because FindShapeIndex passes over empty ones.
    return position >= 0 ? shapes_[static_cast<size_t>(position)]->Kind() : -1;
}

std::string CShapeContainer::GetShapeName(int32_t kind, int32_t index) {
    // A current kRectShape overrides both arguments, so the caller gets its name even when asking
    // for another kind.
    if (current_ != nullptr && current_->Kind() == kRectShape) {
        return current_->Name();
    }
    CShapeBase* shape = FindShape(kind, index);
    return shape != nullptr ? shape->Name() : std::string();
}

void CShapeContainer::AssignNames(const std::string& text, int32_t kind, int32_t index, int32_t) {
    CEngineMutexLock hold(&lock_, true);
    // Two modes share this method. With a kind, one shape is renamed and ruleName_ stays
    // unchanged; with -1 the whole list is walked, and shapes outside the region kinds also set
    // ruleName_.
    if (kind != -1) {
        CShapeBase* shape = FindShape(kind, index);
        if (shape == nullptr) {
            return;
        }
        switch (kind) {
            case kDetectRegion:
            case kCalibrateRegion:
                shape->SetName(Translate(kind == kDetectRegion ? "Detect Region" : "Calibrate Region"));
                break;
            case kExcludeRegion: {
                char name[512];
                // The index counts from 0 and the name from 1, so index 0 ends in ":1".
                // GetExcludeRegionNumber reads this number back, so the two formats must be
                // changed together.
                std::snprintf(name, sizeof(name), "%s:%d", Translate("Exclude Region").c_str(), index + 1);
                shape->SetName(name);
                break;
            }
            case kTrackRegion:
                shape->SetName(Format("%s:%s", text, Translate("Track Region")));
                break;
            case kILineShape: {
                char name[512];
                std::snprintf(name, sizeof(name), "%s_%d", text.c_str(), index + 1);
                shape->SetName(name);
                break;
            }
            default:
                shape->SetName(text);
                break;
        }
        return;
    }
    // Both variables carry over from shape to shape: the number counts the exclude regions met so
    // far, and lastBuilt holds the latest region name for a rectangle that follows it.
    int32_t excludeNumber = 0;
    std::string lastBuilt;
    for (const auto& shape : shapes_) {
        if (!shape) {
            continue;
        }
        switch (shape->Kind()) {
            case kDetectRegion:
                lastBuilt = Format("%s:%s", text, Translate("Detect Region"));
                shape->SetName(lastBuilt);
                break;
            case kExcludeRegion:
                lastBuilt = FormatNumbered("%s:%s:%d", text, Translate("Exclude Region"), ++excludeNumber);
                shape->SetName(lastBuilt);
                break;
            case kTrackRegion:
                lastBuilt = Format("%s:%s", text, Translate("Track Region"));
                shape->SetName(lastBuilt);
                break;
            case kCalibrateRegion:
                lastBuilt = Translate("Calibrate Region");
                shape->SetName(lastBuilt);
                break;
            case kRectShape:
                ruleName_ = text;
                // With two shapes the second one takes the text, the first keeps its name, and the
                // walk ends here. That leaves a name such as "MinRect" or "MaxRect" on the first
                // in place.
                if (shapes_.size() == 2) {
                    if (shapes_[1]) {
                        shapes_[1]->SetName(text);
                    }
                    return;
                }
                // A rectangle alone in the list takes the text itself. In a list of three or more
                // it takes the name last built for a region before it, which is empty if there was
                // none.
                shape->SetName(shapes_.size() == 1 ? text : lastBuilt);
                break;
            default:
                shape->SetName(text);
                ruleName_ = text;
                break;
        }
    }
}

int32_t CShapeContainer::GetExcludeRegionNumber() {
    if (current_ == nullptr) {
        return -1;
    }
    const std::string name = current_->Name();
    if (name.empty()) {
        return -1;
    }
    // Takes the digits right after the first colon and turns them into a 0-based index: "Exclude
    // Region:3" gives 2. When no digit follows the colon, the number reads as 0 and the result is
    // -1, which SetHighlighted understands as the whole kind.
    const size_t colon = name.find(':');
    const std::string after = colon == std::string::npos ? std::string() : name.substr(colon + 1);
    return LeadingNumber(after) - 1;
}

// ---- selection and shape settings ----

bool CShapeContainer::SelectShape(int32_t kind, int32_t index) {
    // The old selection is dropped even when nothing is found, so after a false result there is no
    // current shape.
    current_ = FindShape(kind, index);
    if (current_ == nullptr) {
        return false;
    }
    if (kind == kDoubleRect) {
        // The constrain setting belongs to the container and is handed to a double rectangle when
        // it is selected, so a change made in between reaches it here.
        current_->SetConstrained(constrainFilter_);
    }
    return true;
}

void CShapeContainer::RestartDrawing() {
    // With a current shape, that shape alone is emptied and armed. Without one, three container
    // types start over: every shape loses its points, and the first becomes current and armed.
    if (current_ != nullptr) {
        current_->ClearPoints();
        current_->SetState(kArmed);
        return;
    }
    if (type_ != 1 && type_ != 4 && type_ != 34) {
        return;
    }
    for (const auto& shape : shapes_) {
        if (shape) {
            shape->ClearPoints();
        }
    }
    if (!shapes_.empty() && shapes_[0]) {
        current_ = shapes_[0].get();
        current_->SetState(kArmed);
    }
}

void CShapeContainer::SetShapeState(int32_t state, int32_t index, const std::string& name) {
    if (current_ == nullptr) {
        return;
    }
    CShapeBase* target = current_;
    // Position and name must both agree before another shape is chosen; otherwise the state goes
    // to the current shape. This guards against a position that moved after a removal. Without a
    // current shape nothing is set at all.
    if (index >= 0 && static_cast<size_t>(index) < shapes_.size() && shapes_[index] &&
        shapes_[index]->Name() == name) {
        target = shapes_[index].get();
    }
    target->SetState(state);
}

void CShapeContainer::SetHighlighted(bool flag, int32_t kind, int32_t index) {
    // Kind -1 addresses the whole list and ignores the index; a kind with index -1 addresses the
    // shapes of that kind; otherwise a single shape is meant.
    if (kind == -1) {
        for (const auto& shape : shapes_) {
            if (!shape) {
                break;
            }
            shape->SetHighlighted(flag);
        }
        return;
    }
    if (index == -1) {
        for (const auto& shape : shapes_) {
            if (shape && shape->Kind() == kind) {
                shape->SetHighlighted(flag);
            }
        }
        return;
    }
    if (CShapeBase* shape = FindShape(kind, index)) {
        shape->SetHighlighted(flag);
    }
}

void CShapeContainer::SetDirection(int32_t direction, int32_t kind, int32_t index) {
    // Kind -1 stands for the whole list here too, but with a given kind an index of -1 finds
    // nothing, unlike in SetHighlighted.
    if (kind == -1) {
        for (const auto& shape : shapes_) {
            if (shape) {
                shape->SetDirection(direction);
            }
        }
    } else if (CShapeBase* shape = FindShape(kind, index)) {
        shape->SetDirection(direction);
    }
}

void CShapeContainer::SetOwnerId(int32_t id, int32_t kind, int32_t index) {
    if (kind == -1) {
        for (const auto& shape : shapes_) {
            if (shape) {
                shape->SetOwnerId(id);
            }
        }
    } else if (CShapeBase* shape = FindShape(kind, index)) {
        shape->SetOwnerId(id);
    }
}

int32_t CShapeContainer::GetOwnerIdAt(int32_t position) {
    CEngineMutexLock hold(&lock_, true);
    if (position < 0 || static_cast<size_t>(position) >= shapes_.size() || !shapes_[position]) {
        return -1;
    }
    return shapes_[position]->GetOwnerId();
}

void CShapeContainer::SetAllVisible(bool visible) {
    for (const auto& shape : shapes_) {
        if (shape) {
            shape->SetVisible(visible);
        }
    }
}

void CShapeContainer::SetShapeEditable(const std::string& name, int32_t kind, bool flag) {
    const int32_t position = FindShapeIndex(name);
    const int32_t count = CountShapes(kind);
    if (position < 0 || count <= 0) {
        return;
    }
    // The target lies count - 1 places behind the named shape: found at position 1 with three
    // shapes of the kind, it is position 3. That is the last of them when they stand next to each
    // other in the list.
    const size_t target = static_cast<size_t>(position + count - 1);
    if (target < shapes_.size() && shapes_[target]) {
        shapes_[target]->SetEditable(flag);
    }
}

void CShapeContainer::SetKindColourMode(int32_t kind, int32_t mode) {
    if (CShapeBase* shape = FindShape(kind, 0)) {
        shape->SetColourMode(mode);
    }
}

int32_t CShapeContainer::GetKindLineStyle(int32_t kind) {
    CShapeBase* shape = FindShape(kind, 0);
    return shape != nullptr ? shape->LineStyle() : -1;
}

void CShapeContainer::SetKindText(int32_t kind, const std::string& text) {
    // Other kinds are ignored; for this one, the text goes to each shape of the kind.
    if (kind != kMeasuredRect) {
        return;
    }
    for (const auto& shape : shapes_) {
        if (shape && shape->Kind() == kind) {
            shape->SetSizeText(text);
        }
    }
}

void CShapeContainer::SetCurrentLengthText(const std::string& text) {
    if (current_ != nullptr) {
        current_->SetLengthText(text);
    }
}

void CShapeContainer::SetLaneStyle(const std::string& name, int32_t style, uint32_t rgb, int32_t,
                                   const char* laneName) {
    // The name has to match a shape even when laneName then picks a lane instead. An empty
    // laneName styles the named shape itself.
    const int32_t position = FindShapeIndex(name);
    if (position < 0) {
        return;
    }
    const std::string lane = laneName != nullptr ? laneName : "";
    CShapeBase* target = nullptr;
    if (lane.empty()) {
        target = shapes_[static_cast<size_t>(position)].get();
    } else if (lane == "eLeftLane") {
        target = FindShape(kLeftLane, 0);
    } else if (lane == "eRightLane") {
        target = FindShape(kRightLane, 0);
    }
    // Remembered even when no target was chosen, as with a lane name that is neither of the two
    // above.
    laneStyle_ = static_cast<int16_t>(style);
    if (target != nullptr) {
        target->SetLineColour(style, rgb);
    }
}

void CShapeContainer::SetLanePoints(const Point* points, int32_t count) {
    // Just stores the pair; shapes of the kinds kParallelEdgeShape and kArrowRectShape receive it
    // when they are created.
    if (points == nullptr || count != 2) {
        return;
    }
    lanePoints_[0] = points[0];
    lanePoints_[1] = points[1];
}

void CShapeContainer::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool rescale) {
    // An empty size is ignored and the old window stays, so shapes are not scaled to or from a
    // zero width or height through this call.
    if (width <= 0 || height <= 0) {
        return;
    }
    CEngineMutexLock hold(&lock_, true);
    window_ = ShapeWindow{x, y, width, height};
    for (const auto& shape : shapes_) {
        if (!shape) {
            continue;
        }
        // Must come before the scaling: RescaleToWindow goes from the previous window to the
        // current one, and this call supplies the current one.
        shape->SetWindow(x, y, width, height);
        if (!rescale) {
            continue;
        }
        // An arrow rectangle goes through its own virtual Rescale instead of the common scaling of
        // the vertices.
        if (shape->Kind() == kArrowRectShape) {
            shape->Rescale();
        } else {
            shape->RescaleToWindow();
        }
    }
}

bool CShapeContainer::GetShapePoints(Point* out, int32_t* count, int32_t kind, int32_t index) {
    CShapeBase* shape = FindShape(kind, index);
    if (shape == nullptr) {
        return false;
    }
    // For these two kinds a room of exactly 2 in count is a request for the direction points and
    // not for the vertices. To get vertices, pass a different count.
    if ((kind == kParallelEdgeShape || kind == kArrowRectShape) && count != nullptr && *count == 2) {
        return shape->GetDirectionPoints(out, count);
    }
    return shape->GetPoints(out, count);
}

bool CShapeContainer::GetRulerRecords(RulerRecord* records, int32_t* count) {
    if (count == nullptr) {
        return false;
    }
    // Position 0 is left out of the records. Five shapes give a count of 4, so positions 1 to 4
    // fill records 0 to 3. With six the count is also 4, which leaves out the ruler at position 5.
    // An empty list gives 0 and false.
    const int32_t n = static_cast<int32_t>(shapes_.size());
    if (n >= 1 && n <= 5) {
        *count = n - 1;
    } else if (n == 6) {
        *count = n - 2;
    } else {
        *count = n;
    }
    if (*count < 1) {
        return false;
    }
    // The second condition is needed where count equals the size of the list, as with seven
    // shapes. A shape that is not a ruler leaves its record as the caller prepared it.
    for (int32_t position = 1; position <= *count && position < n; ++position) {
        CShapeBase* shape = shapes_[static_cast<size_t>(position)].get();
        if (shape != nullptr && (shape->Kind() == kHorizontalRuler || shape->Kind() == kVerticalRuler)) {
            shape->GetRulerRecord(shape->Kind(), records, position - 1);
        }
    }
    return true;
}

bool CShapeContainer::GetRulerSegment(Point out[2], int32_t* count) {
    // Answers just while there are exactly six shapes, the same sixth place that GetRulerRecords
    // leaves out and RemoveExtraRuler clears.
    if (shapes_.size() != 6 || !shapes_[5]) {
        return false;
    }
    return shapes_[5]->GetRulerSegment(out, count);
}

bool CShapeContainer::GetFilterCentre(int32_t index, Point* centre, float* scale) {
    auto* filter = dynamic_cast<CShapeDRect*>(FindShape(kDoubleRect, index));
    // The result is true whether or not the filter exists. Without it, centre and scale keep the
    // caller's values, so set them before the call.
    if (filter != nullptr) {
        if (centre != nullptr) {
            filter->GetCentre(centre);
        }
        if (scale != nullptr) {
            *scale = filter->GetScale();
        }
    }
    return true;
}

bool CShapeContainer::SelectVerticalRuler() {
    // New shapes are appended, so the last one is the newest. With a single shape in the list the
    // selection stays as it was.
    if (shapes_.size() > 1) {
        current_ = shapes_.back().get();
    }
    return current_ != nullptr && current_->MakeVerticalRuler();
}

bool CShapeContainer::SelectHorizontalRuler() {
    // Looks for the first horizontal ruler by kind; if there is none, the current shape is asked
    // instead, and the base class answers false for shapes that cannot become one.
    if (CShapeBase* ruler = FindShape(kHorizontalRuler, 0)) {
        current_ = ruler;
    }
    return current_ != nullptr && current_->MakeHorizontalRuler();
}

void CShapeContainer::SelectCalibrationShape(const char* name, int32_t index) {
    // Six shapes mean that the extra ruler is still there; it goes before the selection so that
    // current_ cannot end up on it.
    if (shapes_.size() == 6) {
        RemoveExtraRuler();
    }
    for (const auto& shape : shapes_) {
        if (!shape) {
            continue;
        }
        shape->SetVisible(true);
        shape->SetLengthText("");
        if (shape->GetState() == kComplete && current_ != nullptr) {
            current_->SetState(kInactive);
        }
    }
    // A null or unknown name selects nothing and keeps the current shape. The index matters for
    // "Vertical" alone.
    const std::string wanted = name != nullptr ? name : "";
    CShapeBase* selected = nullptr;
    if (wanted == "CalibrateArea") {
        selected = FindShape(kCalibrateRegion, 0);
    } else if (wanted == "Horizontal") {
        selected = FindShape(kHorizontalRuler, 0);
    } else if (wanted == "Vertical") {
        selected = FindShape(kVerticalRuler, index);
    }
    if (selected != nullptr) {
        current_ = selected;
        // An armed shape is still waiting for its first point, and changing it to selected would
        // end that, so its state is kept.
        if (selected->GetState() != kArmed) {
            selected->SetState(kSelected);
        }
    }
    if (current_ == nullptr) {
        return;
    }
    // Leaves the current shape as the one that may be in the selected state, so two shapes are not
    // dragged as selected at once.
    for (const auto& shape : shapes_) {
        if (shape && shape.get() != current_ && shape->GetState() == kSelected) {
            shape->SetState(kInactive);
        }
    }
}

bool CShapeContainer::SetRulerType(int32_t type) {
    if (shapes_.empty()) {
        return false;
    }
    // Drops the shape at position 5 when a seventh has been added, which brings the list back to
    // six.
    if (shapes_.size() == 7) {
        RemoveExtraRuler();
    }
    // The last shape is left out of the loop and keeps its visibility, since it is the newest. Of
    // those before it, the calibration area stays visible and the others are hidden.
    for (size_t i = 0; i + 1 < shapes_.size(); ++i) {
        if (shapes_[i]) {
            shapes_[i]->SetVisible(shapes_[i]->Kind() == kCalibrateRegion);
        }
    }
    return current_ != nullptr && current_->SetRulerType(type);
}

void CShapeContainer::CoupleMinMaxRect(const std::string& name) {
    if (shapes_.size() != 2 || current_ == nullptr) {
        return;
    }
    // The partner is "MinRect" when both the argument and the current shape are "MaxRect", and
    // "MaxRect" in the other cases. The exact search is needed because FindShapeIndex would accept
    // either name.
    const char* partnerName = name == "MaxRect" && current_->Name() == "MaxRect" ? "MinRect" : "MaxRect";
    const int32_t position = FindShapeByName(partnerName);
    if (position < 0) {
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    // A partner that cannot give its size counts as 0 by 0, and the current shape is told so
    // instead of keeping an older partner size.
    if (!shapes_[static_cast<size_t>(position)]->GetSize(&width, &height)) {
        width = 0;
        height = 0;
    }
    current_->SetPartnerSize(width, height);
}

void CShapeContainer::CallReserved(const std::string& name, int32_t a, int32_t b) {
    const int32_t position = FindShapeIndex(name);
    if (position >= 0) {
        shapes_[static_cast<size_t>(position)]->Reserved25(a, b);
    }
}

// ---- the current shape ----

bool CShapeContainer::IsCurrentDrawing() {
    return current_ != nullptr && current_->IsDrawing();
}

int32_t CShapeContainer::GetCurrentState() {
    return current_ != nullptr ? current_->GetState() : -1;
}

int32_t CShapeContainer::GetCurrentKind() {
    return current_ != nullptr ? current_->Kind() : -1;
}

int32_t CShapeContainer::GetCurrentHandle() {
    // -2 stands for no current shape and so differs from -1, the value with which a shape's hit
    // handle starts.
    return current_ != nullptr ? current_->HitHandle() : -2;
}

bool CShapeContainer::IsCurrentClosingCrossing() {
    return current_ != nullptr && current_->IsClosingEdgeCrossing();
}

// ---- the pointer ----

void CShapeContainer::HighlightSelected(CShapeBase& shape) {
    // For an exclude region the number comes from the name of current_, so the caller must make
    // this shape current first. Lines, plain regions, calibration areas and scale rectangles light
    // up the whole container.
    switch (shape.Kind()) {
        case kExcludeRegion:
            SetHighlighted(true, kExcludeRegion, GetExcludeRegionNumber());
            break;
        case kDetectRegion:
            SetHighlighted(true, kDetectRegion, 0);
            break;
        case kLineShape:
        case kRegionShape:
        case kCalibrateRegion:
        case kScaleRect:
            SetHighlighted(true, -1, 0);
            break;
        default:
            break;
    }
}

void CShapeContainer::HighlightInside(CShapeBase& shape) {
    // Used when the press falls inside a shape but not on its outline. It differs from
    // HighlightSelected for a line, which turns the highlight off, and for a scale rectangle,
    // which is left unchanged. The shape's editing state is not touched.
    switch (shape.Kind()) {
        case kExcludeRegion:
            SetHighlighted(true, kExcludeRegion, GetExcludeRegionNumber());
            break;
        case kDetectRegion:
            SetHighlighted(true, kDetectRegion, 0);
            break;
        case kRegionShape:
        case kCalibrateRegion:
            SetHighlighted(true, -1, 0);
            break;
        case kLineShape:
            SetHighlighted(false, -1, 0);
            break;
        default:
            break;
    }
}

// A hit selects the shape (state 6) and highlights by kind; a ruler takes the drag of a whole
// segment (7) or of one end (8).
void CShapeContainer::SelectHit(CShapeBase& shape) {
    // Set first because HighlightSelected reads the region number through current_.
    current_ = &shape;
    shape.SetState(kSelected);
    HighlightSelected(shape);
    if (shape.Kind() == kVerticalRuler || shape.Kind() == kHorizontalRuler) {
        SetHighlighted(true, -1, 0);
        // Replaces the selected state set above, so a ruler leaves this method in state 7 or 8 and
        // not in 6.
        shape.SetState(shape.RulerSegmentHit() >= 0 ? kRulerMoving : kRulerEndMoving);
    }
}

void CShapeContainer::ReselectAfterMiss(int32_t x, int32_t y) {
    for (const auto& shape : shapes_) {
        if (!shape) {
            continue;
        }
        // An outline hit wins and ends the search. An interior match does not, so later shapes can
        // still take over: where an exclude region lies inside a detect region created earlier,
        // the exclude region ends up current. With no match at all current_ keeps the old shape
        // and is not null.
        if (shape->HitTest(x, y) == 1) {
            SelectHit(*shape);
            return;
        }
        if (shape->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
            current_ = shape.get();
            HighlightInside(*shape);
            continue;
        }
        const int32_t kind = shape->Kind();
        if (kind == kLineShape || kind == kRegionShape || kind == kCalibrateRegion || kind == kScaleRect) {
            SetHighlighted(false, -1, 0);
        }
    }
}

void CShapeContainer::OnLButtonDown(int32_t flags, int32_t x, int32_t y) {
    // Held for the whole routing: a shape removed on the editing thread is never half-routed.
    CEngineMutexLock hold(&lock_, true);
    // With no selection, shapes are tried in list order without stopping at the first match, so
    // the last one that matches stays current. A press that matches nothing ends here.
    if (current_ == nullptr) {
        for (const auto& shape : shapes_) {
            if (!shape) {
                continue;
            }
            if (shape->HitTest(x, y) == 1) {
                current_ = shape.get();
                shape->SetState(kSelected);
                HighlightSelected(*shape);
                if (shape->Kind() == kVerticalRuler || shape->Kind() == kHorizontalRuler) {
                    shape->SetState(shape->RulerSegmentHit() >= 0 ? kRulerMoving : kRulerEndMoving);
                }
                shape->OnLButtonDown(flags, x, y);
            } else if (shape->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
                current_ = shape.get();
                HighlightInside(*shape);
            } else if (shape->Kind() == kLineShape) {
                SetHighlighted(false, -1, 0);
            }
        }
        if (current_ == nullptr) {
            return;
        }
    }
    // A disabled container refuses new vertices: the shape goes to kRefused and does not see the
    // press. Finished shapes can still be selected and moved.
    if (!enabled_ && current_->IsDrawing()) {
        current_->SetState(kRefused);
        return;
    }
    // While a shape is being drawn, the press belongs to it, and no hit test may pass it to a
    // neighbour.
    if (current_->IsDrawing()) {
        if (current_->Kind() == kVerticalRuler || current_->Kind() == kHorizontalRuler) {
            SetHighlighted(true, -1, 0);
        }
    } else if (current_->HitTest(x, y) == 1) {
        SelectHit(*current_);
    } else {
        // The old shape leaves its editing state before the search, which may make another shape
        // current. The code below therefore reads current_ again.
        current_->SetState(kInactive);
        if (current_->Kind() == kDetectRegion || current_->Kind() == kExcludeRegion) {
            SetHighlighted(false, -1, 0);
        }
        ReselectAfterMiss(x, y);
    }
    // A lane may not be moved across the other one.
    if (current_->Kind() == kRightLane) {
        // The guard is taken from the other lane on each press, because that lane may have been
        // moved since the last one. An unfinished left lane sets no guard.
        std::vector<Point> left;
        if (CShapeBase* lane = FindShape(kLeftLane, 0)) {
            lane->CopyPointsTo(left);
        }
        if (left.size() >= 2) {
            current_->SetGuardLine(left[0].x, left[0].y, left[1].x, left[1].y);
        }
    } else if (current_->Kind() == kLeftLane) {
        for (const auto& shape : shapes_) {
            if (!shape || shape->Kind() != kRightLane) {
                continue;
            }
            std::vector<Point> right;
            shape->CopyPointsTo(right);
            // Takes the first right lane that has both points and passes over unfinished ones.
            if (right.size() == 2) {
                current_->SetGuardLine(right[0].x, right[0].y, right[1].x, right[1].y);
                break;
            }
        }
    }
    current_->OnLButtonDown(flags, x, y);
}

void CShapeContainer::ClipLaneLine(CShapeBase& line) {
    std::vector<Point> points;
    line.CopyPointsTo(points);
    if (points.size() < 2) {
        return;
    }
    // Cuts the drawn line to the stretch between the lanes. With lanes upright at x=100 and x=300,
    // a line from (50,20) to (400,20) becomes (100,20) to (300,20). The end on the left lane comes
    // first, whichever way the line was drawn.
    const Point p0 = points[0];
    const Point p1 = points[1];
    Point first = p0;
    if (CShapeBase* left = FindShape(kLeftLane, 0)) {
        if (!LaneEnd(*left, p0, p1, &first)) {
            // A line that does not cross the lane is emptied and armed again, so the user can draw
            // it anew. The same happens for the right lane below.
            line.ClearPoints();
            current_->SetState(kArmed);
            return;
        }
    }
    if (CShapeBase* right = FindShape(kRightLane, 0)) {
        Point second = p1;
        if (!LaneEnd(*right, p0, p1, &second)) {
            line.ClearPoints();
            current_->SetState(kArmed);
            return;
        }
        const Point ends[2] = {first, second};
        line.SetPoints(ends, 2);
    }
}

void CShapeContainer::OnLButtonUp(int32_t flags, int32_t x, int32_t y) {
    if (current_ == nullptr) {
        return;
    }
    // The shape handles the release first, and the steps below run if that leaves it complete.
    // Testing the state earlier would miss a shape finished by this very release.
    current_->OnLButtonUp(flags, x, y);
    if (current_->GetState() != kComplete) {
        return;
    }
    if (type_ == 0) {
        std::vector<Point> points;
        current_->CopyPointsTo(points);
        // Puts the point with the smaller y first, so the order does not depend on the drawing
        // direction: (10,80), (12,30) becomes (12,30), (10,80).
        if (points.size() >= 2 && points[1].y < points[0].y) {
            std::swap(points[0], points[1]);
            current_->SetPoints(points.data(), static_cast<int32_t>(points.size()));
        }
        return;
    }
    if (type_ != 1) {
        return;
    }
    // Ends the editing state before the next step, so that the finished lane does not stay
    // complete when the selection moves to the right lane. ClipLaneLine may arm a lane line again
    // after this.
    current_->SetState(kInactive);
    if (current_->Kind() == kLeftLane) {
        // The right lane is drawn next.
        if (CShapeBase* right = FindShape(kRightLane, 0)) {
            current_ = right;
            right->SetState(kArmed);
        }
    } else if (current_->Kind() == kLaneLine) {
        ClipLaneLine(*current_);
    }
}

void CShapeContainer::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    if (current_ == nullptr) {
        return;
    }
    // The lanes are fixed once the lane line exists.
    if ((current_->Kind() == kLeftLane || current_->Kind() == kRightLane) && CountShapes(kLaneLine) > 0) {
        return;
    }
    current_->OnMouseMove(flags, x, y);
}

void CShapeContainer::TrackPointer(int32_t flags, int32_t x, int32_t y) {
    {
        // DrawLaneGuides reads this point on the drawing thread under the same lock. The inner
        // block releases the lock before the shape is called.
        CEngineMutexLock hold(&lock_, true);
        lastPointer_ = FloatPoint{static_cast<float>(x), static_cast<float>(y)};
    }
    if (current_ != nullptr) {
        current_->TrackPointer(flags, x, y);
    }
}

void CShapeContainer::OnRButtonUp(int32_t flags, int32_t x, int32_t y) {
    if (current_ != nullptr) {
        current_->OnRButtonUp(flags, x, y);
    }
}

// ---- drawing ----

void CShapeContainer::DrawPointMarks(CDrawContext* context, CShapeBase& shape, DrawColour& colour) {
    std::vector<Point> points;
    shape.CopyPointsTo(points);
    // Marks are drawn for two-point shapes and no others. Each covers 2 pixels on every side of
    // its point: (50,40) gives the corners (48,38) and (52,42).
    if (points.size() != 2) {
        return;
    }
    if (shape.IsHighlighted()) {
        colour.green = 255.0f;
    } else {
        colour.blue = 255.0f;
    }
    for (const Point& point : points) {
        const FloatPoint corner1{static_cast<float>(point.x - 2), static_cast<float>(point.y - 2)};
        const FloatPoint corner2{static_cast<float>(point.x + 2), static_cast<float>(point.y + 2)};
        context->DrawPointMark(&corner1, &corner2, 2.0f, &colour);
    }
}

// The lane guides: the labels of both lanes, the lines that join them and the rubber lines to the
// pointer while they are drawn.
void CShapeContainer::DrawLaneGuides(CDrawContext* context) {
    // Works on copies of the points, which also tell how far the drawing has come: the number of
    // points in each lane decides which labels and lines appear.
    std::vector<Point> left;
    std::vector<Point> right;
    if (CShapeBase* lane = FindShape(kLeftLane, 0)) {
        lane->CopyPointsTo(left);
    }
    if (CShapeBase* lane = FindShape(kRightLane, 0)) {
        lane->CopyPointsTo(right);
    }
    FontRecord font;
    font.colour = kLaneGuideColour;
    std::snprintf(font.fontName, sizeof(font.fontName), "%s", kShapeFontName);
    const auto line = [&](FloatPoint p, FloatPoint q) {
        context->DrawLine(&p, &q, 1.0f, &kLaneGuideColour, 1);
    };
    const auto text = [&](FloatPoint at, const std::string& label) {
        context->DrawText(&at, &font, label.c_str(), 0, 1);
    };
    // One point means the left lane is being drawn, so its label sits halfway between that point
    // and the pointer.
    if (left.size() == 1) {
        text(Midpoint(ToFloat(left[0]), lastPointer_), leftLaneText_);
        return;
    }
    if (left.size() < 2) {
        return;
    }
    const FloatPoint leftFirst = ToFloat(left.front());
    const FloatPoint leftLast = ToFloat(left.back());
    text(Midpoint(leftFirst, leftLast), leftLaneText_);
    // The left lane is finished and the right one not begun: both ends are joined to the pointer,
    // to show where the right lane would start.
    if (left.size() == 2 && right.empty()) {
        line(leftFirst, lastPointer_);
        line(leftLast, lastPointer_);
    }
    if (right.empty()) {
        return;
    }
    // First points are joined to each other, and last points likewise. While the right lane has
    // one point, the pointer stands in for its missing end.
    line(leftFirst, ToFloat(right[0]));
    if (right.size() == 1) {
        text(Midpoint(lastPointer_, ToFloat(right[0])), rightLaneText_);
        line(leftLast, lastPointer_);
    } else if (right.size() == 2) {
        line(leftLast, ToFloat(right[1]));
        FloatPoint at = Midpoint(ToFloat(right[0]), ToFloat(right[1]));
        // Keeps the label off the right border: in a window 640 wide, a label at x=630 has 10
        // pixels left and moves to 618. A width of 0 means that no window has been set yet, and
        // the label stays put.
        if (window_.width > 0 && static_cast<float>(window_.width) - at.x <= 12.0f) {
            at.x -= 12.0f;
        }
        text(at, rightLaneText_);
    }
}

void CShapeContainer::Draw(CDrawContext* context) {
    if (context == nullptr) {
        return;
    }
    // Held for the whole frame, so DeleteAt and RemoveAllShapes on another thread wait until the
    // last shape is drawn.
    CEngineMutexLock hold(&lock_, true);
    DrawColour markColour{1.0f, 0.0f, 0.0f, 0.0f};
    if (type_ == 1) {
        // Once per frame rather than once per lane: the guides do not depend on the shape drawn.
        DrawLaneGuides(context);
    }
    // The label is the part of the rule name before the first '&': "12&A" gives "12". A name
    // without '&' gives an empty label.
    const size_t ampersand = ruleName_.find('&');
    const std::string parkingLabel =
        ampersand == std::string::npos ? std::string() : ruleName_.substr(0, ampersand);
    for (const auto& shape : shapes_) {
        if (!shape) {
            break;
        }
        if (type_ == 0) {
            // In a container of type 0 a shape draws itself only while it is being drawn; after
            // that just its two end marks are shown.
            if (shape->IsDrawing()) {
                shape->Draw(context);
            } else {
                DrawPointMarks(context, *shape, markColour);
            }
            continue;
        }
        if (type_ == 63) {
            // Set again on each frame, so a rule name changed by AssignNames shows up with the
            // next one.
            shape->SetLabel(parkingLabel);
        }
        shape->Draw(context);
    }
}

}  // namespace Ruledraw
