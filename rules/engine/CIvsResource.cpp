/*
 * Keeps the list of shape containers for one video window and converts their points between stored
 * records, whose grid ends at 8191, and window pixels. BuildContainer and ReplaceContainer fill
 * the list, StoreContainer writes shapes back, Draw paints one owner's containers, and the pointer
 * handlers pass events to the current container and report to the owner. current_ and saved_ point
 * into the list without owning anything, so they must be cleared or moved before their container
 * is destroyed. lock_ is recursive, so a method holding it can call another that takes it. Points
 * can be converted only while the window reports a video size.
 */
#include "rules/engine/CIvsResource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "interfaces/Ruledraw/IVideoWindow.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/DebugText.h"
#include "rules/engine/IntegerGeometry.h"
#include "rules/engine/RuleShapeTables.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Ruledraw {
namespace {

constexpr size_t kConversionTextSize = 500;
// The owner receives exactly these letters, both in OutputRuleRect and in AddSingleShape, so
// changing the spelling here changes the name it gets for type 29.
constexpr const char* kManualEvidence = "MannualEvidence";

// Copies bytes instead of casting the pointer, because an offset into a byte record need not be
// aligned for an int32_t. There is no length to check against: the caller must know that the part
// reaches at least offset + 4 bytes.
int32_t IntAt(const uint8_t* part, int32_t offset) {
    int32_t value = 0;
    std::memcpy(&value, part + offset, sizeof(value));
    return value;
}

// Uses the same byte order in memory as IntAt, so a value written here reads back unchanged.
void PutInt(uint8_t* part, int32_t offset, int32_t value) {
    std::memcpy(part + offset, &value, sizeof(value));
}

// Reads of a text field stop after 128 bytes even when no zero is found. Writes clear all 128 and
// copy at most 127, which leaves a terminating zero.
constexpr size_t kTextFieldSize = 128;

// The counting area's part.
constexpr int32_t kCountingAreaOffset = 136;
// The arrow has the same layout as a polygon field, a count word followed directly by its points,
// so it can be written back as an ordinary PointField.
constexpr int32_t kCountingArrowCount = 380;
constexpr int32_t kCountingArrow = 384;
// There are 240 bytes between the arrow's first point at 384 and this word, room for 30 points of
// two 32-bit numbers. StoreContainer clears kPolygonRoom points from 384 on, so a larger room
// would wipe the direction.
constexpr int32_t kCountingDirectionOffset = 624;
// The value 1 selects the arrow rectangle and any other value the parallel-edge shape. It is
// consulted only when the part does not describe a plain region.
constexpr int32_t kCountingAreaShapeOffset = 628;

// Truncation toward zero; a value beyond int32 (a point far outside a tiny window) saturates.
int32_t Truncate(double value) {
    constexpr double kLowest = -2147483648.0;
    constexpr double kHighest = 2147483647.0;
    // The clamp has to come before the cast, because casting a double outside the int32_t range is
    // undefined behaviour. For example, 3e9 becomes 2147483647, 12.9 becomes 12 and -0.4 becomes
    // 0.
    return static_cast<int32_t>(std::clamp(value, kLowest, kHighest));
}

}  // namespace

// A null window is accepted, but ReadVideoSize then reports no size and every point conversion
// fails. BuildContainer and ReplaceContainer also refuse to work as long as owner_ is null.
CIvsResource::CIvsResource(IVideoWindow* window) : window_(window) {}

CIvsResource::~CIvsResource() {
    owner_ = nullptr;
    lastObjectText_.clear();
    ClearContainers();
}

// ---- the container list ----

int32_t CIvsResource::AppendContainer(CShapeContainer* container) {
    CEngineMutexLock hold(&lock_, true);
    // The list takes ownership of the pointer. A null pointer is stored as well and uses up an
    // index, so code that walks the list has to test each entry before using it.
    containers_.emplace_back(container);
    return static_cast<int32_t>(containers_.size()) - 1;
}

// Erasing moves the later containers down by one, so an index kept from before may name another
// container: after deleting 1 out of 0 to 3, the former 2 is found at 1.
bool CIvsResource::DeleteContainer(int32_t index) {
    CEngineMutexLock hold(&lock_, true);
    if (index < 0 || static_cast<size_t>(index) >= containers_.size()) {
        return false;
    }
    CShapeContainer* doomed = containers_[static_cast<size_t>(index)].get();
    // Neither current_ nor saved_ owns its container. Both are cleared before erase destroys it,
    // otherwise the next pointer event or frame would use freed memory.
    if (current_ == doomed) {
        current_ = nullptr;
    }
    if (saved_ == doomed) {
        saved_ = nullptr;
    }
    containers_.erase(containers_.begin() + index);
    return true;
}

// The ruler names go together with the containers, because they describe rulers inside the
// calibration container. Any container pointer or reference a caller still holds is dead after
// this call.
void CIvsResource::ClearContainers() {
    CEngineMutexLock hold(&lock_, true);
    current_ = nullptr;
    saved_ = nullptr;
    containers_.clear();
    rulerNames_.clear();
}

int32_t CIvsResource::ContainerCount() {
    CEngineMutexLock hold(&lock_, true);
    return static_cast<int32_t>(containers_.size());
}

// The lock covers the lookup only. The returned pointer remains the list's property and ends with
// the container, so a caller that must keep the container alive while using it has to hold lock_
// around both, as GetRectPoints does.
CShapeContainer* CIvsResource::ContainerAt(int32_t index) {
    CEngineMutexLock hold(&lock_, true);
    if (index < 0 || static_cast<size_t>(index) >= containers_.size()) {
        return nullptr;
    }
    return containers_[static_cast<size_t>(index)].get();
}

// Moves only the pointer. Highlights and shape states stay as they are, unlike in SelectContainer.
// The container should be one from the list, since the methods that remove list entries are what
// keeps this pointer valid.
void CIvsResource::SetCurrentContainer(CShapeContainer* container) {
    CEngineMutexLock hold(&lock_, true);
    current_ = container;
}

void CIvsResource::SetSavedContainer(CShapeContainer* container) {
    CEngineMutexLock hold(&lock_, true);
    saved_ = container;
}

// Affects only Draw's walk over the list. A filter that is the current container is painted after
// that walk whatever this switch says, provided it is enabled.
void CIvsResource::SetDoubleFilter(bool on) {
    CEngineMutexLock hold(&lock_, true);
    doubleFilter_ = on;
}

// ---- containers from record parts and back ----

int32_t CIvsResource::LimitOf(int32_t pointLimit) const {
    // kLineMaxLimit and kRegionMaxLimit are markers, not numbers of points. They are resolved at
    // the moment a shape is created, so SetMaxPoints has to run before the shapes that should get
    // the new limits.
    if (pointLimit == kLineMaxLimit) {
        return lineMax_;
    }
    return pointLimit == kRegionMaxLimit ? regionMax_ : pointLimit;
}

// The stored count is clamped before it sizes the vector or the copy, so a damaged record cannot
// make the read run past the polygon's room: a count of -5 gives no points, and one that is too
// large gives kPolygonRoom points. The result is in window pixels.
std::vector<Point> CIvsResource::ReadPoints(const uint8_t* part, int32_t countOffset, int32_t pointsOffset) {
    const int32_t count = std::clamp(IntAt(part, countOffset), 0, ScenekitApi::kPolygonRoom);
    std::vector<Point> points(static_cast<size_t>(count));
    if (count > 0) {
        std::memcpy(points.data(), part + pointsOffset, points.size() * sizeof(Point));
    }
    // Without a video size the grid points cannot be placed: the shape starts empty.
    if (count > 0 && !ConvertPoints(points.data(), count, kGridToPixels)) {
        points.clear();
    }
    return points;
}

// An empty vector is passed on as a null pointer with count 0, the same form AddRuler uses for a
// shape that is still to be drawn.
void CIvsResource::AddShape(CShapeContainer& container, int32_t kind, int32_t pointLimit,
                            const std::vector<Point>& points) {
    container.CreateShape(kind, LimitOf(pointLimit), points.empty() ? nullptr : points.data(),
                          static_cast<int32_t>(points.size()));
}

// The table is asked first and covers types with one shape, one polygon field and one source for
// the direction. The switch handles types that need several shapes or must choose between them. A
// type found in the table never reaches the switch, so adding a row for a type that has a case
// below disables that case.
void CIvsResource::BuildShapes(CShapeContainer& container, int32_t type, const uint8_t* part,
                               const std::string& name) {
    using namespace ScenekitApi;
    if (const SimpleShapeRow* row = FindSimpleShapeRow(type)) {
        AddShape(container, row->kind, row->pointLimit,
                 ReadPoints(part, row->countOffset, row->pointsOffset));
        container.AssignNames(name, -1, 0, container.OwnerId());
        switch (row->direction) {
            case DirectionSource::kPartWord:
                container.SetDirection(IntAt(part, 0), -1, 0);
                break;
            case DirectionSource::kThree:
                container.SetDirection(3, -1, 0);
                break;
            case DirectionSource::kMinusOne:
                container.SetDirection(-1, -1, 0);
                break;
            case DirectionSource::kNone:
                break;
        }
        return;
    }
    switch (type) {
        case 2: {
            // Exclude regions only exist inside a detect region.
            if (IntAt(part, Module::kDetectRegion) <= 0) {
                break;
            }
            AddShape(container, kDetectRegion, kRegionMaxLimit,
                     ReadPoints(part, Module::kDetectRegion, Module::kDetectRegion + 4));
            // Clamping keeps the loop inside the record's array of exclude regions. Region i
            // starts kPolygonSize * i bytes after the first, with its count in the first four
            // bytes and the points after it.
            const int32_t excludes = std::clamp(IntAt(part, Module::kExcludeCount), 0, Module::kExcludeRoom);
            for (int32_t i = 0; i < excludes; ++i) {
                const int32_t item = Module::kExcludeRegions + kPolygonSize * i;
                AddShape(container, kExcludeRegion, kRegionMaxLimit, ReadPoints(part, item, item + 4));
            }
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        }
        case kFenceContainer: {
            // The field at 4 must become shape 0 and the one at 248 shape 1: the names below and
            // the save in StoreContainer both rely on these indices. The fields lie 244 bytes
            // apart, a four-byte count and 240 bytes of points. The word at 0, in front of both,
            // is the direction.
            AddShape(container, kFenceLine, kLineMaxLimit, ReadPoints(part, 4, 8));
            AddShape(container, kFenceLine, kLineMaxLimit, ReadPoints(part, 248, 252));
            container.AssignNames(name, -1, 0, container.OwnerId());
            const std::string up =
                engine_ != nullptr ? engine_->TranslateText("UpstairsLine") : "UpstairsLine";
            const std::string down =
                engine_ != nullptr ? engine_->TranslateText("DownstairsLine") : "DownstairsLine";
            // Comes after AssignNames, so that the separate names are the last ones set. Without
            // an engine the texts are not translated, and a fence named "A" gets the lines
            // "AUpstairsLine" and "ADownstairsLine".
            container.FindShape(kFenceLine, 0)->SetName(name + up);
            container.FindShape(kFenceLine, 1)->SetName(name + down);
            container.SetDirection(IntAt(part, 0), kFenceLine, 0);
            break;
        }
        case 1:
            BuildLanes(container, part, name);
            break;
        case kCountingContainer:
            BuildCountingArea(container, part, name);
            break;
        case kCalibrationContainer: {
            AddShape(container, kCalibrateRegion, kRegionMaxLimit,
                     ReadPoints(part, Global::kSceneArea, Global::kSceneArea + 4));
            container.AssignNames(name, -1, 0, container.OwnerId());
            current_ = &container;
            const int32_t rulers = std::clamp(IntAt(part, Global::kSceneRulerCount), 0, Global::kRulerRoom);
            for (int32_t i = 0; i < rulers; ++i) {
                // The first 16 bytes of a ruler record are its two end points, x before y. Any
                // type text other than "Horizontal" gives a vertical ruler. If the ends cannot be
                // converted, the ruler is still created, without points, and its name is still
                // listed, so the list of names keeps one entry for each record read.
                const uint8_t* ruler = part + Global::kSceneRulers + Global::kRulerSize * i;
                const char* typeName = reinterpret_cast<const char*>(ruler + Global::kRulerTypeName);
                const std::string rulerType(typeName, strnlen(typeName, 128));
                rulerNames_.push_back(rulerType);
                std::vector<Point> ends{{IntAt(ruler, 0), IntAt(ruler, 4)},
                                        {IntAt(ruler, 8), IntAt(ruler, 12)}};
                if (!ConvertPoints(ends.data(), 2, kGridToPixels)) {
                    ends.clear();
                }
                AddShape(container, rulerType == "Horizontal" ? kHorizontalRuler : kVerticalRuler, 2, ends);
            }
            break;
        }
        case 46:
            // The part is a single lane entry here, so the offset counts from its start.
            // StoreContainer is given the enclosing record for this type and therefore adds kLanes
            // to the same offset.
            AddShape(container, kLaneLine, 2,
                     ReadPoints(part, Global::kLaneDetectLine, Global::kLaneDetectLine + 4));
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        case 54:
            // Here too the part is one entry, with its count at 0. On saving, StoreContainer
            // writes into the array at kStereoEntries of the enclosing record.
            AddShape(container, kPlainRect, 2, ReadPoints(part, 0, 4));
            container.SetKindColourMode(kPlainRect, 1);
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        case 63:
            AddShape(container, kRegionShape, kRegionMaxLimit,
                     ReadPoints(part, Global::kParkingArea, Global::kParkingArea + 4));
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        // The word at 0 is the point count of the line at 4 onward in one case and a mere choice
        // in the other: if it is not zero, the line field is read. Otherwise a non-zero word at
        // 248 selects the region field at 252. The line wins when both are set, and with neither
        // the container gets no shape.
        case 53:
            // A standing rule is watched on a line or in a region, whichever its part holds.
            if (IntAt(part, 0) != 0) {
                AddShape(container, kLineShape, kLineMaxLimit, ReadPoints(part, 4, 8));
            } else if (IntAt(part, 248) != 0) {
                AddShape(container, kRegionShape, kLineMaxLimit, ReadPoints(part, 252, 256));
            }
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        default:
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
    }
}

void CIvsResource::BuildLanes(CShapeContainer& container, const uint8_t* part, const std::string& name) {
    using namespace ScenekitApi::Global;
    // A name containing "_line" asks for the detect line alone. "lane1_line" gives one shape of
    // that name, even when the record holds no points for it. "lane1" gives a left and a right
    // lane and, if the record has a detect line, a third shape named "lane1_line".
    const bool onlyDetectLine = name.find("_line") != std::string::npos;
    const bool hasDetectLine = IntAt(part, kLaneDetectLine) != 0 || onlyDetectLine;
    if (hasDetectLine) {
        AddShape(container, kLaneLine, kLineMaxLimit, ReadPoints(part, kLaneDetectLine, kLaneDetectLine + 4));
    }
    const std::string detectName = onlyDetectLine ? name : name + "_line";
    if (!onlyDetectLine) {
        AddShape(container, kLeftLane, kLineMaxLimit, ReadPoints(part, kLaneLeftLine, kLaneLeftLine + 4));
        AddShape(container, kRightLane, kLineMaxLimit, ReadPoints(part, kLaneRightLine, kLaneRightLine + 4));
        container.SetDirection(3, kLeftLane, 0);
        container.SetDirection(3, kRightLane, 0);
        // The lane number is kept as the container's id, and TakeLanes writes it back from there.
        container.SetContainerId(IntAt(part, kLaneNumber));
        container.AssignNames(name, -1, 0, container.OwnerId());
        container.SetLaneStyle(name, IntAt(part, kLaneLeftLineStyle), 0, 0, "eLeftLane");
        container.SetLaneStyle(name, IntAt(part, kLaneRightLineStyle), 0, 0, "eRightLane");
    }
    // The detect line is named last. AssignNames above works with the plain lane name, and running
    // it after this step could replace the name by which the line is found.
    if (hasDetectLine) {
        container.FindShape(kLaneLine, 0)->SetName(detectName);
    }
}

// Chooses between three shapes. A part whose text is not "Entrance" and whose direction is -1 is a
// plain region. In all other cases the shape word decides between the arrow rectangle and the
// parallel-edge shape, and the direction is worked out again from the arrow if there is a usable
// one, replacing the stored value.
void CIvsResource::BuildCountingArea(CShapeContainer& container, const uint8_t* part,
                                     const std::string& name) {
    std::vector<Point> area = ReadPoints(part, kCountingAreaOffset, kCountingAreaOffset + 4);
    const int32_t arrowCount = IntAt(part, kCountingArrowCount);
    Point arrow[2] = {{IntAt(part, kCountingArrow), IntAt(part, kCountingArrow + 4)},
                      {IntAt(part, kCountingArrow + 8), IntAt(part, kCountingArrow + 12)}};
    // An arrow is used only when it has exactly two points and both could be converted. Otherwise
    // the stored direction stays in force and no lane points are set.
    const bool arrowKnown = arrowCount == 2 && ConvertPoints(arrow, 2, kGridToPixels);
    const char* typeText = reinterpret_cast<const char*>(part);
    const bool entrance = std::string(typeText, strnlen(typeText, kTextFieldSize)) == "Entrance";
    int32_t direction = IntAt(part, kCountingDirectionOffset);
    int32_t kind = kRegionShape;
    if (!entrance && direction == -1) {
        AddShape(container, kRegionShape, kRegionMaxLimit, area);
    } else {
        kind = IntAt(part, kCountingAreaShapeOffset) == 1 ? kArrowRectShape : kParallelEdgeShape;
        if (kind == kParallelEdgeShape && arrowKnown) {
            // Direction 0 means that the arrow's first point has the smaller y. In the other case
            // the ends are swapped, so the first one never has the larger y afterwards: (100,300)
            // to (100,50) gives direction 1 and is handed on as (100,50) to (100,300).
            direction = arrow[0].y < arrow[1].y ? 0 : 1;
            if (direction == 1) {
                std::swap(arrow[0], arrow[1]);
            }
            // Swapping corners 1 and 3 walks the outline the other way round while corner 0 stays
            // in place. It is done when edge 0-1 is vertical or edge 0-3 horizontal: (0,0),
            // (0,50), (80,50), (80,0) becomes (0,0), (80,0), (80,50), (0,50), so that edge 0-1 is
            // horizontal.
            if (area.size() == 4 && (area[0].x == area[1].x || area[0].y == area[3].y)) {
                std::swap(area[1], area[3]);
            }
        } else if (kind == kArrowRectShape && area.size() == 4 && arrowKnown) {
            // Only the arrow's start is tested, against the line from corner 0 to corner 1. The
            // arrow's end has no influence on the direction of this shape.
            direction =
                IsLeftOfDirectedLine(area[0].x, area[0].y, area[1].x, area[1].y, arrow[0].x, arrow[0].y) ? 0
                                                                                                         : 1;
        }
        if (arrowKnown) {
            container.SetLanePoints(arrow, 2);
        }
        AddShape(container, kind, kRegionMaxLimit, area);
    }
    container.SetDirection(direction, -1, 0);
    container.AssignNames(name, -1, 0, container.OwnerId());
}

// Only collects what is to be written and leaves the record alone. A lane needs both sides, so
// unequal numbers of left and right lanes return false, and StoreContainer gives up before it has
// changed anything.
bool CIvsResource::TakeLanes(CShapeContainer& container, PartWrites& writes) {
    using namespace ScenekitApi::Global;
    const int32_t lefts = container.CountShapes(kLeftLane);
    if (lefts != container.CountShapes(kRightLane)) {
        return false;
    }
    const int32_t lanes = std::min(lefts, kLaneRoom);
    writes.words.emplace_back(kLaneCount, lanes);
    for (int32_t i = 0; i < lanes; ++i) {
        const int32_t lane = kLanes + kLaneSize * i;
        Take(container, writes, kLeftLane, 0, lane + kLaneLeftLine, lane + kLaneLeftLine + 4);
        writes.words.emplace_back(lane + kLaneLeftLineStyle, container.GetKindLineStyle(kLeftLane));
        Take(container, writes, kRightLane, 0, lane + kLaneRightLine, lane + kLaneRightLine + 4);
        writes.words.emplace_back(lane + kLaneRightLineStyle, container.GetKindLineStyle(kRightLane));
        if (container.FindShape(kLaneLine, 0) != nullptr) {
            Take(container, writes, kLaneLine, 0, lane + kLaneDetectLine, lane + kLaneDetectLine + 4);
        } else {
            // A lane without a detect line still contributes an empty field. Writing it sets the
            // count to 0 and clears the points, so a line from an earlier save does not survive in
            // the record.
            writes.fields.push_back(PointField{lane + kLaneDetectLine, lane + kLaneDetectLine + 4, {}});
        }
        writes.words.emplace_back(lane + kLaneNumber, container.ContainerId());
    }
    return true;
}

void CIvsResource::TakeCountingArea(CShapeContainer& container, const uint8_t* part, PartWrites& writes) {
    const char* typeText = reinterpret_cast<const char*>(part);
    const bool entrance = std::string(typeText, strnlen(typeText, kTextFieldSize)) == "Entrance";
    // The branch follows the record as it stands before the save, not the container. The part must
    // therefore still carry the type text and direction that fit the shape the container was built
    // with.
    if (!entrance && IntAt(part, kCountingDirectionOffset) == -1) {
        Take(container, writes, kRegionShape, 0, kCountingAreaOffset, kCountingAreaOffset + 4);
        // Take adds no field when the shape is absent, hence the test for an empty list. The text
        // becomes "Region" only for an area of three or more points. With fewer, the text in the
        // record stays as it was.
        if (!writes.fields.empty() && writes.fields.back().points.size() >= 3) {
            writes.texts.emplace_back(0, "Region");
        }
        return;
    }
    const int32_t kind =
        container.FindShape(kArrowRectShape, 0) != nullptr ? kArrowRectShape : kParallelEdgeShape;
    // Take may add nothing, and the last field in the list would then belong to something else.
    // Comparing the sizes shows whether the field at the end is the area just read.
    const size_t before = writes.fields.size();
    Take(container, writes, kind, 0, kCountingAreaOffset, kCountingAreaOffset + 4);
    if (kind == kArrowRectShape && writes.fields.size() > before && writes.fields.back().points.size() == 4) {
        // Stored as a parallelogram.
        std::vector<Point>& p = writes.fields.back().points;
        // The fourth corner is replaced by corner 2 plus corner 0 minus corner 1. Corners (0,0),
        // (100,0) and (120,50) give (20,50), whatever was there before. This happens in window
        // pixels, before StoreContainer converts the field to the grid.
        p[3] = Point{p[2].x + p[0].x - p[1].x, p[2].y + p[0].y - p[1].y};
    }
    Point arrow[2] = {};
    int32_t two = 2;
    if (container.GetShapePoints(arrow, &two, kind, 0)) {
        writes.fields.push_back(PointField{kCountingArrowCount, kCountingArrow, {arrow[0], arrow[1]}});
    }
    writes.texts.emplace_back(0, "Entrance");
}

// Returns the new container's index, or -1 when there is no owner. If the allocation fails, an
// empty slot is appended and its index returned, so an index alone does not prove that there is a
// container behind it.
int32_t CIvsResource::BuildContainer(int32_t type, void* part, const std::string& name, int32_t ownerId,
                                     bool enable) {
    if (owner_.load() == nullptr) {
        DebugText("m_pParentPointer is NULL!\n");
        return -1;
    }
    CEngineMutexLock hold(&lock_, true);
    auto* container = new (std::nothrow) CShapeContainer(type, containerValue_, ownerId, engine_);
    // The container joins the list before it has any shapes. lock_ is already held and stays held
    // until the method returns, so Draw on another thread cannot meet it half built.
    const int32_t index = AppendContainer(container);
    if (container == nullptr) {
        return index;
    }
    if (part == nullptr && type == 37) {
        return -1;  // the container stays in the list
    }
    if (part != nullptr) {
        // BuildFreeShapes returns false for a type it does not handle, without having touched the
        // container, and only then does BuildShapes get its turn.
        if (!BuildFreeShapes(*container, type, static_cast<const uint8_t*>(part), name)) {
            BuildShapes(*container, type, static_cast<const uint8_t*>(part), name);
        }
    } else {
        AddEmptyFreeShape(*container, type, name);
    }
    if (type == 1 && name.find("_line") != std::string::npos) {
        // A lane that is only a detect line takes the video area at the next change of size.
        return index;
    }
    container->SetOwnerId(ownerId, -1, 0);
    container->SetEnabled(enable);
    // SetWindowSize reaches only containers that are in the list at that moment. A container built
    // later has to be given the present area here.
    container->SetWindowRect(areaX_, areaY_, areaWidth_, areaHeight_, false);
    if (BecomesCurrentWhenBuilt(type)) {
        current_ = container;
    }
    return index;
}

// Reads a shape's points into a field to be written; nothing when there is no such shape.
void CIvsResource::Take(CShapeContainer& container, PartWrites& writes, int32_t kind, int32_t shapeIndex,
                        int32_t countOffset, int32_t pointsOffset) {
    Point points[ScenekitApi::kPolygonRoom] = {};
    // Goes in as the room in the array and comes back as the number of points filled in.
    int32_t count = ScenekitApi::kPolygonRoom;
    if (container.GetShapePoints(points, &count, kind, shapeIndex)) {
        writes.fields.push_back(
            PointField{countOffset, pointsOffset, std::vector<Point>(points, points + count)});
    }
}

// Works in two stages. First all points, words and texts are collected and converted, and only
// then is the record written, so a result of -1 means that not a byte of it has changed. The
// result is 1 on success, also for a type that has nothing to write.
int32_t CIvsResource::StoreContainer(int32_t index, void* part) {
    using namespace ScenekitApi;
    CShapeContainer* container = ContainerAt(index);
    if (container == nullptr || part == nullptr) {
        return -1;
    }
    auto* bytes = static_cast<uint8_t*>(part);
    PartWrites writes;
    const auto take = [&](int32_t kind, int32_t shapeIndex, int32_t countOffset, int32_t pointsOffset) {
        Take(*container, writes, kind, shapeIndex, countOffset, pointsOffset);
    };
    const int32_t type = container->Type();
    bool rulerRecords = false;
    if (const SimpleShapeRow* row = FindSimpleShapeRow(type)) {
        take(row->kind, 0, row->countOffset, row->pointsOffset);
    } else if (type == 2) {
        take(kDetectRegion, 0, Module::kDetectRegion, Module::kDetectRegion + 4);
        take(kTrackRegion, 0, Module::kTrackRegion, Module::kTrackRegion + 4);
        // The number of exclude regions comes from the record, so its count must be up to date
        // before the save. A region that the container does not have adds no write, and its bytes
        // in the record stay as they were.
        const int32_t excludes = std::clamp(IntAt(bytes, Module::kExcludeCount), 0, Module::kExcludeRoom);
        for (int32_t i = 0; i < excludes; ++i) {
            const int32_t item = Module::kExcludeRegions + kPolygonSize * i;
            take(kExcludeRegion, i, item, item + 4);
        }
    } else if (type == 1) {
        if (!TakeLanes(*container, writes)) {
            return -1;
        }
    } else if (type == kFenceContainer) {
        take(kFenceLine, 0, 4, 8);
        take(kFenceLine, 1, 248, 252);
    } else if (type == kCountingContainer) {
        TakeCountingArea(*container, bytes, writes);
    } else if (type == kCalibrationContainer) {
        take(kCalibrateRegion, 0, Global::kSceneArea, Global::kSceneArea + 4);
        rulerRecords = container->CountShapes(kHorizontalRuler) + container->CountShapes(kVerticalRuler) > 0;
    } else if (type == 46) {
        // A container of this type stands for one lane, so it fills the first entry of the lane
        // array and sets the number of lanes to 1.
        take(kLaneLine, 0, Global::kLanes + Global::kLaneDetectLine,
             Global::kLanes + Global::kLaneDetectLine + 4);
        writes.words.emplace_back(Global::kLaneCount, 1);
    } else if (type == 53) {
        if (IntAt(bytes, 0) != 0) {
            take(kLineShape, 0, 4, 8);
        } else if (IntAt(bytes, 248) != 0) {
            take(kRegionShape, 0, 252, 256);
        }
    } else if (type == 54) {
        const int32_t entries = std::min(container->CountShapes(kPlainRect), Global::kStereoRoom);
        for (int32_t i = 0; i < entries; ++i) {
            const int32_t entry = Global::kStereoEntries + Global::kStereoSize * i;
            take(kPlainRect, 0, entry, entry + 4);
        }
    } else if (type == 63) {
        take(kRegionShape, 0, Global::kParkingArea, Global::kParkingArea + 4);
        if (CShapeBase* space = container->FindShape(kRegionShape, 0)) {
            writes.texts.emplace_back(Global::kParkingName, space->Name());
        }
    }
    // Every region is converted, short ones too; without a video size nothing is written, so
    // window pixels never reach the record as grid values.
    for (PointField& field : writes.fields) {
        // Empty fields are passed over because they hold no coordinates. A save that only clears
        // fields thus works even when no video size is known.
        if (!field.points.empty() &&
            !ConvertPoints(field.points.data(), static_cast<int32_t>(field.points.size()), kPixelsToGrid)) {
            return -1;
        }
    }
    RulerRecord rulers[Global::kRulerRoom] = {};
    int32_t rulerCount = 0;
    // The rulers are converted into a local array for the same reason as the fields above: a
    // failure halfway must not leave the record partly changed.
    if (rulerRecords && !StoreRulers(*container, rulers, &rulerCount)) {
        return -1;
    }
    for (const PointField& field : writes.fields) {
        PutInt(bytes, field.countOffset, static_cast<int32_t>(field.points.size()));
        // The whole room is cleared, not just the part about to be filled. When a polygon shrinks
        // from six points to four, the two old points would otherwise remain behind the new count.
        std::memset(bytes + field.pointsOffset, 0, sizeof(Point) * kPolygonRoom);
        if (!field.points.empty()) {
            std::memcpy(bytes + field.pointsOffset, field.points.data(), field.points.size() * sizeof(Point));
        }
    }
    for (const auto& [offset, value] : writes.words) {
        PutInt(bytes, offset, value);
    }
    for (const auto& [offset, text] : writes.texts) {
        char* field = reinterpret_cast<char*>(bytes + offset);
        std::memset(field, 0, kTextFieldSize);
        // The field has just been filled with zeros and at most 127 bytes are copied, so the text
        // stays terminated. A longer name is cut.
        std::memcpy(field, text.data(), std::min(text.size(), kTextFieldSize - 1));
    }
    if (rulerRecords) {
        PutInt(bytes, Global::kSceneRulerCount, rulerCount);
        // Only as many records as the new count are copied. Ruler records beyond it keep their old
        // bytes, so readers must go by the count.
        std::memcpy(bytes + Global::kSceneRulers, rulers,
                    sizeof(RulerRecord) * static_cast<size_t>(rulerCount));
    }
    return 1;
}

// Converts the two end points of each ruler to the grid and takes the remaining members over as
// the container reported them. It returns false only when a conversion fails, which makes
// StoreContainer abandon the save.
bool CIvsResource::StoreRulers(CShapeContainer& container, RulerRecord* rulers, int32_t* count) {
    using namespace ScenekitApi;
    int32_t reported = 0;
    RulerRecord all[64] = {};
    // The array has 64 entries and GetRulerRecords is not told its size, so a container with more
    // shapes than that is not asked at all. This case and a refused request both count as no
    // rulers: the save goes on with a count of 0.
    if (container.ShapeCount() > 64 || !container.GetRulerRecords(all, &reported)) {
        *count = 0;
        return true;
    }
    *count = std::clamp(reported, 0, Global::kRulerRoom);
    for (int32_t i = 0; i < *count; ++i) {
        Point ends[2] = {{all[i].x1, all[i].y1}, {all[i].x2, all[i].y2}};
        if (!ConvertPoints(ends, 2, kPixelsToGrid)) {
            return false;
        }
        rulers[i] = all[i];
        rulers[i].x1 = ends[0].x;
        rulers[i].y1 = ends[0].y;
        rulers[i].x2 = ends[1].x;
        rulers[i].y2 = ends[1].y;
    }
    return true;
}

void CIvsResource::AddEmptyShapes(CShapeContainer& container, int32_t type, const uint8_t* part,
                                  const std::string& name, int32_t direction) {
    // The part may be null, and each word then reads as 0. A counting area without a part
    // therefore becomes a parallel-edge shape: the direction 0 is not -1, so it is no region, and
    // the shape word 0 is not 1.
    const auto word = [&](int32_t offset) { return part != nullptr ? IntAt(part, offset) : 0; };
    if (const EmptyShapeRow* row = FindEmptyShapeRow(type)) {
        AddShape(container, row->kind, row->pointLimit, {});
        container.AssignNames(name, -1, 0, container.OwnerId());
        if (row->direction == DirectionSource::kPartWord) {
            container.SetDirection(word(0), -1, 0);
        } else if (row->direction == DirectionSource::kThree) {
            container.SetDirection(3, -1, 0);
        } else if (row->direction == DirectionSource::kMinusOne) {
            container.SetDirection(-1, -1, 0);
        }
        if (row->becomesCurrent) {
            current_ = &container;
        }
        return;
    }
    switch (type) {
        case 1: {
            // "text@7": both lanes are named "text7", and 7 is the lane number.
            const size_t at = name.find('@');
            const std::string laneName =
                at == std::string::npos ? name : name.substr(0, at) + name.substr(at + 1);
            AddShape(container, kLeftLane, kLineMaxLimit, {});
            AddShape(container, kRightLane, kLineMaxLimit, {});
            container.SetDirection(3, -1, 0);
            container.AssignNames(laneName, -1, 0, container.OwnerId());
            if (at != std::string::npos) {
                // Without digits after the '@', atoi gives 0 and the container gets the id 0. A
                // name without '@' leaves the id alone.
                container.SetContainerId(std::atoi(name.c_str() + at + 1));
            }
            container.SetLaneStyle(laneName, word(ScenekitApi::Global::kLaneLeftLineStyle), 0, 0,
                                   "eLeftLane");
            container.SetLaneStyle(laneName, word(ScenekitApi::Global::kLaneRightLineStyle), 0, 0,
                                   "eRightLane");
            break;
        }
        case kFenceContainer: {
            AddShape(container, kFenceLine, kLineMaxLimit, {});
            AddShape(container, kFenceLine, kLineMaxLimit, {});
            const std::string up =
                engine_ != nullptr ? engine_->TranslateText("UpstairsLine") : "UpstairsLine";
            const std::string down =
                engine_ != nullptr ? engine_->TranslateText("DownstairsLine") : "DownstairsLine";
            container.FindShape(kFenceLine, 0)->SetName(name + up);
            container.FindShape(kFenceLine, 1)->SetName(name + down);
            container.SetDirection(word(0), kFenceLine, 0);
            break;
        }
        case kCountingContainer: {
            const char* typeText = part != nullptr ? reinterpret_cast<const char*>(part) : "";
            const bool entrance = std::string(typeText, strnlen(typeText, kTextFieldSize)) == "Entrance";
            const bool region = !entrance && word(kCountingDirectionOffset) == -1;
            const int32_t kind = region                                ? kRegionShape
                                 : word(kCountingAreaShapeOffset) == 1 ? kArrowRectShape
                                                                       : kParallelEdgeShape;
            AddShape(container, kind, kRegionMaxLimit, {});
            // This is the one case that uses the direction passed in by the caller. The others
            // take theirs from the part, use a fixed value or set none.
            container.SetDirection(direction, -1, 0);
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        }
        case 53:
            if (word(0) != 0) {
                AddShape(container, kLineShape, kLineMaxLimit, {});
            } else if (word(248) != 0) {
                AddShape(container, kRegionShape, kLineMaxLimit, {});
            }
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        default:
            break;
    }
}

// Puts a new container without points into the slot of the old one, so indices held by callers
// stay good, which deleting and appending would not achieve. A bad index, an absent owner or a
// failed allocation returns false and leaves the list as it was.
bool CIvsResource::ReplaceContainer(int32_t index, int32_t type, void* part, const std::string& name,
                                    int32_t ownerId, bool enable, int32_t direction) {
    CEngineMutexLock hold(&lock_, true);
    if (index < 0 || static_cast<size_t>(index) >= containers_.size() || owner_.load() == nullptr) {
        return false;
    }
    auto replacement = std::unique_ptr<CShapeContainer>(
        new (std::nothrow) CShapeContainer(type, containerValue_, ownerId, engine_));
    if (!replacement) {
        return false;
    }
    CShapeContainer* old = containers_[static_cast<size_t>(index)].get();
    CShapeContainer* fresh = replacement.get();
    // Has to be noted before AddEmptyShapes runs, because that can already make the new container
    // the current one. Afterwards the comparison would no longer show whether the old one had been
    // current.
    const bool wasCurrent = old != nullptr && old == current_;
    AddEmptyShapes(*fresh, type, static_cast<const uint8_t*>(part), name, direction);
    fresh->SetOwnerId(ownerId, -1, 0);
    fresh->SetEnabled(enable);
    // The empty shapes are drawn in the video as it is now.
    fresh->SetWindowRect(areaX_, areaY_, areaWidth_, areaHeight_, false);
    if (wasCurrent) {
        fresh->SetHighlighted(true, -1, 0);
        current_ = fresh;
    } else if (current_ == old) {
        // Reached when the slot was empty and nothing was current: both pointers are null and so
        // compare equal. The new container then becomes current, but without the highlight.
        current_ = fresh;
    }
    if (saved_ == old && old != nullptr) {
        saved_ = fresh;
    }
    // This assignment destroys the old container, so current_ and saved_ must have been moved to
    // the new one before it.
    containers_[static_cast<size_t>(index)] = std::move(replacement);
    return true;
}

void CIvsResource::FocusContainers(int32_t flag, int32_t type) {
    CEngineMutexLock hold(&lock_, true);
    // For rule rectangles and object sizes, flag decides whether the containers of that type are
    // shown, and the current container plays no part. For other values both parameters are without
    // effect: containers of a different type than the current one are hidden, and the current one
    // is highlighted and shown.
    if (type == kRuleRectContainer || type == kObjectSizeContainer) {
        // Everything is made inactive in a pass of its own first, so that the second pass leaves
        // only the containers of the wanted type selected.
        for (const auto& container : containers_) {
            if (container) {
                container->SetShapeState(kInactive, -1, "");
            }
        }
        for (const auto& container : containers_) {
            if (container && container->Type() == type) {
                container->SetShapeState(kSelected, -1, "");
                container->SetAllVisible(flag != 0);
            }
        }
        return;
    }
    if (current_ == nullptr) {
        return;
    }
    for (const auto& container : containers_) {
        if (container && container->Type() != current_->Type()) {
            container->SetAllVisible(false);
        }
    }
    current_->SetHighlighted(true, -1, 0);
    current_->SetAllVisible(true);
}

// ---- calibration rulers ----

void CIvsResource::AddRuler(bool horizontal) {
    CEngineMutexLock hold(&lock_, true);
    const int32_t index = FindContainer("", kCalibrationContainer, 0);
    if (index < 0) {
        return;
    }
    current_ = containers_[static_cast<size_t>(index)].get();
    current_->SetShapeState(kInactive, -1, "");
    // The names list gets an entry for each ruler added here or read from a record, in the order
    // of creation and with both orientations mixed.
    rulerNames_.push_back(horizontal ? "Horizontal" : "Vertical");
    current_->CreateShape(horizontal ? kHorizontalRuler : kVerticalRuler, 2, nullptr, 0);
    if (horizontal) {
        current_->SelectHorizontalRuler();
    } else {
        current_->SelectVerticalRuler();
    }
    current_->SetShapeState(kArmed, -1, "");
    // The new ruler was created after the last change of window size, so the area is passed to its
    // container once more.
    current_->SetWindowRect(areaX_, areaY_, areaWidth_, areaHeight_, false);
}

// Unlike AddRuler, this works on whichever container is current and adds nothing to rulerNames_.
// An orientation other than 0 or 1 creates no ruler, but the ruler type is still set and the
// arming still takes place.
void CIvsResource::AddCheckedLengthLine(int32_t orientation) {
    CEngineMutexLock hold(&lock_, true);
    if (current_ == nullptr) {
        return;
    }
    current_->SetShapeState(kInactive, -1, "");
    const int16_t which = static_cast<int16_t>(orientation);
    if (which == 0 || which == 1) {
        current_->CreateShape(which == 0 ? kHorizontalRuler : kVerticalRuler, 2, nullptr, 0);
    }
    current_->SetRulerType(which);
    current_->SetShapeState(kArmed, -1, "");
    current_->SetWindowRect(areaX_, areaY_, areaWidth_, areaHeight_, false);
}

void CIvsResource::DeleteCalibrationShapes(const std::string& name, int32_t index) {
    CEngineMutexLock hold(&lock_, true);
    const int32_t position = FindContainer("", kCalibrationContainer, 0);
    if (position < 0) {
        return;
    }
    CShapeContainer* calibration = containers_[static_cast<size_t>(position)].get();
    current_ = calibration;
    if (name == "CalibrateArea") {
        calibration->RemoveShape(kCalibrateRegion, 0);
        // Empties the entire list, not just the calibration container. The local pointer is
        // dangling and current_ is null from here on, so nothing below may use either.
        ClearContainers();
    } else if (name == "Horizontal") {
        if (!rulerNames_.empty()) {
            rulerNames_.erase(rulerNames_.begin());
        }
        calibration->RemoveShape(kHorizontalRuler, 0);
    } else if (name == "Vertical") {
        if (index >= 0 && static_cast<size_t>(index) < rulerNames_.size()) {
            rulerNames_.erase(rulerNames_.begin() + index);
            calibration->RemoveShape(kVerticalRuler, index);
        }
    }
}

// ---- selection ----

int32_t CIvsResource::FindContainer(const std::string& name, int32_t type, int32_t id) {
    CEngineMutexLock hold(&lock_, true);
    // There are three ways to search. Type 2 goes by owner id and is tested first, whatever the
    // name says. The calibration type or one of the calibration names goes by container type.
    // Everything else asks each container for a shape of that name and ignores type and id. The
    // first match in list order wins.
    const bool calibration = type == kCalibrationContainer || name == "CalibrateArea" ||
                             name == "Horizontal" || name == "Vertical";
    for (size_t i = 0; i < containers_.size(); ++i) {
        CShapeContainer* container = containers_[i].get();
        if (container == nullptr) {
            continue;
        }
        const bool found = type == 2     ? container->Type() == 2 && container->OwnerId() == id
                           : calibration ? container->Type() == kCalibrationContainer
                                         : container->FindShapeIndex(name) >= 0;
        if (found) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Takes no lock and leaves current_ set. SelectContainer calls it with lock_ held and decides
// afterwards what current_ becomes.
void CIvsResource::ReleaseCurrent() {
    if (current_ == nullptr) {
        return;
    }
    current_->SetShapeState(kInactive, -1, "");
    current_->SetHighlighted(false, -1, 0);
}

// With a negative index and the name "save" it ends editing in all containers. Otherwise it makes
// the container at index current. It returns false without changing anything when a rectangle is
// asked for while the current container is still drawing. It also returns false when the index has
// no container, but then nothing is left current.
bool CIvsResource::SelectContainer(int32_t index, int32_t kind, int32_t subIndex, const std::string& name) {
    if (index < 0 && name == "save") {
        std::vector<std::string> halfDrawn;
        {
            CEngineMutexLock hold(&lock_, true);
            for (const auto& container : containers_) {
                if (!container) {
                    continue;
                }
                if (container->GetCurrentState() == kDrawing) {
                    // The name is kept instead of a pointer, because the container may be gone by
                    // the time the owner is asked to delete its element.
                    halfDrawn.push_back(container->RuleName());
                } else {
                    container->SetShapeState(kInactive, -1, "");
                    container->SetHighlighted(false, -1, 0);
                }
            }
            current_ = nullptr;
        }
        // A drawing left half done goes away with its element. The owner deletes containers, so
        // it is asked once the walk over the list is over.
        if (IResourceOwner* owner = owner_.load()) {
            for (const std::string& element : halfDrawn) {
                owner->DeleteShape(element.c_str(), 0);
            }
        }
        // The owner was called without this method's lock and may have set a new current container
        // while deleting, so current_ is cleared a second time.
        CEngineMutexLock hold(&lock_, true);
        current_ = nullptr;
        return true;
    }
    CEngineMutexLock hold(&lock_, true);
    if (kind == kRectShape && current_ != nullptr && current_->IsCurrentDrawing()) {
        return false;
    }
    if (saved_ != nullptr) {
        saved_->SetHighlighted(false, -1, 0);
        saved_ = nullptr;
    }
    if (index < 0 || static_cast<size_t>(index) >= containers_.size() ||
        !containers_[static_cast<size_t>(index)]) {
        ReleaseCurrent();
        current_ = nullptr;
        return false;
    }
    CShapeContainer* chosen = containers_[static_cast<size_t>(index)].get();
    CShapeContainer* old = current_;
    ReleaseCurrent();
    // A rule stays highlighted while its filter is edited, and this must follow ReleaseCurrent,
    // which has just switched the highlight off. The old container is kept in saved_ so that Draw
    // can paint it and RestoreSavedContainer can return to it. Filters and object sizes are not
    // kept that way.
    if (old != nullptr) {
        if (chosen->Type() == kFilterContainer) {
            old->SetHighlighted(true, -1, 0);
        }
        if (old->Type() != kFilterContainer && old->Type() != kObjectSizeContainer) {
            saved_ = old;
        }
    }
    current_ = chosen;
    // A kind of -1 leaves the choice to the container: the kind of the shape that bears its rule
    // name is used.
    if (kind == -1) {
        kind = chosen->GetShapeKind(chosen->RuleName());
    }
    if (kind == kRectShape) {
        // The rectangle at subIndex is selected only if it also has the given name. Otherwise the
        // container's current shape is taken, so an outdated index does not select a rectangle of
        // another name.
        CShapeBase* atIndex = chosen->FindShape(kRectShape, subIndex);
        if (atIndex != nullptr && atIndex->Name() == name) {
            atIndex->SetState(kSelected);
        } else if (CShapeBase* shape = chosen->GetCurrentShape()) {
            shape->SetState(kSelected);
        }
    }
    // Fences and lanes consist of several lines that belong together, so they are highlighted as a
    // whole. The same -1 then goes on to SelectShape below.
    if (kind == kFenceLine || chosen->Type() == 1) {
        kind = -1;
    }
    if (kind == -1) {
        chosen->SetHighlighted(true, -1, 0);
    } else {
        chosen->SetHighlighted(true, kind, subIndex);
    }
    if (chosen->Type() == kFilterContainer) {
        chosen->SetConstrainFilter(plateFlag_);
    }
    chosen->SelectShape(kind, subIndex);
    return true;
}

// Handles the types whose records do not follow the tables and returns false for the rest, which
// BuildContainer passes on to BuildShapes. The part must not be null, since it is read without a
// test.
bool CIvsResource::BuildFreeShapes(CShapeContainer& container, int32_t type, const uint8_t* part,
                                   const std::string& name) {
    using namespace ScenekitApi;
    switch (type) {
        case kObjectSizeContainer: {
            // Each rectangle is centred on the middle of the grid.
            const auto rectangle = [&](const char* rectName, int32_t width, int32_t height) {
                // Half of each size is laid on either side of 4095. A width of 1000 gives x from
                // 3595 to 4595, and so does 1001, because the shift drops the odd unit.
                std::vector<Point> corners = {{4095 - (width >> 1), 4095 - (height >> 1)},
                                              {4095 + (width >> 1), 4095 + (height >> 1)}};
                if (!ConvertPoints(corners.data(), 2, kGridToPixels)) {
                    corners.clear();
                }
                container.CreateShape(kRectShape, 4, corners.empty() ? nullptr : corners.data(),
                                      static_cast<int32_t>(corners.size()));
                // Relies on a new shape coming last among those of its kind, so the count minus
                // one is the rectangle just created.
                container.FindShape(kRectShape, container.CountShapes(kRectShape) - 1)->SetName(rectName);
            };
            rectangle("MaxRect", IntAt(part, ObjectSize::kMaxWidth), IntAt(part, ObjectSize::kMaxHeight));
            rectangle("MinRect", IntAt(part, ObjectSize::kMinWidth), IntAt(part, ObjectSize::kMinHeight));
            current_ = &container;
            return true;
        }
        case kFilterContainer: {
            // This record begins with four points and has no count in front of them.
            // GetFilterSizes treats points 0 and 1 as opposite corners of the first rectangle and
            // points 2 and 3 as those of the second, so their order must be kept.
            std::vector<Point> corners(4);
            std::memcpy(corners.data(), part, 4 * sizeof(Point));
            if (!ConvertPoints(corners.data(), 4, kGridToPixels)) {
                corners.clear();
            }
            AddShape(container, kDoubleRect, kRegionMaxLimit, corners);
            container.AssignNames(name, -1, 0, container.OwnerId());
            return true;
        }
        case 60:
        case 61:
        case 64:
            AddShape(container, type == 61 ? kVLineShape : kLineShape, type == 64 ? kLineMaxLimit : 2,
                     ReadPoints(part, LineShape::kPoints, LineShape::kPoints + 4));
            container.AssignNames(name, -1, 0, container.OwnerId());
            return true;
        case kRuleRectContainer:
        case 29:
        case 66:
        case 67: {
            // Two opposite corners without a count word. If they cannot be converted, the
            // rectangle is created without points and keeps its name.
            std::vector<Point> corners(2);
            std::memcpy(corners.data(), part + Rectangle::kFirst, 2 * sizeof(Point));
            if (!ConvertPoints(corners.data(), 2, kGridToPixels)) {
                corners.clear();
            }
            AddShape(container, type == 67 ? kScaleRect : kRectShape, 2, corners);
            container.AssignNames(name, -1, 0, container.OwnerId());
            if (type == kRuleRectContainer) {
                container.SetKindColourMode(kRectShape, 1);
                container.SetHighlighted(true, -1, 0);
            }
            return true;
        }
        case 65:
            BuildPixelCount(container, part);
            container.AssignNames(name, -1, 0, container.OwnerId());
            return true;
        default:
            return false;
    }
}

// Only the distance between the record's two corners is used, so their order and position do not
// matter. The rectangle is scaled by video size over picture size and placed in the middle of the
// video. Its text shows the unscaled width and height from the record.
void CIvsResource::BuildPixelCount(CShapeContainer& container, const uint8_t* record) {
    const int32_t width = std::abs(IntAt(record, 8) - IntAt(record, 0));
    const int32_t height = std::abs(IntAt(record, 12) - IntAt(record, 4));
    int pictureWidth = 0;
    int pictureHeight = 0;
    float videoWidth = 0.0f;
    float videoHeight = 0.0f;
    if (window_ != nullptr) {
        window_->GetPictureSize(0, &pictureWidth, &pictureHeight);
        window_->GetVideoSize(0, &videoWidth, &videoHeight, 1);
    }
    if (pictureWidth <= 0 || pictureHeight <= 0 || videoWidth <= 0.0f || videoHeight <= 0.0f) {
        // Without both sizes the rectangle cannot be placed: it starts empty.
        AddShape(container, kMeasuredRect, 2, {});
        return;
    }
    // Half the size in video pixels, never below one pixel for a size that is there.
    const auto half = [](int32_t size, float video, int picture) {
        if (size < 1) {
            return 0;
        }
        // Scales, halves and rounds in one step. A size of 200 in a picture 1920 wide, shown 640
        // wide, gives 33.3 + 0.5 and so 33. A size of 2 gives 0.83, which is cut to 0 and raised
        // to 1 below, so that a tiny rectangle stays visible.
        const auto value = static_cast<int32_t>(static_cast<float>(size) * video / static_cast<float>(picture) * 0.5f + 0.5f);
        return value < 2 ? 1 : value;
    };
    const int32_t halfW = half(width, videoWidth, pictureWidth);
    const int32_t halfH = half(height, videoHeight, pictureHeight);
    const Point centre{static_cast<int32_t>(videoWidth * 0.5f + 0.5f), static_cast<int32_t>(videoHeight * 0.5f + 0.5f)};
    // std::clamp needs a lower bound that is not above the upper one, so a negative area size is
    // raised to 0 first. A rectangle larger than the area ends at its edges.
    const auto clip = [](int32_t value, int32_t high) { return std::clamp(value, 0, std::max(high, 0)); };
    const std::vector<Point> corners = {{clip(centre.x - halfW, areaWidth_), clip(centre.y - halfH, areaHeight_)},
                                        {clip(centre.x + halfW, areaWidth_), clip(centre.y + halfH, areaHeight_)}};
    AddShape(container, kMeasuredRect, 2, corners);
    char text[64];
    std::snprintf(text, sizeof(text), "%d * %d", width, height);
    container.SetKindText(kMeasuredRect, text);
}

// Used by BuildContainer when there is no part. A type not listed here leaves the container
// without a shape. An object-size container starts with a single rectangle, and AddEmptyShape can
// add the next one.
void CIvsResource::AddEmptyFreeShape(CShapeContainer& container, int32_t type, const std::string& name) {
    switch (type) {
        case kFilterContainer:
            AddShape(container, kDoubleRect, kRegionMaxLimit, {});
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        case kObjectSizeContainer:
            container.CreateShape(kRectShape, 4, nullptr, 0);
            container.FindShape(kRectShape, 0)->SetName(name);
            break;
        case 60:
        case 61:
        case 64:
            AddShape(container, type == 61 ? kVLineShape : kLineShape, type == 64 ? kLineMaxLimit : 2, {});
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        case kRuleRectContainer:
        case 29:
        case 66:
        case 65:
        case 67:
            AddShape(container, type == 65 ? kMeasuredRect : type == 67 ? kScaleRect : kRectShape, 2, {});
            container.AssignNames(name, -1, 0, container.OwnerId());
            break;
        default:
            break;
    }
}

// out is written only when the result is 0. The container is found by the shape's name in the
// whole list, and containerType merely tells which kind of shape to look for in it. A failed
// search yields index -1, which ContainerAt turns into null.
int32_t CIvsResource::GetRectPoints(Point out[2], const std::string& name, int32_t containerType) {
    CEngineMutexLock hold(&lock_, true);
    CShapeContainer* container = ContainerAt(FindContainer(name, -1, 0));
    if (container == nullptr) {
        return -1;
    }
    const int32_t kind = containerType == 65 ? kMeasuredRect : containerType == 67 ? kScaleRect : kRectShape;
    for (int32_t i = 0; CShapeBase* shape = container->FindShape(kind, i); ++i) {
        if (shape->Name() != name) {
            continue;
        }
        std::vector<Point> points;
        shape->CopyPointsTo(points);
        if (points.size() < 2) {
            return -1;
        }
        Point corners[2] = {points[0], points[1]};
        if (!ConvertPoints(corners, 2, kPixelsToGrid)) {
            return -1;
        }
        out[0] = corners[0];
        out[1] = corners[1];
        return 0;
    }
    return -1;
}

// A result of 1 does not by itself mean that sizes were written, because it also comes back when
// the engine's module index has no container. With -1, the sizes are set to 0 if the container has
// no double rectangle, and left untouched for an empty list, fewer than four points or a failed
// conversion.
int32_t CIvsResource::GetFilterSizes(float* height1, float* width1, float* height2, float* width2,
                                     FilterQuad* quad) {
    CEngineMutexLock hold(&lock_, true);
    if (containers_.empty()) {
        return -1;
    }
    CShapeContainer* filter = engine_ != nullptr ? ContainerAt(engine_->GetModuleIndex()) : nullptr;
    if (filter == nullptr) {
        return 1;
    }
    Point points[30] = {};
    int32_t count = 30;
    if (!filter->GetShapePoints(points, &count, kDoubleRect, 0)) {
        *height1 = *width1 = *height2 = *width2 = 0.0f;
        return -1;
    }
    if (count < 4 || !ConvertPoints(points, count, kPixelsToGrid)) {
        return -1;
    }
    // A caller that sets count to 4 beforehand asks for the corners, and the four sizes are then
    // not written. Otherwise the sizes are distances on the grid: points (100,100) and (400,300)
    // give a width of 300 and a height of 200.
    if (quad != nullptr && quad->count == 4) {
        std::copy(points, points + 4, quad->points);
        return 1;
    }
    *width1 = static_cast<float>(std::abs(points[1].x - points[0].x));
    *height1 = static_cast<float>(std::abs(points[1].y - points[0].y));
    *width2 = static_cast<float>(std::abs(points[3].x - points[2].x));
    *height2 = static_cast<float>(std::abs(points[3].y - points[2].y));
    return 1;
}

// The search ends at the first container of this type, even if it has no shape of that name.
// Further containers of the same type are not looked at.
void CIvsResource::SetShapeFlag(const std::string& name, int32_t containerType, int32_t kind, bool editable) {
    CEngineMutexLock hold(&lock_, true);
    for (const auto& container : containers_) {
        if (container && container->Type() == containerType) {
            container->SetShapeEditable(name, kind, editable);
            return;
        }
    }
}

int32_t CIvsResource::NamedShapeKind(int32_t index) {
    CEngineMutexLock hold(&lock_, true);
    if (index < 0 || static_cast<size_t>(index) >= containers_.size() || !containers_[static_cast<size_t>(index)]) {
        return -1;
    }
    CShapeContainer& container = *containers_[static_cast<size_t>(index)];
    return container.GetShapeKind(container.RuleName());
}

// Adds one undrawn shape to a container that already exists, and the container's type decides
// which kinds are accepted. All refusals come before the shape is created, so false means that
// nothing was added. An engine is required because module names are translated.
bool CIvsResource::AddEmptyShape(int32_t index, int32_t kind, const uint8_t* record, const std::string& name,
                                 int32_t ownerId) {
    CEngineMutexLock hold(&lock_, true);
    if (index < 0 || static_cast<size_t>(index) >= containers_.size() || !containers_[static_cast<size_t>(index)] ||
        engine_ == nullptr) {
        return false;
    }
    CShapeContainer& container = *containers_[static_cast<size_t>(index)];
    if (container.IsCurrentDrawing()) {
        return false;
    }
    switch (container.Type()) {
        case 1:
            if (kind != kLaneLine) {
                return false;
            }
            container.CreateShape(kLaneLine, 2, nullptr, 0);
            container.FindShape(kLaneLine, container.CountShapes(kLaneLine) - 1)->SetName(name);
            break;
        case 2: {
            if (kind != kDetectRegion && kind != kExcludeRegion) {
                return false;
            }
            // An exclude region is not started while another container's shape is being drawn,
            // unless that one is a filter.
            if (kind == kExcludeRegion && current_ != nullptr && current_->IsCurrentDrawing() &&
                current_->Type() != kFilterContainer) {
                return false;
            }
            const std::string moduleName =
                record != nullptr ? std::string(reinterpret_cast<const char*>(record + ScenekitApi::Module::kName),
                                                strnlen(reinterpret_cast<const char*>(record +
                                                                                      ScenekitApi::Module::kName),
                                                        ScenekitApi::Module::kNameSize))
                                  : std::string();
            AddShape(container, kind, kRegionMaxLimit, {});
            // The record's count must already include the new exclude region: a count of 3 names
            // region 2. A count of 0 is treated as 1 and names region 0. Without a record, the
            // last exclude region in the container is meant, which is the one just added.
            const int32_t number = kind == kDetectRegion ? 0
                                   : record != nullptr
                                       ? std::clamp(IntAt(record, ScenekitApi::Module::kExcludeCount), 1,
                                                    ScenekitApi::Module::kExcludeRoom) - 1
                                       : container.CountShapes(kExcludeRegion) - 1;
            container.AssignNames(engine_->TranslateText(moduleName.c_str()), kind, number, ownerId);
            container.SetOwnerId(ownerId, -1, 0);
            break;
        }
        case kFilterContainer: {
            if (kind != kDoubleRect) {
                return false;
            }
            std::vector<Point> corners;
            if (record != nullptr) {
                corners.resize(4);
                std::memcpy(corners.data(), record, 4 * sizeof(Point));
                if (!ConvertPoints(corners.data(), 4, kGridToPixels)) {
                    corners.clear();
                }
            }
            AddShape(container, kDoubleRect, kRegionMaxLimit, corners);
            break;
        }
        case kObjectSizeContainer:
            container.CreateShape(kRectShape, 4, nullptr, 0);
            if (!name.empty()) {
                container.FindShape(kRectShape, container.CountShapes(kRectShape) - 1)->SetName(name);
            }
            break;
        default:
            return false;
    }
    container.SetWindowRect(areaX_, areaY_, areaWidth_, areaHeight_, false);
    return true;
}

// ---- drawing ----

bool CIvsResource::Drawable(CShapeContainer* container) {
    return container != nullptr && container->Enabled();
}

void CIvsResource::Draw(CDrawContext* context) {
    // The flag is tested before the lock is taken, so a resource that is switched off does not
    // make the drawing thread wait for the editing thread.
    if (context == nullptr || !drawFlag_) {
        return;
    }
    // The list is read under the lock: the editing thread appends and deletes under it too.
    CEngineMutexLock hold(&lock_, true);
    for (const auto& container : containers_) {
        if (!container) {
            return;
        }
        if (container->GetOwnerIdAt(0) == ownerFilter_ && container->Enabled() &&
            (container->Type() != kFilterContainer || doubleFilter_)) {
            container->Draw(context);
        }
    }
    // While a filter is edited, it and the rule it was opened from are painted again after the
    // list, so they lie on top. This second pass looks neither at ownerFilter_ nor at
    // doubleFilter_, only at whether the containers are enabled.
    const bool editingFilter = current_ != nullptr && current_->Type() == kFilterContainer;
    if (editingFilter && Drawable(current_)) {
        current_->Draw(context);
    }
    if (editingFilter && Drawable(saved_)) {
        saved_->Draw(context);
    }
    // The owner is loaded once into a local variable, so the test and the call use the same
    // pointer even if another thread clears owner_ in between.
    if (IResourceOwner* owner = owner_.load()) {
        owner->DrawLimitMessage(context);
    }
}

// ---- the pointer ----

void CIvsResource::OnLButtonDown(int32_t flags, int32_t x, int32_t y) {
    ClearLimitReached();
    if (current_ == nullptr) {
        return;
    }
    // OnLButtonUp compares this with the point of release to tell a plain click from a drag.
    pressPoint_ = Point{x, y};
    current_->OnLButtonDown(flags, x, y);
    // With an area of zero there is no usable rectangle to hand out, so the containers keep the
    // one they have.
    if (areaWidth_ > 0 && areaHeight_ > 0) {
        CEngineMutexLock hold(&lock_, true);
        for (const auto& container : containers_) {
            if (container) {
                container->SetWindowRect(areaX_, areaY_, areaWidth_, areaHeight_, false);
            }
        }
    }
}

void CIvsResource::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    if (current_ == nullptr) {
        return;
    }
    CShapeContainer& container = *current_;
    // The container handles the move before the owner is told, so anything the owner reads back
    // from it shows the position after the move.
    container.OnMouseMove(flags, x, y);
    IResourceOwner* owner = owner_.load();
    switch (container.Type()) {
        case kFilterContainer:
            if (owner != nullptr) {
                owner->OutputFilterInfo();
            }
            break;
        case kObjectSizeContainer: {
            const std::string text = container.GetShapeName(kRectShape, 0);
            if (text.empty()) {
                break;
            }
            if (owner != nullptr) {
                owner->OutputObjectRect(text);
            }
            // The two rectangles are coupled when another shape name turns up or the video size
            // has changed, not on each move. SetWindowSize only raises videoSizeChanged_. The flag
            // waits here until the pointer next moves with an object-size container current.
            if (text != lastObjectText_) {
                lastObjectText_ = text;
                container.CoupleMinMaxRect(text);
            }
            if (videoSizeChanged_) {
                videoSizeChanged_ = false;
                container.CoupleMinMaxRect(text);
            }
            break;
        }
        case kRuleRectContainer:
            if (owner != nullptr) {
                owner->OutputRuleRect("RuleRect", kRuleRectContainer);
            }
            break;
        default:
            break;
    }
}

void CIvsResource::TrackPointer(int32_t flags, int32_t x, int32_t y) {
    if (current_ != nullptr) {
        current_->TrackPointer(flags, x, y);
    }
}

// Step 2 of a release: a shape that was moved changed its record.
void CIvsResource::ReportMove(CShapeContainer& container) {
    // There is no null test, because OnLButtonUp has already checked owner_. Any other caller
    // would have to do the same.
    IResourceOwner& owner = *owner_.load();
    const int32_t type = container.Type();
    switch (type) {
        case 2:
            owner.OutputShapeInfo(1, "", -1);
            break;
        case 33:
            owner.OutputShapeInfo(0, "", -1);
            break;
        case 1:
            owner.OutputShapeInfo(0, container.GetShapeName(kRightLane, 0), 1);
            break;
        case 46:
            owner.OutputShapeInfo(0, container.GetShapeName(kLaneLine, 0), 46);
            break;
        case 54:
            owner.OutputShapeInfo(0, container.GetShapeName(kPlainRect, 0), 54);
            break;
        case 34:
            owner.OutputShapeInfo(4, "", -1);
            break;
        case 29:
            owner.OutputRuleRect(kManualEvidence, 29);
            break;
        case 66:
            owner.OutputRuleRect("FaceDetectRect", 66);
            break;
        case 67:
            owner.OutputRuleRect(container.GetShapeName(container.GetCurrentKind(), 0), 67);
            break;
        case 60:
        case 61:
        case 64:
            owner.OutputShapeInfo(7, container.GetShapeName(type == 61 ? kVLineShape : kLineShape, 0), type);
            break;
        case 63:
            owner.OutputShapeInfo(0, container.GetShapeName(kRegionShape, 0), 63);
            break;
        default:
            owner.OutputShapeInfo(2, "", -1);
            break;
    }
}

// Step 6 of a release: a drawing was finished.
void CIvsResource::ReportFinished(CShapeContainer& container, const std::string& name) {
    // Runs after the container has handled the release, so names and points are those of the
    // finished shape. It parts from ReportMove in a few types: a filter reports nothing, type 29
    // also adds the shape, and type 66 is reported under the name passed in.
    IResourceOwner& owner = *owner_.load();
    const int32_t type = container.Type();
    switch (type) {
        case 2:
            owner.OutputShapeInfo(1, "", -1);
            break;
        case 33:
            owner.OutputShapeInfo(0, "", -1);
            break;
        case 1: {
            const int32_t kind = container.GetCurrentKind() == kRightLane ? kRightLane : kLaneLine;
            owner.OutputShapeInfo(0, container.GetShapeName(kind, 0), 1);
            break;
        }
        case 54:
            owner.OutputShapeInfo(0, container.GetShapeName(kPlainRect, 0), 54);
            break;
        case 46:
            owner.OutputShapeInfo(0, container.GetShapeName(kLaneLine, 0), 46);
            break;
        case 34:
            owner.OutputShapeInfo(4, "", -1);
            break;
        case 29:
            owner.OutputRuleRect(kManualEvidence, 29);
            owner.AddSingleShape(kManualEvidence, 29, 0, true);
            break;
        case 66:
            owner.OutputRuleRect(name, 66);
            break;
        case 60:
        case 61:
        case 64:
            owner.OutputShapeInfo(7, container.GetShapeName(type == 61 ? kVLineShape : kLineShape, 0), type);
            break;
        case 63:
            // A parking space is written back as when it is moved.
            owner.OutputShapeInfo(0, container.GetShapeName(kRegionShape, 0), 63);
            break;
        case kFilterContainer:
            // A filter's sizes go out while it moves.
            break;
        default:
            owner.OutputShapeInfo(2, "", -1);
            break;
    }
}

void CIvsResource::OnLButtonUp(int32_t flags, int32_t x, int32_t y) {
    if (current_ == nullptr || owner_.load() == nullptr) {
        return;
    }
    CShapeContainer& container = *current_;
    IResourceOwner& owner = *owner_.load();
    const int32_t type = container.Type();
    // For this type, pressing and releasing on the same point is a click: the owner is asked to
    // add the shape, and the container does not get to see the release.
    if (x == pressPoint_.x && y == pressPoint_.y && type == 29) {
        owner.AddSingleShape(kManualEvidence, 29, 0, true);
        return;
    }
    // Has to be read before the container handles the release, since that may change the state. It
    // decides which single report goes out: ReportMove before the release or ReportFinished after
    // it.
    const bool moved = container.GetCurrentState() == kSelected;
    if (moved) {
        ReportMove(container);
    }
    container.OnLButtonUp(flags, x, y);
    const std::string name = container.RuleName();
    if (type == kObjectSizeContainer) {
        owner.OutputObjectRect(name);
    } else if (type == kRuleRectContainer || type == 67) {
        owner.OutputRuleRect(name, type);
    }
    // A shape that still takes points is not finished, so the release ends here and no final
    // report is made.
    if (container.IsCurrentDrawing()) {
        return;
    }
    if (type == kFenceContainer && !fenceFirstLine_) {
        // The second line of the fence is drawn next.
        fenceFirstLine_ = true;
        container.SelectShape(kFenceLine, 1);
        container.RestartDrawing();
    }
    // A move was reported before the release; what follows is for a finished drawing.
    if (!moved) {
        ReportFinished(container, name);
    }
}

// A right click on a selected region deletes it through the owner. A deleted detect region is
// followed at once by a request for a new one, while an exclude region is simply removed. The
// closing report goes out whenever there was a current shape, whether or not something was
// deleted.
void CIvsResource::RightReleaseOnModule(CShapeContainer& container, int32_t x, int32_t y) {
    CShapeBase* shape = container.GetCurrentShape();
    if (shape == nullptr) {
        return;
    }
    IResourceOwner& owner = *owner_.load();
    const bool over =
        shape->ContainsPoint(static_cast<float>(x), static_cast<float>(y)) || shape->HitTest(x, y) == 1;
    if (over && shape->GetState() == kSelected) {
        // The owner deletes the shape: nothing of it is read afterwards.
        const int32_t kind = shape->Kind();
        if (kind == kExcludeRegion) {
            owner.DelExcludeRegion("", 0);
        } else if (kind == kDetectRegion) {
            owner.DelDetectRegionShape();
            owner.AddDetectionRegion("", ownerFilter_);
        }
    }
    owner.OutputShapeInfo(1, "", -1);
}

void CIvsResource::OnRButtonUp(int32_t flags, int32_t x, int32_t y) {
    ClearLimitReached();
    if (current_ == nullptr) {
        return;
    }
    CShapeContainer& container = *current_;
    // Asked before the container handles the release, because handling it can change the answer.
    // If it was true, or if the shape is armed afterwards, nothing has been completed and the
    // owner hears nothing.
    const bool crossing = container.IsCurrentClosingCrossing();
    container.OnRButtonUp(flags, x, y);
    if (crossing || container.GetCurrentState() == kArmed || owner_.load() == nullptr) {
        return;
    }
    IResourceOwner& owner = *owner_.load();
    const int32_t type = container.Type();
    switch (type) {
        case 2:
            // Has to remain the last use of container in this method, since the owner deletes
            // shapes during the call.
            RightReleaseOnModule(container, x, y);
            break;
        case kFilterContainer:
        case 34:
        case 15:
        case 63:
            // The test for a calibrate region applies to all four types. If it fails, only type 63
            // still reports, and the other three stay silent.
            if (container.GetCurrentShape() != nullptr && container.GetCurrentKind() == kCalibrateRegion) {
                owner.OutputShapeInfo(4, "", -1);
            } else if (type == 63 && container.GetCurrentShape() != nullptr) {
                owner.OutputShapeInfo(0, container.GetShapeName(kRegionShape, 0), 63);
            }
            break;
        default:
            owner.OutputShapeInfo(2, "", -1);
            break;
    }
}

// ---- the current container ----

void CIvsResource::SetCurrentEnable(bool on) {
    if (current_ != nullptr) {
        current_->SetEnabled(on);
    }
}

void CIvsResource::SetCurrentDirection(int32_t direction) {
    if (current_ == nullptr) {
        return;
    }
    CShapeContainer* target = current_;
    // While a filter is edited, the direction is meant for the rule it was opened from, which
    // waits in saved_. Only saved containers of type 3, 4 or 5 accept it that way, and for others
    // the call has no effect.
    if (target->Type() == kFilterContainer) {
        target = saved_;
        if (target == nullptr || (target->Type() != 3 && target->Type() != 4 && target->Type() != 5)) {
            return;
        }
    }
    switch (target->Type()) {
        case 3:
        case 5:
        case 15:
            target->SetDirection(direction, -1, 0);
            break;
        case kFenceContainer:
            target->SetDirection(direction, kFenceLine, 0);
            break;
        default:
            break;
    }
}

bool CIvsResource::IsCurrentShapeDrawing() {
    return current_ != nullptr && current_->IsCurrentDrawing();
}

// Either pointer may be null if the caller does not need that value. When -1 is returned, neither
// has been written.
int32_t CIvsResource::GetCurrentShapeInfo(int32_t* state, int32_t* kind) {
    if (current_ == nullptr) {
        return -1;
    }
    if (state != nullptr) {
        *state = current_->GetCurrentState();
    }
    if (kind != nullptr) {
        *kind = current_->GetCurrentKind();
    }
    return 0;
}

// Gives 4 while a whole ruler moves or a selected shape has no handle taken (-1), and 2 while a
// ruler's end moves. Everything else gives 1, including a selected shape with a handle and the
// absence of a current container.
int32_t CIvsResource::GetCursorKind() {
    if (current_ == nullptr) {
        return 1;
    }
    const int32_t state = current_->GetCurrentState();
    if (state == kRulerMoving || (state == kSelected && current_->GetCurrentHandle() == -1)) {
        return 4;
    }
    return state == kRulerEndMoving ? 2 : 1;
}

void CIvsResource::RestartCurrentShape() {
    if (current_ == nullptr) {
        return;
    }
    // A fence whose first line is already finished starts again from that line. Without this step
    // only the second line would be drawn anew.
    if (current_->Type() == kFenceContainer && fenceFirstLine_) {
        fenceFirstLine_ = false;
        current_->SelectShape(kFenceLine, 0);
    }
    current_->RestartDrawing();
}

// Leaves the filter and returns to the container that was current before it. A current container
// of another type is refused. With nothing saved the result is still true, and afterwards no
// container is current.
bool CIvsResource::RestoreSavedContainer() {
    if (current_ != nullptr && current_->Type() != kFilterContainer) {
        return false;
    }
    if (current_ != nullptr) {
        current_->SetHighlighted(false, -1, 0);
    }
    if (saved_ != nullptr) {
        saved_->SetHighlighted(true, -1, 0);
    }
    CEngineMutexLock hold(&lock_, true);
    current_ = saved_;
    saved_ = nullptr;
    return true;
}

int32_t CIvsResource::SelectedExcludeNumber() {
    return current_ != nullptr ? current_->GetExcludeRegionNumber() : -1;
}

int32_t CIvsResource::GetContainerType(int32_t index) {
    CShapeContainer* container = ContainerAt(index);
    return container != nullptr ? container->Type() : -1;
}

int32_t CIvsResource::CountContainerShapes(int32_t index, int32_t kind) {
    CShapeContainer* container = ContainerAt(index);
    return container != nullptr ? container->CountShapes(kind) : -1;
}

// An index without a container gives 0 here, not -1 as in the two methods above, so callers must
// not test for -1 to recognise that case.
int32_t CIvsResource::FindShapeInContainer(int32_t index, const char* name) {
    CShapeContainer* container = ContainerAt(index);
    return container != nullptr ? container->FindShapeByName(name) : 0;
}

// A result of true says that the index lies in the list, not that a shape was removed. An empty
// slot and a kind that may not be removed also return true.
bool CIvsResource::RemoveContainerShape(int32_t index, int32_t kind, int32_t shapeIndex) {
    CEngineMutexLock hold(&lock_, true);
    CShapeContainer* container = ContainerAt(index);
    if (container == nullptr) {
        return index >= 0 && static_cast<size_t>(index) < containers_.size();
    }
    const int32_t type = container->Type();
    // Lists the shapes that may go one by one. A lane container gives up only its detect line and
    // a module container only its exclude regions, so their main shapes remain.
    const bool removable = (type == 1 && kind == kLaneLine) || (type == 2 && kind == kExcludeRegion) ||
                           (type == 26 && kind == kFreeLine) || type == kRuleRectContainer || type == 30 ||
                           type == kObjectSizeContainer ||
                           (type == 32 && (kind == kRectShape || kind == kDoubleRect));
    if (removable) {
        container->RemoveShape(kind, shapeIndex);
    }
    return true;
}

// Looks at the first container in the list, whichever one is current.
int32_t CIvsResource::GetCheckedLengthPoints(Point* out, int32_t* count) {
    CShapeContainer* first = ContainerAt(0);
    if (first == nullptr || out == nullptr || !first->GetRulerSegment(out, count)) {
        return -1;
    }
    ConvertPoints(out, 2, kPixelsToGrid);
    return 1;
}

void CIvsResource::SetMaxPoints(int32_t lineMax, int32_t regionMax) {
    lineMax_ = lineMax;
    regionMax_ = regionMax;
}

bool CIvsResource::SetLimitReached(int32_t value) {
    limitReached_ = value;
    return true;
}

// Fractions are dropped for the area but kept in the video size: a width of 640.7 gives an area of
// 640. A change is remembered in videoSizeChanged_ until OnMouseMove uses it up. A later call with
// changed false does not reset it.
void CIvsResource::SetWindowSize(float width, float height, bool changed) {
    videoWidth_ = width;
    videoHeight_ = height;
    areaWidth_ = static_cast<int32_t>(width);
    areaHeight_ = static_cast<int32_t>(height);
    if (changed) {
        videoSizeChanged_ = true;
    }
    CEngineMutexLock hold(&lock_, true);
    for (const auto& container : containers_) {
        if (container) {
            container->SetWindowRect(areaX_, areaY_, areaWidth_, areaHeight_, changed);
        }
    }
}

// Asks the window each time instead of using the stored videoWidth_, so conversions follow the
// size at that moment. Both sides must be above zero because ConvertPoints divides by them.
bool CIvsResource::ReadVideoSize(float& width, float& height) const {
    width = 0.0f;
    height = 0.0f;
    if (window_ == nullptr) {
        return false;
    }
    const int id = window_->GetWindowId();
    window_->GetVideoSize(id, &width, &height, 1);
    return width > 0.0f && height > 0.0f;
}

void CIvsResource::RunPointHook(Point* points, int32_t& count, int32_t mode) {
    // A hook that is only half set is not called, but the points still go through float and back.
    // That is exact for whole numbers up to 16777216.
    if (!pointHook_.AnyHalfSet() || count <= 0) {
        return;
    }
    // The hook gets x and y in turn, so point i occupies entries 2 * i and 2 * i + 1. It sees the
    // points before the conversion: grid values or window pixels, depending on mode.
    std::vector<float> floats(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        floats[2 * i] = static_cast<float>(points[i].x);
        floats[2 * i + 1] = static_cast<float>(points[i].y);
    }
    int hooked = count;
    if (pointHook_.Callable()) {
        pointHook_(floats.data(), &hooked, mode);
    }
    // The hook may drop points, never add them.
    count = std::clamp<int32_t>(hooked, 0, count);
    for (int32_t i = 0; i < count; ++i) {
        points[i].x = static_cast<int32_t>(floats[2 * i]);
        points[i].y = static_cast<int32_t>(floats[2 * i + 1]);
    }
}

// Converts in place. False means that there is no video size, no array or no such mode, and the
// points are then still in their old unit, so callers must discard them and not store or draw
// them.
bool CIvsResource::ConvertPoints(Point* points, int32_t count, int32_t mode) {
    float width = 0.0f;
    float height = 0.0f;
    if (!ReadVideoSize(width, height)) {
        DebugText("[plugin] cannt get videowindow size!\n");
        return false;
    }
    if (points == nullptr) {
        return false;
    }
    CEngineMutexLock hold(&lock_, true);
    RunPointHook(points, count, mode);
    if (mode == kGridToPixels) {
        for (int32_t i = 0; i < count; ++i) {
            // Adding 0.5 before the cut rounds positive values to the nearest pixel. In a window
            // 1920 wide, 4095 gives 959.88 + 0.5 and so 960, and 8191 gives 1920, the far edge.
            // Larger grid values are brought back to that edge below, but negative ones are not
            // raised to 0.
            int32_t x = Truncate(points[i].x * static_cast<double>(width) / 8191.0 + 0.5);
            int32_t y = Truncate(points[i].y * static_cast<double>(height) / 8191.0 + 0.5);
            if (width < x) {
                x = static_cast<int32_t>(width);
            }
            if (height < y) {
                y = static_cast<int32_t>(height);
            }
            points[i] = Point{x, y};
            DebugTextSized(kConversionTextSize,
                           "[plugin] [8192->video] windowsize[%f][%f] pt[%d].x = %d  pt[%d].y = %d", width,
                           height, i, x, i, y);
        }
        return true;
    }
    if (mode == kPixelsToGrid) {
        // With a grid maximum of 8191 and a width of 1920, pixel 960 gives 4095.5 + 0.5, which is
        // 4096. Since 4095 is also shown at pixel 960, reading a point and storing it again can
        // move it slightly on the grid.
        for (int32_t i = 0; i < count; ++i) {
            // The products stay in 64 bits: a coordinate far outside the window must not overflow.
            int32_t x = Truncate(static_cast<double>(int64_t{points[i].x} * kGridMaximum) / width + 0.5);
            int32_t y = Truncate(static_cast<double>(int64_t{points[i].y} * kGridMaximum) / height + 0.5);
            // Only the upper end is limited. A point left of or above the window keeps its
            // negative grid value.
            x = std::min(x, kGridMaximum);
            y = std::min(y, kGridMaximum);
            points[i] = Point{x, y};
            DebugTextSized(kConversionTextSize,
                           "[plugin] [video->8192] windowsize[%f][%f] pt[%d].x = %d  pt[%d].y = %d", width,
                           height, i, x, i, y);
        }
        return true;
    }
    // Reached for an unknown mode. The hook may already have changed the points, but they have not
    // been converted.
    return false;
}

}  // namespace Ruledraw
