#include "media/analytics/CShapeEleCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/overlays/WinEventKey.h"

namespace Avcore {

CShapeEleCtrl::CShapeEleCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CShapeEleCtrl;
    // Page method "EnableHeatMap": the heat-map picture element over the selected window (bEnable), its video kept playing without a window meanwhile; true.
    bindings_.RegisterMethod("EnableHeatMap", 0, Foundation::MakeComMethod(this, &C::EnableHeatMap, "bEnable"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::OnPreRelease));
}

CShapeEleCtrl::~CShapeEleCtrl() {
    bindings_.Release();
    LetGo();
}

// A handler may stay joined to a window selected before the last disable; none may outlive the
// controller, so every window it joined lets it go, while the display is still there (before the
// components are released).
void CShapeEleCtrl::LetGo() {
    if (shapeSet_ && shapeSet_->DrawImageShape == fastdelegate::FastDelegate2<const char*, int>(
                                                      this, &CShapeEleCtrl::DrawImageShape)) {
        shapeSet_->DrawImageShape.clear();
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        for (int key : joinedNodes_) {
            display_->UnregisterWinEventHandler(key, this);
        }
    }
    joinedNodes_.clear();
}

void CShapeEleCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    livePlayers_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "");
}

void CShapeEleCtrl::OnInterfaceInstantiation() {
    shapeSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IShapeEleDrawSet>(&context_, "");
    if (shapeSet_) {
        shapeSet_->DrawImageShape.bind(this, &CShapeEleCtrl::DrawImageShape);
    }
}

int CShapeEleCtrl::SelectedWindow() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : -1;
}

void CShapeEleCtrl::PlaceAt(Panekit::IElement& element, const wpRect& rect) {
    element.Place(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool CShapeEleCtrl::EnableHeatMap(bool bEnable) {
    const int window = SelectedWindow();
    if (livePlayers_ && !livePlayers_->SetPlayWithoutWindow.empty()) {
        livePlayers_->SetPlayWithoutWindow(bEnable ? 1 : 0);
    }
    if (element_ == nullptr && bEnable && display_ && !display_->GetWindowView.empty()) {
        Panekit::IView* view = display_->GetWindowView(window);
        Panekit::IElement* made = view == nullptr ? nullptr : view->CreateElement("ImageShape");
        std::lock_guard<std::mutex> lock(elementMutex_);
        element_ = made;
    }
    if (bEnable) {
        if (element_ != nullptr) {
            element_->Show(true);
        }
        // Mouse events come keyed by the window's node index.
        const int key = WinEventKeyOf(display_.get(), window);
        if (display_ && !display_->RegisterWinEventHandler.empty() && display_->RegisterWinEventHandler(key, this)) {
            joinedNodes_.insert(key);
        }
        if (element_ != nullptr && display_ && !display_->GetWindowDisplayRect.empty()) {
            PlaceAt(*element_, display_->GetWindowDisplayRect(window));
            element_->Show(true);
        }
    } else {
        if (display_ && !display_->UnregisterWinEventHandler.empty()) {
            const int key = WinEventKeyOf(display_.get(), window);
            display_->UnregisterWinEventHandler(key, this);
            joinedNodes_.erase(key);
        }
        if (element_ != nullptr) {
            element_->Place(0, 0, 0, 0);
            element_->Show(false);
        }
    }
    enabled_ = bEnable;
    return true;
}

// Only the element pointer is taken under the lock; the element reads the file at once (the makers
// delete it right after) and repaints its window on the component thread.
void CShapeEleCtrl::DrawImageShape(const char* path, int flag) {
    if (path == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(elementMutex_);
    if (element_ != nullptr) {
        element_->LoadBitmapFile(path, flag);
    }
}

bool CShapeEleCtrl::AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int*) {
    if (!enabled_) {
        return false;
    }
    if (primary != nullptr) {
        *primary = kDoubleClickPriority;
    }
    return true;
}

int CShapeEleCtrl::OnLButtonDblClk(WinEventArgs*, int) {
    if (element_ == nullptr || !enabled_ || !display_) {
        return -1;
    }
    const int window = SelectedWindow();
    const bool fullScreen = !display_->IsFullScreen.empty() && display_->IsFullScreen();
    auto& toggle = fullScreen ? display_->ExitFullScreen : display_->EnterFullScreen;
    if (!toggle.empty()) {
        toggle();
    }
    if (!display_->GetWindowCellRect.empty()) {
        PlaceAt(*element_, display_->GetWindowCellRect(window));
    }
    return 1;
}

}  // namespace Avcore
