#pragma once
// The split modes with a layout of their own: a full-view area and default sub-views on the window's
// grid, separator lines drawn over every frame, and the overlay drawer's region set to the full view.
// The draw handler is connected to the player's draw publisher with a CSplitModeDestructor, so a
// released mode is deleted once no draw uses it any more.
#include <atomic>
#include <vector>

#include "interfaces/IPlayerMgrSet.h"
#include "media/players/CSplitModeDestructor.h"
#include "media/players/CSubViewSplitMode.h"

namespace Avcore {

class CLayoutSplitMode : public CSubViewSplitMode, public CSplitModeDestructor::Owned {
  public:
    // A default sub-view: its source as shares of the full-view area, its destination on the grid.
    struct DefaultSubView {
        float source[4];
        wpRect destination;
    };
    struct Layout {
        int splitMode;  // of the play library
        wpRect area;
        std::vector<DefaultSubView> subViews;
    };

    CLayoutSplitMode(const ComponentContext* context, int windowId, int playerId, Layout layout);
    ~CLayoutSplitMode() override;

    bool Apply() override;
    bool ApplyParam(const Json::Value& param) override;
    void Release() override;
    void OnWindowRegion(int windowId, const wpRect& rect) override;

    // The player's draw publisher: (window id, port, device context).
    bool OnDraw(int windowId, long port, HDC dc);
    void OnOwnerGone() override { drawOwner_ = false; }

    // The default layout as written into the helper: the area and (source, destination) per sub-view.
    std::vector<std::pair<wpRect, wpRect>> DefaultSubViews() const;
    const wpRect& Area() const { return layout_.area; }

  protected:
    // The separator lines of the mode over the window's pixel rectangle.
    virtual void DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& window) = 0;
    // The full view's part of the window's pixel rectangle, for the overlay drawer.
    virtual wpRect DrawerRegion(const wpRect& window) const = 0;
    // The mode's own update record, when it has one.
    virtual CSplitModeHelper::SplitUpdateBuilder UpdateBuilder() { return nullptr; }

    void Line(Panekit::IWindowRender& renderer, HDC dc, const wpRect& clip, float x1, float y1, float x2, float y2);
    void Frame(Panekit::IWindowRender& renderer, HDC dc, const wpRect& clip);
    // Hands the record to the play library.
    void SendRecord(const int* record);

  private:
    bool Start(const std::vector<std::pair<wpRect, wpRect>>& subViews);
    // The layout from the page's array, or none when one element is not four numbers.
    bool ReadLayout(const Json::Value& param, std::vector<std::pair<wpRect, wpRect>>& subViews) const;
    Partsdeck::IPlayerMgrSet::DrawHandler Handler();
    wpRect WindowRect() const;

    Layout layout_;
    std::atomic<bool> drawOwner_{false};
};

}  // namespace Avcore
