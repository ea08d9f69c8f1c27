#pragma once
// The image element through which heat-map pictures lie over the selected video window's picture:
// the page switches it on and off ("EnableHeatMap"), the picture makers hand it bitmap files
// through the shape-element set, and while it is on it follows its window through every layout,
// and a double click in the window toggles full screen.
#include <mutex>
#include <set>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IShapeEleDrawSet.h"
#include "media/core/HostBindings.h"
#include "media/analytics/WindowImageElements.h"
#include "media/core/IWinEventHandler.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CShapeEleCtrl : public Foundation::IWinEventHandler {
  public:
    static constexpr int kDoubleClickPriority = 4;

    explicit CShapeEleCtrl(const ComponentContext* context);
    CShapeEleCtrl(const CShapeEleCtrl&) = delete;
    CShapeEleCtrl& operator=(const CShapeEleCtrl&) = delete;
    ~CShapeEleCtrl() override;

    // Page method.
    bool EnableHeatMap(bool bEnable);

    // Shape-element set slot 0, from any thread: the element (once made) shows the file.
    void DrawImageShape(const char* path, int flag);

    bool AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonDblClk(WinEventArgs*, int) override;

    bool enabled() const { return enabled_; }

  private:
    void OnImplComLoaded();
    void OnInterfaceInstantiation();
    void OnPreRelease() { LetGo(); }
    void LetGo();
    // The selected window's ID (display slot 24); -1 without a display.
    int SelectedWindow() const;
    // The element over `window` becomes the one pictures go to; the one before is hidden.
    void UseElementOf(int window);
    // A layout moved or resized a window's views: the element keeps lying over its picture.
    void OnRegionChange(int windowId, const wpRect& rect);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapeSet_;
    // One element per window it was enabled on, made then and kept.
    WindowImageElements elements_;
    // The element of the window last enabled on and that window; the pointer is read by
    // DrawImageShape on the picture makers' threads.
    std::mutex elementMutex_;
    Panekit::IElement* element_ = nullptr;
    int elementWindow_ = -1;
    bool enabled_ = false;
    // Every window the controller joined, so that none still calls it once it is gone.
    std::set<int> joinedNodes_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CShapeEleCtrl);
