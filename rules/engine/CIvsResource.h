#pragma once
// The drawing resources of the engine: the shape containers with the one being edited, the video
// geometry, the point limits of new shapes, the lock that keeps the drawing thread away from a
// half-changed container list, and the one conversion between the device's 0..8191 grid and the
// window's video pixels. They draw every container into each frame, hand the window's pointer to
// the container being edited and ask the owner for the report that follows a finished or moved
// shape.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/Ruledraw/RuledrawTypes.h"
#include "rules/engine/CDrawResource.h"
#include "rules/engine/CEngineMutex.h"
#include "rules/engine/EnginePoint.h"
#include "rules/engine/IResourceOwner.h"
#include "rules/engine/RulerRecord.h"

class IVideoWindow;

namespace Ruledraw {

class CShapeContainer;
class CRuledraw;

// Container types the resources treat on their own.
inline constexpr int32_t kFenceContainer = 4;
inline constexpr int32_t kRuleRectContainer = 27;
inline constexpr int32_t kFilterContainer = 31;
inline constexpr int32_t kObjectSizeContainer = 35;
inline constexpr int32_t kCountingContainer = 15;
inline constexpr int32_t kCalibrationContainer = 34;

// Grid conversion modes.
inline constexpr int32_t kGridToPixels = 1;
inline constexpr int32_t kPixelsToGrid = 2;
inline constexpr int32_t kGridMaximum = 8191;

// The four corners of a double-rectangle filter, asked of GetFilterSizes with count 4.
struct FilterQuad {
    int32_t count;
    Point points[30];
};

class CIvsResource : public CDrawResource {
  public:
    explicit CIvsResource(IVideoWindow* window);
    ~CIvsResource() override;

    void Draw(CDrawContext* context) override;
    // The pointer, in window pixels of the video area.
    virtual void OnLButtonDown(int32_t flags, int32_t x, int32_t y);
    virtual void OnLButtonUp(int32_t flags, int32_t x, int32_t y);
    virtual void TrackPointer(int32_t flags, int32_t x, int32_t y);
    virtual void OnRButtonUp(int32_t flags, int32_t x, int32_t y);
    virtual void OnMouseMove(int32_t flags, int32_t x, int32_t y);

    void SetOwner(IResourceOwner* owner) { owner_ = owner; }
    IResourceOwner* Owner() const { return owner_.load(); }
    void SetDrawFlag(bool on) { drawFlag_ = on; }
    bool DrawFlag() const { return drawFlag_; }
    void SetMaxPoints(int32_t lineMax, int32_t regionMax);
    int32_t LineMax() const { return lineMax_; }
    int32_t RegionMax() const { return regionMax_; }
    void SetOwnerFilter(int32_t ptzId) { ownerFilter_ = ptzId; }
    int32_t OwnerFilter() const { return ownerFilter_; }
    bool SetLimitReached(int32_t value);
    void ClearLimitReached() { limitReached_ = 0; }
    int32_t LimitReached() const { return limitReached_; }
    void SetPointHook(const PointHook& hook) { pointHook_ = hook; }
    void SetPlateFlag(bool on) { plateFlag_ = on; }
    bool PlateFlag() const { return plateFlag_; }
    void SetContainerValue(int32_t value) { containerValue_ = value; }
    int32_t ContainerValue() const { return containerValue_; }
    void SetDoubleFilter(bool on);
    std::vector<std::string>& RulerNames() { return rulerNames_; }

    // The container list. An appended container is owned by the list; an empty entry (a container
    // that could not be made) ends every frame's drawing there.
    int32_t AppendContainer(CShapeContainer* container);
    bool DeleteContainer(int32_t index);
    void ClearContainers();
    int32_t ContainerCount();
    CShapeContainer* ContainerAt(int32_t index);
    void SetCurrentContainer(CShapeContainer* container);
    CShapeContainer* CurrentContainer() const { return current_; }
    void SetSavedContainer(CShapeContainer* container);
    CShapeContainer* SavedContainer() const { return saved_; }

    void SetCurrentEnable(bool on);
    void SetCurrentDirection(int32_t direction);
    bool IsCurrentShapeDrawing();
    int32_t GetCurrentShapeInfo(int32_t* state, int32_t* kind);
    // 1 plain, 2 a ruler end dragged, 4 a whole shape grabbed.
    int32_t GetCursorKind();
    void RestartCurrentShape();
    bool RestoreSavedContainer();
    // -1 without a current container.
    int32_t SelectedExcludeNumber();
    int32_t GetContainerType(int32_t index);
    // -1 for an index outside the list.
    int32_t CountContainerShapes(int32_t index, int32_t kind);
    int32_t FindShapeInContainer(int32_t index, const char* name);
    bool RemoveContainerShape(int32_t index, int32_t kind, int32_t shapeIndex);
    // Builds the container of a record part (grid points converted to window pixels) and appends
    // it: its index, or -1 without an owner.
    int32_t BuildContainer(int32_t type, void* part, const std::string& name, int32_t ownerId, bool enable);
    // Writes the container's shapes back into the part as grid points: 1 (also when the type
    // stores nothing), -1 for an index outside the list or when the points cannot be converted
    // (no video size), in which case the part is left as it was.
    int32_t StoreContainer(int32_t index, void* part);
    // The index of the module container with owner id `id` (type 2), of the calibration (type 34 or
    // a calibration name), or of the first container holding a shape named `name`; -1.
    int32_t FindContainer(const std::string& name, int32_t type, int32_t id);
    // Makes a container (and a kind of its shapes) the one being edited; index -1 with name "save"
    // ends editing everywhere.
    bool SelectContainer(int32_t index, int32_t kind, int32_t subIndex, const std::string& name);
    // The two corners of the rectangle called name in the container of that type, on the grid:
    // 0, or -1 when the container or the shape is missing or the video size is unknown.
    int32_t GetRectPoints(Point out[2], const std::string& name, int32_t containerType);
    // The sizes on the grid of the two rectangles of the engine's filter container, or its four
    // corners when quad has count 4: 1, or -1 without containers or points.
    int32_t GetFilterSizes(float* height1, float* width1, float* height2, float* width2, FilterQuad* quad);
    // The shape called name (of that kind) in the first container of the type keeps its size.
    void SetShapeFlag(const std::string& name, int32_t containerType, int32_t kind, bool editable);
    // The kind of the container's shape that carries its rule name; -1 outside the list.
    int32_t NamedShapeKind(int32_t index);
    // Adds an empty shape to be drawn to the container at index: a lane's detect line (kind 10), a
    // module's detect (5) or exclude (6) region, a filter's double rectangle (14, from the record's
    // four grid points when given) or an object-size rectangle (any kind). False for an index
    // outside the list, without an engine, while the container's current shape is drawn, or for
    // a kind the container type does not take.
    bool AddEmptyShape(int32_t index, int32_t kind, const uint8_t* record, const std::string& name,
                       int32_t ownerId);
    // Puts a container of the type with empty shapes (armed by the caller) in place of the one at
    // index; it also takes its place as the current or saved container.
    bool ReplaceContainer(int32_t index, int32_t type, void* part, const std::string& name, int32_t ownerId,
                          bool enable, int32_t direction);
    // Shows (flag) or hides the containers of type 27 or 35; for another type shows only the
    // current container.
    void FocusContainers(int32_t flag, int32_t type);
    // Calibration rulers: a new one armed in the calibration container, the checked-length line,
    // and the removal of the area (with every container), of the first horizontal ruler or of the
    // vertical ruler at an index.
    void AddRuler(bool horizontal);
    void AddCheckedLengthLine(int32_t orientation);
    void DeleteCalibrationShapes(const std::string& name, int32_t index);
    // The text source of new containers.
    void SetEngine(CRuledraw* engine) { engine_ = engine; }

    // The checked length of the calibration as two grid points: 1, or -1 without one.
    int32_t GetCheckedLengthPoints(Point* out, int32_t* count);

    // The size of the video area; with `changed` the shapes are rescaled to it.
    void SetWindowSize(float width, float height, bool changed);
    float VideoWidth() const { return videoWidth_; }
    float VideoHeight() const { return videoHeight_; }
    bool VideoSizeChanged() const { return videoSizeChanged_; }

    // Converts the points in place: mode 1 grid to window pixels, mode 2 window pixels to grid; any
    // other mode only runs the point hook. True when the points were converted; false when the
    // video size is unknown (the points keep their unit) or the mode converts nothing.
    bool ConvertPoints(Point* points, int32_t count, int32_t mode);

    CEngineMutex& Lock() { return lock_; }

  private:
    // What a write-back puts into a part, gathered first so that nothing is written when a point
    // cannot be converted.
    struct PointField {
        int32_t countOffset;
        int32_t pointsOffset;
        std::vector<Point> points;
    };
    struct PartWrites {
        std::vector<PointField> fields;
        std::vector<std::pair<int32_t, int32_t>> words;
        std::vector<std::pair<int32_t, std::string>> texts;
    };
    void Take(CShapeContainer& container, PartWrites& writes, int32_t kind, int32_t shapeIndex,
              int32_t countOffset, int32_t pointsOffset);
    bool TakeLanes(CShapeContainer& container, PartWrites& writes);
    void TakeCountingArea(CShapeContainer& container, const uint8_t* part, PartWrites& writes);
    bool StoreRulers(CShapeContainer& container, RulerRecord* rulers, int32_t* count);
    void BuildLanes(CShapeContainer& container, const uint8_t* part, const std::string& name);
    void BuildCountingArea(CShapeContainer& container, const uint8_t* part, const std::string& name);
    bool ReadVideoSize(float& width, float& height) const;
    void ReleaseCurrent();
    void ReportMove(CShapeContainer& container);
    void ReportFinished(CShapeContainer& container, const std::string& name);
    void RightReleaseOnModule(CShapeContainer& container, int32_t x, int32_t y);
    static bool Drawable(CShapeContainer* container);
    // A count/points pair of a part, in window pixels; empty when it cannot be converted.
    std::vector<Point> ReadPoints(const uint8_t* part, int32_t countOffset, int32_t pointsOffset);
    void AddShape(CShapeContainer& container, int32_t kind, int32_t pointLimit,
                  const std::vector<Point>& points);
    void BuildShapes(CShapeContainer& container, int32_t type, const uint8_t* part, const std::string& name);
    int32_t LimitOf(int32_t pointLimit) const;
    // The free shapes: an object-size pair, a filter, a free line; and their empty forms.
    bool BuildFreeShapes(CShapeContainer& container, int32_t type, const uint8_t* part, const std::string& name);
    void AddEmptyFreeShape(CShapeContainer& container, int32_t type, const std::string& name);
    void BuildPixelCount(CShapeContainer& container, const uint8_t* record);
    void AddEmptyShapes(CShapeContainer& container, int32_t type, const uint8_t* part,
                        const std::string& name, int32_t direction);
    void RunPointHook(Point* points, int32_t& count, int32_t mode);

    IVideoWindow* window_;
    float videoWidth_ = -1.0f;
    float videoHeight_ = -1.0f;
    int32_t areaX_ = 0;  // the video area's x and y stay 0
    int32_t areaY_ = 0;
    int32_t areaWidth_ = 0;
    int32_t areaHeight_ = 0;
    int32_t lineMax_ = 20;
    int32_t regionMax_ = 20;
    std::atomic<int32_t> ownerFilter_{0};
    bool videoSizeChanged_ = false;
    // Read by the drawing thread too.
    std::atomic<IResourceOwner*> owner_{nullptr};
    std::atomic<int32_t> limitReached_{0};
    std::string lastObjectText_;
    CShapeContainer* current_ = nullptr;
    CShapeContainer* saved_ = nullptr;
    bool fenceFirstLine_ = true;
    bool doubleFilter_ = false;
    bool plateFlag_ = false;
    int32_t containerValue_ = 0;
    std::vector<std::unique_ptr<CShapeContainer>> containers_;
    std::vector<std::string> rulerNames_;
    CEngineMutex lock_;
    CRuledraw* engine_ = nullptr;
    Point pressPoint_{0, 0};
    PointHook pointHook_;
};

}  // namespace Ruledraw
