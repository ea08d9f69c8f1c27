#pragma once
// The shapes of one rule, module or global drawing (the lanes, the calibration area): the one place
// that creates, names, selects and deletes shapes. It keeps one current shape that receives the
// pointer, routes a press to the shape it lands on and draws the shapes by container type.
//
// The rule code and the pointer call it on the engine's thread, Draw comes on the rendering thread:
// the container's lock guards the shape list for every change of it and for the whole frame, and
// is always taken before a shape's own lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rules/engine/CEngineMutex.h"
#include "rules/engine/CShapeBase.h"
#include "rules/engine/EnginePoint.h"
#include "rules/engine/RulerRecord.h"

class CDrawContext;

namespace Ruledraw {

class CRuledraw;

// Shape kinds.
enum ShapeKind : int32_t {
    kLineShape = 0,
    kRegionShape = 1,
    kRectShape = 2,
    kParallelEdgeShape = 3,
    kArrowRectShape = 4,
    kDetectRegion = 5,
    kExcludeRegion = 6,
    kTrackRegion = 7,
    kLeftLane = 8,
    kRightLane = 9,
    kLaneLine = 10,
    kCalibrationLine = 11,
    kCalibrateRegion = 12,
    kILineShape = 13,
    kDoubleRect = 14,
    kFenceLine = 15,
    kFreeLine = 16,
    kVerticalRuler = 17,
    kHorizontalRuler = 18,
    kPlainRect = 19,
    kMidArrowLine = 20,
    kVLineShape = 21,
    kMeasuredRect = 22,
    kScaleRect = 23,
};

class CShapeContainer {
  public:
    CShapeContainer(int32_t type, int32_t ownerValue, int32_t ownerId, CRuledraw* textSource);
    virtual ~CShapeContainer();
    CShapeContainer(const CShapeContainer&) = delete;
    CShapeContainer& operator=(const CShapeContainer&) = delete;

    int32_t Type() const { return type_; }
    int32_t OwnerId() const { return ownerId_; }
    int32_t ContainerId() const { return containerId_; }
    void SetContainerId(int32_t id) { containerId_ = id; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    std::string RuleName();
    int32_t ShapeCount();

    bool CreateShape(int32_t kind, int32_t pointLimit, const Point* points, int32_t count);
    bool RemoveShape(int32_t kind, int32_t index);
    void RemoveAllShapes();
    CShapeBase* FindShape(int32_t kind, int32_t index);
    int32_t CountShapes(int32_t kind);
    int32_t FindShapeByName(const char* name);
    int32_t FindShapeIndex(const std::string& name);
    int32_t GetShapeKind(const std::string& name);
    std::string GetShapeName(int32_t kind, int32_t index);
    void AssignNames(const std::string& text, int32_t kind, int32_t index, int32_t ownerId);
    int32_t GetExcludeRegionNumber();
    bool SelectShape(int32_t kind, int32_t index);
    void RestartDrawing();
    void SetShapeState(int32_t state, int32_t index, const std::string& name);
    void SetHighlighted(bool flag, int32_t kind, int32_t index);
    void SetDirection(int32_t direction, int32_t kind, int32_t index);
    void SetOwnerId(int32_t id, int32_t kind, int32_t index);
    int32_t GetOwnerIdAt(int32_t position);
    void SetAllVisible(bool visible);
    void SetShapeEditable(const std::string& name, int32_t kind, bool flag);
    void SetKindColourMode(int32_t kind, int32_t mode);
    int32_t GetKindLineStyle(int32_t kind);
    void SetKindText(int32_t kind, const std::string& text);
    void SetCurrentLengthText(const std::string& text);
    // rgb packed 0x00BBGGRR; width has no effect.
    void SetLaneStyle(const std::string& name, int32_t style, uint32_t rgb, int32_t width,
                      const char* laneName);
    void SetLanePoints(const Point* points, int32_t count);
    void SetConstrainFilter(bool on) { constrainFilter_ = on; }
    void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool rescale);
    bool GetShapePoints(Point* out, int32_t* count, int32_t kind, int32_t index);
    bool GetRulerRecords(RulerRecord* records, int32_t* count);
    bool GetRulerSegment(Point out[2], int32_t* count);
    bool GetFilterCentre(int32_t index, Point* centre, float* scale);
    bool SelectVerticalRuler();
    bool SelectHorizontalRuler();
    void SelectCalibrationShape(const char* name, int32_t index);
    bool SetRulerType(int32_t type);
    // Gives the current one of a MaxRect/MinRect pair the size of its partner.
    void CoupleMinMaxRect(const std::string& name);
    void CallReserved(const std::string& name, int32_t a, int32_t b);

    // The current shape; without one: false, -1, -1, null, -2, false.
    bool IsCurrentDrawing();
    int32_t GetCurrentState();
    int32_t GetCurrentKind();
    CShapeBase* GetCurrentShape() const { return current_; }
    int32_t GetCurrentHandle();
    bool IsCurrentClosingCrossing();

    void OnLButtonDown(int32_t flags, int32_t x, int32_t y);
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y);
    void OnMouseMove(int32_t flags, int32_t x, int32_t y);
    void TrackPointer(int32_t flags, int32_t x, int32_t y);
    void OnRButtonUp(int32_t flags, int32_t x, int32_t y);
    void Draw(CDrawContext* context);

  private:
    CShapeBase* NewShape(int32_t kind, int32_t pointLimit);
    void ApplyCreationSteps(CShapeBase& shape, const Point* points, int32_t count);
    void TakeDoubleRectSizes(CShapeBase& shape, const Point* points, int32_t count);
    // Deletes the shape at a position: no other shape keeps it as child or limit afterwards.
    void DeleteAt(size_t position);
    void RemoveExtraRuler();
    std::string Translate(const char* key);
    int32_t PositionOf(const CShapeBase* shape) const;
    // The highlighting of a shape that a press selected or landed inside.
    void HighlightSelected(CShapeBase& shape);
    void HighlightInside(CShapeBase& shape);
    void SelectHit(CShapeBase& shape);
    // Step 4 of a press: the shapes visited again after the current one was missed.
    void ReselectAfterMiss(int32_t x, int32_t y);
    void ClipLaneLine(CShapeBase& line);
    void DrawPointMarks(CDrawContext* context, CShapeBase& shape, DrawColour& colour);
    void DrawLaneGuides(CDrawContext* context);

    const int32_t type_;
    const int32_t ownerId_;
    std::vector<std::unique_ptr<CShapeBase>> shapes_;
    CShapeBase* current_ = nullptr;
    std::atomic<bool> enabled_{true};
    bool constrainFilter_ = false;
    CEngineMutex lock_;
    int32_t containerId_ = -1;
    std::string ruleName_;
    const int32_t ownerValue_;
    CRuledraw* textSource_;
    FloatPoint lastPointer_{0.0f, 0.0f};
    std::string leftLaneText_;
    std::string rightLaneText_;
    int16_t laneStyle_ = 0;
    Point lanePoints_[2] = {{0, 0}, {0, 0}};
    ShapeWindow window_;
};

}  // namespace Ruledraw
