#include "media/players/CMultiVideoDisplay.h"

#include <json/json.h>

#include <cmath>
#include <cstring>

#include "framework/CComMethod.h"
#include "framework/CTask.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/players/PanekitLibrary.h"

namespace Avcore {

using Partsdeck::IMultiNodeDisplayMgrSet;

CMultiVideoDisplay::CMultiVideoDisplay(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.RegisterSignal("videoPlayWinRegionChangeSignal", &regionSignal_);
    bindings_.RegisterSignal("ViewDrawSignal", &drawSignal_);
    bindings_.RegisterSignal("ModeChangedSignal", &modeSignal_);
    bindings_.RegisterSignal("KeyHookSignal", &keySignal_);
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CMultiVideoDisplay::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CMultiVideoDisplay::OnLocalFuncExit));
    bindings_.Connect("PluginPosChangedSignal",
                      fastdelegate::FastDelegate0<>(this, &CMultiVideoDisplay::OnPluginPosChanged));
    bindings_.Connect("PlatformAttrSignal",
                      fastdelegate::FastDelegate1<char*>(this, &CMultiVideoDisplay::OnPlatformAttr));
    bindings_.Connect("PluginMouseKeyEventSignal",
                      fastdelegate::FastDelegate1<WinEventArgs&>(this, &CMultiVideoDisplay::OnHostInput));
    resolutionHandler_.bind(this, &CMultiVideoDisplay::OnResolutionChange);
}

CMultiVideoDisplay::~CMultiVideoDisplay() {
    bindings_.Release();
    DestroyWindows();
}

// ---- Host signals -------------------------------------------------------------------------------

void CMultiVideoDisplay::OnImplComLoaded() {
    bindings_.Connect("UserDisplayCreateSignal", fastdelegate::FastDelegate4<char*, char*, char*, int>(
                                                     this, &CMultiVideoDisplay::OnUserDisplayCreate));
    bindings_.Connect("UserDefineDisplayCreateSignal",
                      fastdelegate::FastDelegate4<char*, char*, char*, char*>(
                          this, &CMultiVideoDisplay::OnUserDefineDisplayCreate));
    pipSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPipWinCtrlSet>(&context_, "");
    if (pipSet_) {
        pipSet_->ConnectPipChange.bind(this, &CMultiVideoDisplay::ConnectPipChange);
    }
}

void CMultiVideoDisplay::OnLocalFuncExit() {
    if (players_ && resolutionConnected_ && !players_->DisconnectAllResolutionChange.empty()) {
        players_->DisconnectAllResolutionChange(resolutionHandler_);
        resolutionConnected_ = false;
    }
    streamInfoTasks_.clear();
    Foundation::DisconnectHostSignal(&context_, "UserDisplayCreateSignal",
                                     fastdelegate::FastDelegate4<char*, char*, char*, int>(
                                         this, &CMultiVideoDisplay::OnUserDisplayCreate));
    Foundation::DisconnectHostSignal(&context_, "UserDefineDisplayCreateSignal",
                                     fastdelegate::FastDelegate4<char*, char*, char*, char*>(
                                         this, &CMultiVideoDisplay::OnUserDefineDisplayCreate));
}

void CMultiVideoDisplay::OnPluginPosChanged() {
    RefreshTransViews();
}

void CMultiVideoDisplay::OnPlatformAttr(char* text) {
    platform_ = text == nullptr ? "" : text;
}

// ---- Creation -----------------------------------------------------------------------------------

bool CMultiVideoDisplay::PrepareCreation(const char* productType, const char* productModel, const char* oem) {
    if (productType == nullptr || productModel == nullptr || oem == nullptr ||
        std::strcmp(productType, "Customer") == 0) {
        return false;
    }
    winEvents_ = Foundation::QueryInterfaceSetOf<Partsdeck::IWinEventManagerSet>(&context_, "");
    FillSets();
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    forwarding_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMessageForwardingSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    RegisterMethods();
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    if (players_ && !resolutionConnected_ && !players_->ConnectAllResolutionChange.empty()) {
        resolutionConnected_ = players_->ConnectAllResolutionChange(resolutionHandler_);
    }
    return true;
}

void CMultiVideoDisplay::OnUserDisplayCreate(char* productType, char* productModel, char* oem, int count) {
    if (!PrepareCreation(productType, productModel, oem)) {
        return;
    }
    if ((std::strcmp(productType, "IPC") == 0 && std::strcmp(productModel, "QX7R") == 0) ||
        (std::strcmp(productType, "XQ") == 0 && std::strcmp(productModel, "VW") == 0)) {
        count = 4;
    }
    if (std::strcmp(oem, "Vantor") == 0) {
        backgroundPicture_ = "vantor_background.png";
    }
    PostTask(&CMultiVideoDisplay::BuildDisplay, count, static_cast<int>(Panekit::IMainView::Grid));
}

void CMultiVideoDisplay::OnUserDefineDisplayCreate(char* productType, char* productModel, char* oem,
                                                   char* info) {
    if (!PrepareCreation(productType, productModel, oem)) {
        return;
    }
    PostTask(&CMultiVideoDisplay::BuildUserDisplay, std::string(info == nullptr ? "" : info));
}

void CMultiVideoDisplay::BuildUserDisplay(const char* info) {
    Json::Value parsed;
    if (info == nullptr || !Foundation::ParseJson(info, parsed) || !parsed.isObject()) {
        return;
    }
    layoutText_ = Foundation::WriteFastJson(parsed["wndInfo"]);
    const Json::Value& count = parsed["wndNum"];
    BuildDisplay(count.isInt() ? count.asInt() : 0, Panekit::IMainView::UserDefined);
}

void CMultiVideoDisplay::FillSets() {
    display_ = Foundation::QueryInterfaceSetOf<IMultiNodeDisplayMgrSet>(&context_, "");
    if (display_) {
        IMultiNodeDisplayMgrSet& s = *display_;
        using C = CMultiVideoDisplay;
        s.SetViewsRect.bind(this, &C::SetViewsRect);
        s.RefreshTransViews.bind(this, &C::RefreshTransViews);
        s.SetTransViewsFullScreen.bind(this, &C::SetTransViewsFullScreen);
        s.GetNodeCount.bind(this, &C::GetNodeCount);
        s.IsDisplayReady.bind(this, &C::IsDisplayReady);
        s.GetVisibleCount.bind(this, &C::GetVisibleCount);
        s.RegisterWinEventHandler.bind(this, &C::RegisterWinEventHandler);
        s.UnregisterWinEventHandler.bind(this, &C::UnregisterWinEventHandler);
        s.GetWindowView.bind(this, &C::GetWindowView);
        s.GetWindowId.bind(this, &C::GetWindowId);
        s.GetSelectedWindowId.bind(this, &C::GetSelectedWinID);
        s.GetSelectedWindowHandle.bind(this, &C::GetSelectedWindowHandle);
        s.GetWindowHandle.bind(this, &C::GetWindowHandle);
        s.GetTransWindowHandle.bind(this, &C::GetTransWindowHandle);
        s.GetWindowRenderer.bind(this, &C::GetWindowRenderer);
        s.SetWindowPictureVisible.bind(this, &C::SetWindowPictureVisible);
        s.SetWindowViewState.bind(this, &C::SetWindowViewState);
        s.GetWindowClientRect.bind(this, &C::GetWindowClientRect);
        s.GetWindowCellRect.bind(this, &C::GetWindowCellRect);
        s.GetWindowDisplayRect.bind(this, &C::GetWindowDisplayRect);
        s.SetWindowSourceSize.bind(this, &C::SetWindowSourceSize);
        s.SetAllVideoDisplayRadio.bind(this, &C::SetAllVideoDisplayRadio);
        s.ShowToolbar.bind(this, &C::ShowToolbar);
        s.PostRelayout.bind(this, &C::PostRelayout);
        s.GetNodeIndexOfWindow.bind(this, &C::GetNodeIndexOfWindow);
        s.ShowViews.bind(this, &C::ShowViews);
        s.GetNodeSize.bind(this, &C::GetNodeSize);
        s.PlaceWindow.bind(this, &C::PlaceWindow);
        s.GetPairedFirstWindow.bind(this, &C::GetPairedFirstWindow);
        s.CreateImageButton.bind(this, &C::CreateImageButton);
        s.SetButtonVisible.bind(this, &C::SetButtonVisible);
        s.SetNodeFlag.bind(this, &C::SetNodeFlag);
        s.SelectVideoWindow.bind(this, &C::SelectVideoWindow);
        s.GetPixelRatio.bind(this, &C::GetPixelRatio);
        s.IsTitleBarShown.bind(this, &C::IsTitleBarShown);
        s.SetFullscreen.bind(this, &C::SetFullscreen);
    }
    prompts_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPromptDisplaySet>(&context_, "");
    if (prompts_) {
        prompts_->ShowStreamInfo.bind(this, &CMultiVideoDisplay::ShowStreamInfo);
        prompts_->ShowErrorPrompt.bind(this, &CMultiVideoDisplay::ShowErrorPrompt);
        prompts_->ClearPrompt.bind(this, &CMultiVideoDisplay::ClearPrompt);
    }
    suspended_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISusWindowCtrlSet>(&context_, "");
    if (suspended_) {
        suspended_->GetSuspendedWindow.bind(this, &CMultiVideoDisplay::GetSuspendedWindow);
        suspended_->SetSuspendedWindow.bind(this, &CMultiVideoDisplay::SetSuspendedWindow);
    }
}

void CMultiVideoDisplay::RegisterMethods() {
    if (methodsRegistered_) {
        return;
    }
    methodsRegistered_ = true;
    using C = CMultiVideoDisplay;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "RelayoutViews": lays the shown windows out again in the display area; true.
    add("RelayoutViews", MakeComMethod(this, &C::RelayoutViews));
    // Page method "SetModuleMode": the mode the tool bars of the windows follow (nMode); true.
    add("SetModuleMode", MakeComMethod(this, &C::SetModuleMode, "nMode"));
    // Page method "SetVisibleViews": shows viewNum windows from beginIndex in the automatic arrangement; true once asked (an impossible count changes nothing).
    add("SetVisibleViews", MakeComMethod(this, &C::SetVisibleViews, "viewNum", "beginIndex"));
    // Page method "ShowViews": shows viewNum windows from beginIndex in the arrangement mode (0 automatic, 1 grid, 3 paired with insets); true once asked.
    add("ShowViews", MakeComMethod(this, &C::ShowViews, "viewNum", "beginIndex", "mode"));
    // Page method "SetVisibleViews" (viewNum, beginIndex, mode): the same as ShowViews: the windows in the arrangement mode instead of the automatic one; true once asked.
    add("SetVisibleViews", MakeComMethod(this, &C::ShowViews, "viewNum", "beginIndex", "mode"));
    // Page method "ShowToolbar": shows or hides the tool bar of every window; true.
    add("ShowToolbar", MakeComMethod(this, &C::ShowToolbar, "visible"));
    // Page method "SetFullscreen": the display covers the screen (flag true) or goes back into the page; true.
    add("SetFullscreen", MakeComMethod(this, &C::SetFullscreen, "flag"));
    // Page method "ClearupWindowPrompt": kept for older pages; changes nothing; true.
    add("ClearupWindowPrompt", MakeComMethod(this, &C::ClearupWindowPrompt));
    // Page method "GetSelectedWinID": the window ID of the selected window (0 before a display exists); the display, once made, adds its own, which answers the same.
    add("GetSelectedWinID", MakeComMethod(this, &C::GetSelectedWinID));
    // Page method "ActiveNextVideoWindow": selects the window after the selected one among those shown (the first after the last); true when one was selected.
    add("ActiveNextVideoWindow", MakeComMethod(this, &C::ActiveNextVideoWindow));
    // Page method "ActiveNextVideoWindow" (nodeIndex, viewIndex): the same next window; nodeIndex and viewIndex are accepted and not read, so it does not select the window they name.
    add("ActiveNextVideoWindow", MakeComMethod(this, &C::ActiveNextVideoWindowOf, "nodeIndex", "viewIndex"));
    // Page method "SelectVideoWindow": selects the window of nodeIndex, the one window calls (PTZ, snapshots, tools) act on; true when it exists, false (the selection kept) for a window that one-window mode does not show.
    add("SelectVideoWindow", MakeComMethod(this, &C::SelectVideoWindow, "nodeIndex"));
    // Page method "SetAllVideoDisplayRadio": the picture shape of every window: mode 0 fills the window, others keep width:height; true.
    add("SetAllVideoDisplayRadio",
        MakeComMethod(this, &C::SetAllVideoDisplayRadio, "mode", "width", "height"));
    // Page method "SetDisplayRadioofAllVideo": the same as SetAllVideoDisplayRadio.
    add("SetDisplayRadioofAllVideo",
        MakeComMethod(this, &C::SetAllVideoDisplayRadio, "mode", "width", "height"));
    // Page method "SetDisplayRadioOfVideo": the picture shape of the window of nodeIndex, as
    // SetAllVideoDisplayRadio; true once asked, also for a node that has no window (which changes nothing).
    add("SetDisplayRadioOfVideo",
        MakeComMethod(this, &C::SetDisplayRadioOfVideo, "nodeIndex", "mode", "width", "height"));
    // Page method "SetVisibilityOfAllButtons": shows or hides the image buttons of every window; true.
    add("SetVisibilityOfAllButtons", MakeComMethod(this, &C::SetVisibilityOfAllButtons, "visible"));
    // Page method "SetVideoWindowText": the text the window of node nodeIndex shows in the middle of its video area (not in its title strip); it stays until changed, until the live video there closes or until SetModuleMode changes the mode; true when the window exists.
    add("SetVideoWindowText", MakeComMethod(this, &C::SetVideoWindowText, "nodeIndex", "text"));
    // Page method "ShowOneButton": shows or hides one image button (buttonIndex) of the window of nodeIndex; true when both exist.
    add("ShowOneButton", MakeComMethod(this, &C::ShowOneButton, "nodeIndex", "buttonIndex", "bShow"));
    // Page method "SetShowButton": whether windows show their image buttons at all; true.
    add("SetShowButton", MakeComMethod(this, &C::SetShowButton, "bShow"));
    // Page method "SetWebBrowserPixelRatio": the page's device pixel ratio, which page rectangles are scaled by; true.
    add("SetWebBrowserPixelRatio", MakeComMethod(this, &C::SetWebBrowserPixelRatio, "ratio"));
    // Page method "ProhibitPublicSelView": while enabled, a click still selects a window but the page hears no "SelectedView" or "ViewSelected"; true.
    add("ProhibitPublicSelView", MakeComMethod(this, &C::ProhibitPublicSelView, "bEnable"));
    // Page method "EnableDoubleClickFullScreen": whether a double click takes a window to full screen and back; true.
    add("EnableDoubleClickFullScreen", MakeComMethod(this, &C::EnableDoubleClickFullScreen, "enable"));
    // Page method "EnablDisplayResolution": whether each window shows the resolution of its picture; true.
    add("EnablDisplayResolution", MakeComMethod(this, &C::EnablDisplayResolution, "enable"));
}

Panekit::IElement* CMultiVideoDisplay::NewElement(Panekit::IView* view, const char* kind, float r, float g,
                                                  float b, float a) {
    if (view == nullptr) {
        return nullptr;
    }
    Panekit::IElement* element = view->CreateElement(kind);
    if (element != nullptr) {
        element->SetColor(r, g, b, a);
    }
    return element;
}

Panekit::IView* CMultiVideoDisplay::NewView(const char* kind, int identifier,
                                            Panekit::ILayoutItem* container) {
    Panekit::IView* view = PanekitLibrary::CreateView(context_, kind);
    if (view != nullptr && container != nullptr) {
        view->GetLayoutItem()->Attach(container, 4, identifier);
        container->AddChild(view->GetLayoutItem());
    }
    return view;
}

void CMultiVideoDisplay::BuildDisplay(int count, int arrangement) {
    idCounter_ = display_ && !display_->GetViewIdBase.empty() ? display_->GetViewIdBase() : 0;
    mainView_ = display_ && !display_->GetMainView.empty() ? display_->GetMainView() : nullptr;
    if (mainView_ == nullptr) {
        return;
    }
    mainView_->SetKeyCallback(Panekit::KeyCallback(this, &CMultiVideoDisplay::OnKey));
    lastVisible_ = count - 1;
    firstVisible_ = 0;
    selectedView_ = 0;
    visibleCount_ = count;
    displayMode_ = count != 1 ? kWindowed | kSeveralWindows : kWindowed | kOneWindow;
    mainBackground_ = NewElement(mainView_->GetRootView(), "FilledRegShape", 127, 127, 127, 1);
    if (mainBackground_ == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        CreateWindow(i);
        if (display_ && !display_->RaiseCreatingButton.empty()) {
            display_->RaiseCreatingButton(i, 0);
        }
    }
    ShowWindows(count, 0, arrangement, kWindowsShown);
    if (display_ && !display_->RaiseDisplayCreated.empty()) {
        display_->RaiseDisplayCreated(static_cast<int>(windows_.size()), 2);
    }
}

void CMultiVideoDisplay::CreateWindow(int nodeIndex) {
    Panekit::ILayoutItem* container = mainView_->GetRootView()->GetLayoutItem();
    const int b = idCounter_ + 1;
    DisplayWindow window;
    window.nodeIndex = nodeIndex;

    window.bottomView = NewView("buttomview", b, container);
    window.bottomViewId = b;
    if (window.bottomView != nullptr) {
        window.bottomView->SetEventHandler(
            Panekit::EventHandler(this, &CMultiVideoDisplay::OnSelectionEvent));
    }
    window.bottomFill = NewElement(window.bottomView, "FilledRegShape", 0, 0, 0, 1);
    window.cellFrame = NewElement(window.bottomView, "FrameRegShape", 0, 0, 0, 1);
    window.selectionFrame = NewElement(window.bottomView, "FrameRegShape", 0, 255, 0, 1);

    window.videoView = NewView("videoview", b + 1, container);
    window.windowId = b + 1;
    if (winEvents_ && !winEvents_->RegisterWinEventHandler.empty()) {
        // Handlers are keyed by the window key the display puts into every record it queues.
        winEvents_->RegisterWinEventHandler(nodeIndex, this);
    }
    if (window.videoView != nullptr) {
        window.videoView->SetEventHandler(Panekit::EventHandler(this, &CMultiVideoDisplay::OnMouseEvent));
    }
    window.picture = NewElement(window.videoView, "ImageShape", 4, 4, 4, 1);
    if (window.picture != nullptr) {
        window.picture->SetImage(backgroundPicture_.c_str());
    }
    window.centreText = NewElement(window.videoView, "TextEle", 4, 4, 4, 1);

    if (platform_ != "QT" && window.videoView != nullptr) {
        window.transView = PanekitLibrary::CreateTransView(context_);
        window.transViewId = b + 1;
        if (window.transView != nullptr) {
            window.transView->GetLayoutItem()->Attach(window.videoView->GetLayoutItem(), 4, b + 1);
            window.videoView->GetLayoutItem()->AddChild(window.transView->GetLayoutItem());
            window.transView->SetEventHandler(Panekit::EventHandler(this, &CMultiVideoDisplay::OnMouseEvent));
            window.transView->SetDrawHandler(Panekit::DrawHandler(this, &CMultiVideoDisplay::OnDraw));
        }
    }

    window.pipView = NewView("pipview", b + 2, container);
    window.pipWindowId = b + 2;
    window.pipFill = NewElement(window.pipView, "FilledRegShape", 65, 65, 65, 1);
    window.pipFrame = NewElement(window.pipView, "FrameRegShape", 0, 255, 0, 1);

    window.toolbarView = NewView("toolbar", b + 3, container);
    window.toolbarViewId = b + 3;
    if (window.toolbarView != nullptr) {
        window.toolbarView->SetEventHandler(Panekit::EventHandler(this, &CMultiVideoDisplay::OnToolbarEvent));
    }
    window.toolbarFill = NewElement(window.toolbarView, "FilledRegShape", 65, 65, 65, 1);
    window.leftText = NewElement(window.toolbarView, "TextEle", 255, 255, 255, 1);
    window.rightText = NewElement(window.toolbarView, "TextEle", 255, 255, 255, 1);

    windowIdMap_[{nodeIndex, 0}] = b + 1;
    windowIdMap_[{nodeIndex, 1}] = b + 2;
    streamInfoTasks_[b + 1] = std::make_unique<CTrafficInfoShowTask>(
        [this](int windowId, const char* name, int channel, int kbps, int width, int height, int streamType) {
            return ShowStreamInfoNow(windowId, name, channel, kbps, width, height, streamType);
        });
    idCounter_ = b + 3;
    // Published whole: a player that finds the window finds its views made.
    std::lock_guard<std::mutex> lock(tableMutex_);
    for (int id : {b + 1, b, b + 2, b + 3}) {
        viewMap_[id] = nodeIndex;
    }
    windows_.push_back(window);
}

void CMultiVideoDisplay::DestroyWindows() {
    std::vector<DisplayWindow> windows;
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        windows.swap(windows_);
        viewMap_.clear();
    }
    for (DisplayWindow& window : windows) {
        for (Panekit::IButton*& button : window.buttons) {
            PanekitLibrary::DestroyImageButton(context_, button);
            button = nullptr;
        }
        for (Panekit::IView* view :
             {window.pipView, window.transView, window.videoView, window.bottomView, window.toolbarView}) {
            PanekitLibrary::DestroyView(context_, view);
        }
    }
    for (Panekit::IButton* button : retiredButtons_) {
        PanekitLibrary::DestroyImageButton(context_, button);
    }
    retiredButtons_.clear();
}

// ---- Lookups and window queries -----------------------------------------------------------------

DisplayWindow* CMultiVideoDisplay::WindowOfIdentifier(int identifier) {
    auto found = viewMap_.find(identifier);
    if (found == viewMap_.end()) {
        return nullptr;
    }
    return WindowOfNode(found->second);
}

DisplayWindow* CMultiVideoDisplay::WindowOfNode(int nodeIndex) {
    if (nodeIndex < 0 || nodeIndex >= static_cast<int>(windows_.size())) {
        return nullptr;
    }
    return &windows_[static_cast<size_t>(nodeIndex)];
}

DisplayWindow* CMultiVideoDisplay::SelectedWindow() {
    return WindowOfNode(selectedNode_);
}

Panekit::IView* CMultiVideoDisplay::VideoOrPipView(int windowId) {
    DisplayWindow* window = WindowOfIdentifier(windowId);
    if (window == nullptr) {
        return nullptr;
    }
    if (windowId == window->windowId) {
        return window->videoView;
    }
    if (windowId == window->pipWindowId) {
        return window->pipView;
    }
    return nullptr;
}

bool CMultiVideoDisplay::ViewsOfIdentifier(int identifier, WindowViews* out) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    const DisplayWindow* window = WindowOfIdentifier(identifier);
    if (window == nullptr) {
        return false;
    }
    *out = WindowViews{window->videoView, window->pipView, window->transView, window->windowId,
                       window->pipWindowId};
    return true;
}

Panekit::IView* CMultiVideoDisplay::GetWindowView(int windowId) {
    return VideoOrPipView(windowId);
}

int CMultiVideoDisplay::GetWindowId(int nodeIndex, int viewIndex) {
    auto found = windowIdMap_.find({nodeIndex, viewIndex});
    return found == windowIdMap_.end() ? -1 : found->second;
}

HWND CMultiVideoDisplay::GetSelectedWindowHandle() {
    Panekit::IView* view = VideoOrPipView(GetWindowId(selectedNode_, selectedView_));
    return view == nullptr ? nullptr : view->GetNativeWindow();
}

HWND CMultiVideoDisplay::GetWindowHandle(int windowId) {
    Panekit::IView* view = VideoOrPipView(windowId);
    return view == nullptr ? nullptr : view->GetNativeWindow();
}

HWND CMultiVideoDisplay::GetTransWindowHandle(int identifier) {
    DisplayWindow* window = WindowOfIdentifier(identifier);
    if (window == nullptr || window->transView == nullptr) {
        return nullptr;
    }
    return window->transView->GetNativeWindow();
}

Panekit::IWindowRender* CMultiVideoDisplay::GetWindowRenderer(int identifier, HDC context) {
    WindowViews views;
    if (!ViewsOfIdentifier(identifier, &views)) {
        return nullptr;
    }
    Panekit::IView* view = views.transView != nullptr ? views.transView : views.videoView;
    return view == nullptr ? nullptr : view->GetRenderer(context);
}

bool CMultiVideoDisplay::SetWindowViewState(int windowId, int value) {
    Panekit::IView* view = VideoOrPipView(windowId);
    return view != nullptr && view->SetViewState(value, 1);
}

wpRect CMultiVideoDisplay::GetWindowClientRect(int windowId) {
    wpRect rect{0, 0, 0, 0};
    Panekit::IView* view = VideoOrPipView(windowId);
    if (view != nullptr) {
        view->GetRect(&rect);
    }
    return rect;
}

wpRect CMultiVideoDisplay::GetWindowCellRect(int identifier) {
    wpRect rect{0, 0, 0, 0};
    DisplayWindow* window = WindowOfIdentifier(identifier);
    if (window != nullptr && window->bottomView != nullptr) {
        window->bottomView->GetRect(&rect);
    }
    return rect;
}

wpRect CMultiVideoDisplay::GetWindowDisplayRect(int windowId) {
    wpRect rect{0, 0, 0, 0};
    WindowViews views;
    if (!ViewsOfIdentifier(windowId, &views)) {
        return rect;
    }
    Panekit::IView* view = windowId == views.windowId      ? views.videoView
                           : windowId == views.pipWindowId ? views.pipView
                                                           : nullptr;
    if (view != nullptr) {
        view->GetClientRect(&rect);
    }
    return rect;
}

int CMultiVideoDisplay::GetNodeIndexOfWindow(int windowId) {
    for (const DisplayWindow& window : windows_) {
        if (window.windowId == windowId) {
            return window.nodeIndex;
        }
    }
    return -1;
}

IMultiNodeDisplayMgrSet::IntPair CMultiVideoDisplay::GetNodeSize(int windowId,
                                                                 IMultiNodeDisplayMgrSet::IntPair value) {
    Panekit::IView* view = VideoOrPipView(windowId);
    if (view == nullptr) {
        return IMultiNodeDisplayMgrSet::IntPair{0, 0};
    }
    const Panekit::IntPair mapped = view->MapPointToParent(Panekit::IntPair{value.first, value.second});
    return IMultiNodeDisplayMgrSet::IntPair{mapped.first, mapped.second};
}

int CMultiVideoDisplay::GetPairedFirstWindow(int windowId, int /*ignored*/) {
    if (arrangement_ != Panekit::IMainView::Paired || firstVisible_ < 0) {
        return -1;
    }
    // The pairs run from the first window shown: (first, first + 1), (first + 2, first + 3), ...
    // A window outside them is answered the first pair's large window.
    int node = firstVisible_;
    const DisplayWindow* window = WindowOfIdentifier(windowId);
    if (window != nullptr && window->nodeIndex >= firstVisible_ && window->nodeIndex <= lastVisible_) {
        node = firstVisible_ + (window->nodeIndex - firstVisible_) / 2 * 2;
    }
    return GetWindowId(node, 0);
}

bool CMultiVideoDisplay::SetWebBrowserPixelRatio(float ratio) {
    pixelRatio_ = ratio;
    return true;
}

bool CMultiVideoDisplay::RefreshTransViews() {
    for (DisplayWindow& window : windows_) {
        if (window.transView != nullptr) {
            window.transView->FollowParent();
        }
    }
    return true;
}

bool CMultiVideoDisplay::SetTransViewsFullScreen(bool fullScreen) {
    for (DisplayWindow& window : windows_) {
        if (window.transView != nullptr && window.videoView != nullptr) {
            window.transView->Reattach(window.videoView->GetNativeWindow(), fullScreen);
        }
    }
    return true;
}

}  // namespace Avcore
