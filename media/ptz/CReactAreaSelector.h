#pragma once
// Asks the user for a rectangle on the selected video window for the page: a rectangle selector per
// player reports each finished drag as "ReactAreaSelected" on the 0..8191 grid, tagged with the
// page's event name; the rectangle stays drawn until the page hides it.
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/ptz/CRectAreaSelOP.h"

namespace Avcore {

class CReactAreaSelector {
  public:
    // Longest event name the page may give.
    static constexpr size_t kMaxEventName = 100;

    explicit CReactAreaSelector(const ComponentContext* context);
    CReactAreaSelector(const CReactAreaSelector&) = delete;
    CReactAreaSelector& operator=(const CReactAreaSelector&) = delete;
    ~CReactAreaSelector();

    // Page methods.
    bool ActivateReactAreaSelection(const char* eventName);
    bool DeactivateReactAreaSelection();
    bool DisableReactAreaDrawing();

    // The selector of a player, null when none (for tests and diagnostics).
    CRectAreaSelOP* SelectorOf(int playerId) const;

  private:
    struct Selection {
        std::string eventName;
        std::unique_ptr<CRectAreaSelOP> selector;
    };

    void OnLocalFuncOPExit();
    void OnImplComLoaded();
    void OnSelected(IRectAreaSelOP* selector, const float* start, const float* end, WinEventArgs* event);
    int SelectedWindow();
    int ActivePlayerOf(int windowId);
    Selection* SelectionOfSelectedWindow();

    std::map<int, Selection> selections_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CReactAreaSelector);
