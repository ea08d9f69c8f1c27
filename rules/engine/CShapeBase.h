#pragma once
// The base of the engine's shapes: vertices in window pixels of the video area, an editing state,
// colours, texts and the hint texts shown while the shape is drawn. A container creates, routes and
// deletes shapes; the shapes never talk to the page.
//
// Mouse events arrive on the engine's thread and Draw on the thread that renders the frames: every
// field that Draw reads is changed and copied under the shape's lock, and the drawing context is
// only called with the lock released.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interfaces/Ruledraw/RuledrawTypes.h"
#include "rules/engine/CEngineMutex.h"
#include "rules/engine/EnginePoint.h"
#include "rules/engine/RulerRecord.h"

class CDrawContext;

namespace Ruledraw {

class CRuledraw;

// The video area of the window.
struct ShapeWindow {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Editing states.
enum ShapeState : int32_t {
    kInactive = -1,
    kArmed = 0,
    kFirstPoint = 1,
    kDrawing = 2,
    kComplete = 3,
    kCrossing = 4,
    kRefused = 5,
    kSelected = 6,
    kRulerMoving = 7,
    kRulerEndMoving = 8,
};

inline constexpr const char* kShapeFontName = "STHeitiSC-Light";

class CShapeBase {
  public:
    CShapeBase(int32_t kind, int32_t pointLimit, int32_t ownerValue);
    virtual ~CShapeBase();
    CShapeBase(const CShapeBase&) = delete;
    CShapeBase& operator=(const CShapeBase&) = delete;

    // clang-format off
    virtual bool Reserved1(int32_t, int32_t) { return false; }                       // 1
    virtual bool IsClosingEdgeCrossing() { return false; }                          // 2
    virtual int32_t GetOwnerId() { return ownerId_; }                               // 3
    virtual int32_t GetState();                                                     // 4
    virtual void SetState(int32_t state);                                           // 5
    virtual void SetColourMode(int32_t) {}                                          // 6
    virtual void SetPoints(const Point* points, int32_t count);                     // 7
    // Copies the points; *count on entry, when positive, is the room of out.
    virtual bool GetPoints(Point* out, int32_t* count);                             // 8
    virtual bool GetRulerRecord(int32_t kind, RulerRecord* records, int32_t index);  // 9
    virtual void ClearPoints();                                                     // 10
    virtual int32_t HitTest(int32_t x, int32_t y) { return 0; }                     // 11
    virtual bool IsNearPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2);       // 12
    virtual bool ContainsPoint(float x, float y);                                   // 13
    virtual bool IsInWindow(int32_t x, int32_t y);                                  // 14
    virtual void OnLButtonDown(int32_t flags, int32_t x, int32_t y);                // 15
    virtual void OnLButtonUp(int32_t flags, int32_t x, int32_t y) {}                // 16
    virtual void TrackPointer(int32_t flags, int32_t x, int32_t y) {}               // 17
    virtual void OnRButtonUp(int32_t flags, int32_t x, int32_t y);                  // 18
    virtual void OnMouseMove(int32_t flags, int32_t x, int32_t y);                  // 19
    virtual void Draw(CDrawContext* context) = 0;                                   // 20
    virtual void DrawHandles(CDrawContext* context, DrawColour colour);             // 21
    virtual bool MoveBy(float dx, float dy);                                        // 22
    virtual void MoveChildren(float dx, float dy);                                  // 23
    virtual bool Rescale() { return false; }                                        // 24
    virtual void Reserved25(int32_t, int32_t) {}                                    // 25
    virtual bool MakeVerticalRuler() { return false; }                              // 26
    virtual bool MakeHorizontalRuler() { return false; }                            // 27
    virtual bool SetRulerType(int32_t) { return false; }                            // 28
    virtual int32_t GetRulerType() { return -1; }                                   // 29
    virtual bool CrossesPolyline(const std::vector<Point>& other);                  // 30
    virtual bool AcceptsChildOutline(const CShapeBase* child, const std::vector<Point>& outline) {
        return true;
    }                                                                               // 31
    virtual void SetPartnerSize(int32_t width, int32_t height) {}                   // 32
    virtual bool GetSize(int32_t* width, int32_t* height) { return false; }         // 33
    virtual void SetGuardLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {}    // 34
    // clang-format on

    bool IsDrawing();
    void FinishDrawing();
    void SetEditable(bool editable);
    void SetVisible(bool visible);
    // rgb packed 0x00BBGGRR.
    void SetLineColour(int32_t style, uint32_t rgb);
    void SetDirectionPoints(const Point* points, int32_t count);
    bool GetDirectionPoints(Point* out, int32_t* count);
    void SetWindow(int32_t x, int32_t y, int32_t width, int32_t height);
    // Scales the vertices from the previous window to the current one.
    void RescaleToWindow();
    void AddChild(CShapeBase* child);
    bool RemoveChild(int32_t kind, int32_t index);
    // Forgets a child that is about to be deleted; true when it was one.
    bool UnlinkChild(const CShapeBase* child);
    void CopyPointsTo(std::vector<Point>& out);
    bool CrossesSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool GetRulerSegment(Point out[2], int32_t* count);
    void DrawLabel(CDrawContext* context, const std::vector<Point>& points, int32_t count, DrawColour colour,
                   int32_t size);

    // What the container and the engine set and read.
    int32_t Kind() const { return kind_; }
    void SetName(const std::string& name);
    std::string Name();
    void SetLabel(const std::string& label);
    std::string Label();
    bool IsEditable();
    void SetHighlighted(bool on);
    void SetShowLabel(bool on);
    void SetDirection(int32_t direction);
    int32_t Direction();
    void SetOwnerId(int32_t id) { ownerId_ = id; }
    void SetLimitShape(CShapeBase* limit) { limitShape_ = limit; }
    CShapeBase* LimitShape() const { return limitShape_; }
    void SetTextSource(CRuledraw* source) { textSource_ = source; }
    void SetLengthText(const std::string& text);
    void SetSizeText(const std::string& text);
    void SetMinSize(int32_t width, int32_t height);
    int32_t HitHandle();
    int32_t RulerSegmentHit();
    bool IsHighlighted();
    int32_t LineStyle();
    int32_t PointCount();
    // Marks a new calibration ruler as horizontal or vertical; its name stays.
    void MarkRuler(bool horizontal);
    bool IsHorizontalRuler();
    bool IsVerticalRuler();
    int32_t OwnerValue() const { return ownerValue_; }
    int32_t MinSide();
    void SetConstrained(bool on);
    std::string HintText(const std::string& key);

  protected:
    // The fields that Draw reads, copied under the lock for one frame.
    struct Frame {
        std::vector<Point> points;
        int32_t state;
        Point anchor;
        Point pointer;
        bool drawing;
        bool highlighted;
        int32_t direction;
        std::string name;
        std::string label;
        std::string lengthText;
        std::string sizeText;
        ShapeWindow window;
        FontRecord font;  // its colour is the frame's drawing colour
        DrawColour laneColour;
        int32_t lineStyle;
        bool hasLaneColour;
        bool horizontalRuler;
        bool verticalRuler;
        bool crossMessage;
        bool visible;
        bool hasTextSource;
        DrawColour ownColour;  // the font colour as set, before the highlighting rule
        bool editable;
        bool constrained;
    };
    Frame TakeFrame();
    // The centre of the video area, where hints are drawn.
    static FloatPoint HintAnchor(const ShapeWindow& window);
    // Draws the hint of a key at a point; a missing or empty text draws nothing.
    void DrawHint(CDrawContext* context, const char* key, FloatPoint at, const FontRecord& font);
    void DrawSegment(CDrawContext* context, Point a, Point b, float width, const DrawColour& colour,
                     int style);
    // Looks the key's text up through the text source, once.
    void AddHint(const std::string& key, const char* sourceText);
    // The whole-shape drag of state 6; the caller holds the lock.
    void DragWhole(int32_t x, int32_t y);
    // A hit on a vertex (hitHandle := its index) or a segment: 1; -1 otherwise or with fewer than 2
    // points. The caller holds the lock.
    int32_t HitVerticesOrSegments(int32_t x, int32_t y);
    // A move of the whole open line that keeps every vertex inside the limit shape and the line off
    // its border; no window test. The caller holds the lock.
    bool MoveInsideLimit(int32_t dx, int32_t dy);
    // The points as a closed outline: the first repeated at the end.
    static std::vector<Point> Closed(std::vector<Point> points);

    CEngineMutex lock_;
    std::vector<Point> points_;
    Point anchor_{-1, -1};
    Point pointer_{-1, -1};
    int32_t pointLimit_;
    int32_t rulerSegmentHit_ = -2;
    int32_t rulerEndHit_ = -2;
    int32_t state_ = kInactive;
    bool highlighted_ = false;
    int32_t kind_;
    int32_t direction_ = -1;
    std::string name_;
    std::string label_;
    bool crossMessage_ = false;
    bool horizontalRuler_ = false;
    bool verticalRuler_ = false;
    bool showLabel_ = true;
    Point dragAnchor_{0, 0};
    int32_t hitHandle_ = -1;
    Point rulerMoveAnchor_{0, 0};
    Point rulerEndAnchor_{0, 0};
    CShapeBase* limitShape_ = nullptr;
    std::vector<CShapeBase*> children_;
    bool visible_ = false;
    int32_t ownerId_ = 0;
    ShapeWindow window_;
    ShapeWindow previousWindow_;
    std::string lengthText_;
    std::string sizeText_;
    int32_t ownerValue_;
    int32_t minWidth_ = 0;
    int32_t minHeight_ = 0;
    CRuledraw* textSource_ = nullptr;
    DrawColour highlightColour_{1.0f, 255.0f, 255.0f, 0.0f};
    DrawColour normalColour_{1.0f, 0.0f, 0.0f, 255.0f};
    FontRecord font_;
    DrawColour laneColour_{1.0f, 255.0f, 255.0f, 0.0f};
    int32_t lineStyle_ = 0;
    int32_t guardX1_ = 0;
    int32_t guardY1_ = 0;
    int32_t guardX2_ = 0;
    int32_t guardY2_ = 0;
    bool hasGuardLine_ = false;
    bool hasLaneColour_ = false;
    bool editable_ = true;
    bool constrained_ = false;
    Point directionMarkers_[2] = {{0, 0}, {0, 0}};
    int32_t minSide_ = 4;
    std::map<std::string, std::string> hintTexts_;
};

}  // namespace Ruledraw
