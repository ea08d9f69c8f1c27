#pragma once
// The image element through which heat-map pictures lie over the selected video window: the page
// switches it on and off ("EnableHeatMap"), the picture makers hand it bitmap files through the
// shape-element set, and while it is on a double click in its window toggles full screen and
// moves the element along.
#include <mutex>
#include <set>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IShapeEleDrawSet.h"
#include "media/core/HostBindings.h"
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
    static void PlaceAt(Panekit::IElement& element, const wpRect& rect);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> livePlayers_;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapeSet_;
    // Made by the first enable and kept; read by DrawImageShape on the picture makers' threads.
    std::mutex elementMutex_;
    Panekit::IElement* element_ = nullptr;
    bool enabled_ = false;
    // Every window the controller joined, so that none still calls it once it is gone.
    std::set<int> joinedNodes_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CShapeEleCtrl);
