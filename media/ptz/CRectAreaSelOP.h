#pragma once
// Lets the user drag a rectangle over one video window and tells its owner where the drag began and
// ended. Mouse events and the owner's calls come on the component thread; the play library's draw
// thread draws the rectangle from the newest record of a latest-value ring, without a lock.
//
//   CRectAreaSelOP* selector = new CRectAreaSelOP(&context, windowId, playerId);
//   selector->SetDoneHandler(Handler(this, &COwner::OnDragEnded));
//   selector->Enable(true);
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/overlays/ShownRect.h"
#include "media/ptz/IRectAreaSelOP.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CRectAreaSelOP : public Foundation::IWinEventHandler, public IRectAreaSelOP {
  public:
    // (operator, start point, end point, event): a drag or a click ended.
    using DoneHandler = Partsdeck::IPTZLocateSet::LocateHandler;
    // The group of a window's rectangle selectors that share the events one of them takes.
    static constexpr const char* kGroup = "ptzLocate";
    enum State : int { Idle = 1, Pressed = 2, Dragging = 3 };

    CRectAreaSelOP(const ComponentContext* context, int windowId, int playerId);
    CRectAreaSelOP(const CRectAreaSelOP&) = delete;
    CRectAreaSelOP& operator=(const CRectAreaSelOP&) = delete;
    ~CRectAreaSelOP() override;

    void SetDoneHandler(const DoneHandler& handler) { done_ = handler; }

    // IRectAreaSelOP.
    bool Enable(bool enable) override;
    bool PublishRect(bool visible) override;
    int GetWindowId() override { return windowId_; }

    // Foundation::IWinEventHandler.
    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnRButtonDown(WinEventArgs*, int) override { return 1; }
    int OnMouseMove(WinEventArgs* event, int) override;
    bool OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int primary,
                      int secondary) override;

    // The player's draw callback, on the play library's thread.
    bool OnDraw(int windowId, long port, HDC dc);

    int CurrentState() const { return state_; }
    bool IsEnabled() const { return enabled_; }
    const wpRect& Rect() const { return rect_; }

  private:
    bool Bid(int* primary, int* secondary, int first) const;
    void Join();
    void Leave();
    void SetPointerState(int state);
    void SetDragging(bool dragging);
    void Finish(const wpPoint& end, WinEventArgs* event);
    // Hands a record to the draw side and asks for a drawing pass that shows it.
    void Publish(const ShownRect& shown);

    DoneHandler done_;
    ComponentContext context_{};
    int windowId_;
    int playerId_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    bool enabled_ = false;
    wpPoint start_{0, 0};
    wpRect rect_{0, 0, 0, 0};
    int state_ = Idle;
    CLatestValueRing<ShownRect> ring_;
    Panekit::wpColor penColor_{255.0f, 0.0f, 0.0f, 1.0f};
    int penWidth_ = 2;
    Foundation::CSharedPtr<Partsdeck::IEventConcurrencyMgrSet> concurrency_;
};

}  // namespace Avcore
