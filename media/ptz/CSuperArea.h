#pragma once
// One super region of a live video window: a rectangle the user draws with the left button, then
// selects, moves and resizes by its corner handles. It is a window-event operator of its own and
// draws itself in the player's draw callback. Positions are pixels of the window's current view (the
// zoomed view while the digital zoom is on); reports go out on the 0..8191 grid of the whole picture.
#include <atomic>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/CLatestValueRing.h"

namespace Avcore {

class CSuperArea : public Foundation::IWinEventHandler {
  public:
    // States of the editing machine.
    enum State : int {
        kEmpty = 1,
        kDrawPressed = 2,
        kDrawing = 7,
        kFinished = 8,
        kSelected = 9,
        kMovePressed = 10,
        kMoving = 11,
        kResizePressed = 12,
        kResizing = 13,
    };
    // Told the region index when the region becomes the current one of its list.
    using Owner = fastdelegate::FastDelegate1<int>;
    // What the draw callback reads of the region's place.
    struct DrawRecord {
        wpRect window;
        wpRect region;
    };
    static_assert(sizeof(DrawRecord) == 32);

    CSuperArea(const ComponentContext* context, int nodeIndex, int playerId, int regionIndex, Owner owner);
    CSuperArea(const CSuperArea&) = delete;
    CSuperArea& operator=(const CSuperArea&) = delete;
    ~CSuperArea() override;

    bool Enable();
    bool Disable();
    // Grid values of the whole picture; refused (false, nothing reported) for a disabled region or a
    // negative value.
    bool SetRegion(int left, int top, int right, int bottom, int state);
    bool Reset() { return SetRegion(0, 0, 0, 0, kEmpty); }
    void SetSelected(bool selected);
    void SetStyle(bool filled, bool resizable);
    void SetResizable(bool resizable);
    void SetLabel(const std::string& label);
    void SetAcceptPriority(int priority) { acceptPriority_ = priority; }

    // Signals of the window and the digital zoom.
    void OnWindowRegionChanged(int nodeIndex, const wpRect& rect);
    void OnZoomChanged(int nodeIndex, wpRect zoom);
    // The player's draw signal, on the play library's thread.
    bool Draw(int nodeIndex, long value, HDC dc);

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int secondary) override;
    int OnMouseMove(WinEventArgs* event, int secondary) override;
    int OnLButtonUp(WinEventArgs* event, int secondary) override;
    bool OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int primary,
                      int secondary) override;

    int State() const { return state_.load(); }
    bool IsEnabled() const { return enabled_; }
    bool IsSelected() const;
    bool IsResizable() const;
    bool IsFilled() const;
    std::string Label() const;
    wpRect Region() const { return region_; }
    int HandleIndex() const { return handleIndex_; }
    int Action() const { return action_; }
    int AcceptPriority() const { return acceptPriority_; }
    wpRect ZoomRegion() const { return zoom_; }

  private:
    // What Draw reads besides the place: copied under the style lock.
    struct Style {
        bool selected = false;
        bool resizable = false;
        bool filled = false;
        std::string label;
    };

    bool HitTest(const wpPoint& point);
    int HitCorner(const wpPoint& point, float tolerance) const;
    bool IsZoomed() const;
    wpRect ZoomInPixels() const;
    wpPoint ViewToPicture(const wpPoint& point) const;
    wpPoint PictureToView(const wpPoint& point) const;
    wpRect NodeScreenRect() const;
    void Publish(const wpRect& window, const wpRect& region);
    void PublishRegion() { Publish(nodeRect_, region_); }
    void Repaint() const;
    // Leaves the window and the player without asking for a repaint.
    void Detach();
    void Report(int left, int top, int right, int bottom);
    void ReportRegion(const wpRect& window);
    void SetNodeViewFlag(int flag);
    void MoveTo(const wpPoint& point, const wpRect& window);
    void ResizeTo(const wpPoint& point, const wpRect& window);
    wpPoint Corner(int index) const;
    void SetSelectedFlag(bool selected);

    ComponentContext context_{};
    int playerId_;
    int nodeIndex_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> forwarding_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    int regionIndex_;
    wpRect region_{0, 0, 0, 0};
    wpPoint start_{0, 0};
    std::atomic<int> state_{kEmpty};
    int frameWidth_ = 2;
    int handleIndex_ = -1;
    wpRect nodeRect_{0, 0, 0, 0};
    CLatestValueRing<DrawRecord> ring_;
    Owner owner_;
    bool enabled_ = false;
    int action_ = 0;
    wpRect zoom_{0, 0, 0, 0};
    int acceptPriority_ = 4;
    mutable std::mutex styleMutex_;
    Style style_;
    Partsdeck::IPlayerMgrSet::DrawHandler drawHandler_;
};

}  // namespace Avcore
