#include "media/analytics/CShapeEleCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "interfaces/WindowViewRects.h"
#include "media/core/WinEventKey.h"

namespace Avcore {

CShapeEleCtrl::CShapeEleCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CShapeEleCtrl;
    // Page method "EnableHeatMap": the heat-map picture element over the selected window's video picture (bEnable) or hidden; true.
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
    bindings_.Connect("videoPlayWinRegionChangeSignal",
                      fastdelegate::FastDelegate2<int, const wpRect&>(this, &CShapeEleCtrl::OnRegionChange));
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

void CShapeEleCtrl::UseElementOf(int window) {
    Panekit::IElement* element = elements_.ElementOf(display_.get(), window);
    if (element == element_) {
        return;
    }
    if (element_ != nullptr) {
        element_->Place(0, 0, 0, 0);
        element_->Show(false);
    }
    std::lock_guard<std::mutex> lock(elementMutex_);
    element_ = element;
    elementWindow_ = window;
}

// Enabling changes no player: the live video keeps showing under the picture.
bool CShapeEleCtrl::EnableHeatMap(bool bEnable) {
    const int window = SelectedWindow();
    // Mouse events come keyed by the window's node index.
    const int key = WinEventKeyOf(display_.get(), window);
    if (bEnable) {
        UseElementOf(window);
        if (display_ && !display_->RegisterWinEventHandler.empty() && display_->RegisterWinEventHandler(key, this)) {
            joinedNodes_.insert(key);
        }
        if (element_ != nullptr) {
            Partsdeck::WindowViewRects::PlacePictureElement(*element_, display_.get(), elementWindow_);
            element_->Show(true);
        }
    } else {
        if (display_ && !display_->UnregisterWinEventHandler.empty()) {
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

void CShapeEleCtrl::OnRegionChange(int windowId, const wpRect&) {
    if (enabled_ && element_ != nullptr && windowId == elementWindow_) {
        Partsdeck::WindowViewRects::PlacePictureElement(*element_, display_.get(), elementWindow_);
    }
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
    const bool fullScreen = !display_->IsFullScreen.empty() && display_->IsFullScreen();
    auto& toggle = fullScreen ? display_->ExitFullScreen : display_->EnterFullScreen;
    if (!toggle.empty()) {
        toggle();
    }
    Partsdeck::WindowViewRects::PlacePictureElement(*element_, display_.get(), elementWindow_);
    return 1;
}

}  // namespace Avcore
