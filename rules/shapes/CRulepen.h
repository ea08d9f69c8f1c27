#pragma once
// The base of every rule shape: a window-event handler of its window, the IRulepen that pages and
// other components hold, and the owner of the shape's points (float pixels of the window's video
// picture; the 0..8191 grid only in JSON). The component thread changes the shape and publishes
// whole snapshots through two latest-value rings; the player's draw thread draws from the newest
// ones without a lock. The player's draw signal owns the shape: `Detach` drops the connection, and
// the shape is deleted on the component thread once no draw of it runs any more.
#include <json/json.h>

#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRulepen.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "media/core/IWinEventHandler.h"
#include "media/overlays/CLatestValueRing.h"
#include "rules/shapes/ShapeDrawState.h"
#include "rules/shapes/ShapeGeometry.h"

namespace Rulepen {

class CRulepenDataMgr;
struct ShapeOwnership;

class CRulepen : public Foundation::IWinEventHandler, public IRulepen {
  public:
    // A state code as shapes report it: 0 none, 2 drawn, 3 idle after an operation, 4 moved, 5 resized.
    using BroaddStatus = int;

    // Hooks a composite installs on its parts. Veto hooks answer 1 to refuse, 2 to let the part go on
    // (3: a line's whole move was placed by the hook itself).
    // (shape, bounds, points, from or anchor, to)
    using MoveHook = fastdelegate::FastDelegate5<CRulepen*, wpRect*, PointList&, wpPoint, wpPoint, int>;
    // (shape, bounds, points or new corners, dragged point or anchor, new position, which it may change)
    using ResizeHook = fastdelegate::FastDelegate5<CRulepen*, wpRect*, PointList&, wpPoint, wpPoint&, int>;
    // (shape, point)
    using PointHook = fastdelegate::FastDelegate2<CRulepen*, wpPoint, int>;
    // (pressed 1 or 0, previous state, current state, video rectangle)
    using StateHook = fastdelegate::FastDelegate4<int, int, int, wpRect*>;
    // (shape) after a point was added while drawing; the answer is ignored
    using ShapeHook = fastdelegate::FastDelegate1<CRulepen*, int>;
    // OnEventTaken's arguments
    using TakenHook =
        fastdelegate::FastDelegate4<Foundation::IWinEventHandler*, WinEventArgs*, int, int, bool>;
    // The container's tip over the window: (shape, text, colour); an empty text removes it.
    using TipSink = fastdelegate::FastDelegate3<CRulepen*, const char*, const Color&, bool>;

    struct Hooks {
        MoveHook MoveVetoHook;
        ResizeHook ResizeVetoHook;
        MoveHook DrawVetoHook;
        PointHook BeginDrawHook;
        StateHook StateNotifyHook;
        PointHook HitTestHook;
        ShapeHook PointAddedHook;
        TakenHook EventTakenHook;
    };

    struct PointsSnapshot {
        PointList points;
        std::string text;
    };

    CRulepen(int nodeIndex, int playerID, const ComponentContext* context);
    CRulepen(const CRulepen&) = delete;
    CRulepen& operator=(const CRulepen&) = delete;
    ~CRulepen() override;

    // Joins the window's event handlers and the player's draw signal; the creators call it once the
    // shape is complete, so that no draw reaches a shape still being built.
    void Join();

    // --- window events (base behaviour) ---
    bool AcceptLButtonDblClk(int, WinEventArgs*, int*, int*) override;
    int OnLButtonDblClk(WinEventArgs*, int) override { return 1; }
    bool IsActive() override { return true; }
    bool OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int bid, int rank) override;

    // --- IRulepen ---
    bool SetEventCallback(const EventCallback* callback) override;
    const char* GetConfigData() override { return ""; }
    bool SetShowName(const char* name) override;
    bool Redraw() override { return false; }
    int GetPoints(std::vector<wpPoint>* points) override;
    bool Select(bool selected) override;
    bool IsSelected() override { return drawState_.selected; }
    bool Enable(bool enabled) override;
    bool SetColor(bool selected, int red, int green, int blue) override;
    bool Detach() override;

    // --- shape operations ---
    virtual CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id);
    virtual CRulepen* FindSubShape(int shapeID);
    virtual bool DeleteSubShape(int shapeID);
    virtual bool Show(bool shown);
    // Publishes the drawing state and the points.
    virtual bool Refresh();
    virtual bool Draw(int node, long ignored, HDC dc);
    virtual bool OnOtherSelected(CRulepen* other);
    virtual bool OnScaled(float xScale, float yScale);
    virtual void NotifyState(int eventType, int preState, int curState, wpRect* rect);
    virtual bool SetDirection(int direction);
    virtual bool MoveBy(wpRect* bound, wpPoint from, wpPoint to);
    // The whole drag of `points` from `from` to `to` as this shape's class makes it; false when they
    // stay. The shape's own drag applies it after its move hook, and a composite previews its main
    // part's drag with it on a copy, so the two cannot differ.
    virtual bool ShiftWhole(const wpRect* bounds, PointList& points, wpPoint from, wpPoint to);

    // The style JSON of the page ("LineThickness", "CanAdjust", "CanMove", "FontSize", "PenStyle",
    // "ShapeColor"); values of the wrong type or out of range keep the old ones.
    void ApplyStyleText(const char* param);
    // The points mapped out of the current digital zoom region into the whole picture.
    PointList ToFullPicture(const PointList& points) const;
    bool DrawHandles(const PointList& points, Panekit::IWindowRender& renderer, HDC dc,
                     const ShapeDrawState& state, const Color& color, float halfSize, float thickness);
    void SetPoints(const PointList& points);

    // The newest published points, for a parent drawing on the same draw thread: no lock, so it
    // never waits for the shape's own edits. False until the points were published once.
    bool TakePublishedPoints(PointList& points);

    // The draw signal's handler, on the player's draw thread.
    bool CallDraw(int node, long ignored, HDC dc);
    // The newest points the shape published, for a parent that draws from its parts on the same
    // draw thread; false before the first.
    bool TakePublishedPoints(PointsSnapshot& out) { return pointsRing_.Take(out); }
    // The newest drawing state the shape published, likewise.
    bool TakePublishedState(ShapeDrawState& out) { return drawStateRing_.Take(out); }

    // --- what the container and the composites set ---
    Hooks& ShapeHooks() { return hooks_; }
    void SetEventName(const std::string& name) { eventName_ = name; }
    void SetTipSink(const TipSink& sink) { tipSink_ = sink; }
    void SetShapeID(int id) { shapeID_ = id; }
    int ShapeID() const { return shapeID_; }
    void SetLineThickness(int thickness) { drawState_.lineThickness = thickness; }
    void SetCanAdjust(bool canAdjust) { drawState_.canAdjust = canAdjust; }
    bool CanAdjust() const { return drawState_.canAdjust; }
    void SetMinPointCount(int count) { minPointCount_ = count; }
    void SetMaxPointCount(int count) { maxPointCount_ = count; }
    void SetFunctionSelect(int flag) { functionSelect_ = flag; }
    // Publishes the drawing state alone.
    void PublishDrawState();

    // --- what tests and the families read ---
    int NodeIndex() const { return nodeIndex_; }
    int PlayerID() const { return playerID_; }
    int EditState() const { return drawState_.editState; }
    int LastOperation() const { return lastOperation_; }
    const PointList& Points() const { return points_; }
    const ShapeDrawState& DrawState() const { return drawState_; }
    const std::string& MarkedName() const { return markedName_; }
    const std::string& EventName() const { return eventName_; }
    const wpRect& EnlargeRegion() const { return enlargeRegion_; }
    bool IsEnabled() const { return enabled_; }
    IRulepen* AsRulepen() { return this; }
    const ComponentContext* HostContext() const { return &hostContext_; }

  protected:
    using DrawHandler = Partsdeck::IPlayerMgrSet::DrawHandler;

    // The window render object for this paint; null when the window is unknown.
    Panekit::IWindowRender* RendererFor(HDC dc);
    // The newest published state and points; false until both were published once.
    bool TakeSnapshots(ShapeDrawState& state, PointsSnapshot& points);
    // The window's video rectangle (the display's slot 35); the zero rectangle while unknown.
    wpRect NodeScreenRect();
    void SetNodeWindowText(int flag);
    const char* Translate(const char* key);
    void ShowTip(const char* text);
    // True when the event callback took the notification.
    bool CallEventCallback(int eventType);
    // The params every page event of the shape begins with.
    Json::Value EventParams(int eventType, const char* shapeType) const;

    Hooks hooks_;
    int nodeIndex_;
    int playerID_;
    ComponentContext hostContext_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    std::string markedName_;
    std::string eventName_;
    std::string configText_;
    bool enabled_ = true;
    int minPointCount_ = 1;
    int maxPointCount_ = 20;
    PointList points_;
    Avcore::CLatestValueRing<PointsSnapshot> pointsRing_;
    ShapeDrawState drawState_;
    Avcore::CLatestValueRing<ShapeDrawState> drawStateRing_;
    BroaddStatus lastOperation_ = 0;
    EventCallback eventCallback_;
    int shapeID_ = 0;
    Foundation::CSharedPtr<CRulepenDataMgr> dataMgr_;
    TipSink tipSink_;
    // Held by the point-list families around their point list; the base never takes it.
    std::recursive_mutex mutex_;
    int spotRadius_ = 5;
    wpRect enlargeRegion_{0, 0, kGridMax, kGridMax};  // grid units; the whole grid: no zoom
    int functionSelect_ = -1;

    // The window's new video rectangle: pixel points scale with it.
    virtual void OnVideoRegionChanged(int node, const wpRect& rect);

  private:
    using RegionHandler =
        fastdelegate::FastDelegate2<int, const wpRect&>;           // "videoPlayWinRegionChangeSignal"
    using ZoomHandler = fastdelegate::FastDelegate2<int, wpRect>;  // "videoPlaChangeSignal"

    void OnEnlargeRegionChanged(int node, wpRect region);
    DrawHandler DrawDelegate() { return DrawHandler(this, &CRulepen::CallDraw); }
    // The region of slot 49, the whole grid when it gives none.
    wpRect QueryEnlargeRegion();

    std::shared_ptr<ShapeOwnership> ownership_;
};

}  // namespace Rulepen
