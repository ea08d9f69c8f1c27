/*
 * Ties the window library's main view to the host's video window and to the multi-window display.
 * The constructor registers signals and page methods and connects host signals; the interfaces of
 * other components are looked up later, when the host signals that they are there. A page request
 * for a display is accepted once, then handed to RunTask, which emits it as a signal with the
 * customer texts. Page rectangles reach the main view and the display through PlaceAt, and for one
 * product a timer applies the latest one a second time.
 */
#include "media/players/CRootWindow.h"

#include <json/json.h>

#include <cmath>
#include <cstring>

#include "framework/CComMethod.h"
#include "framework/CTask.h"
#include "framework/ComponentHelpers.h"
#include "media/players/PanekitLibrary.h"
#include "media/players/ProductField.h"

namespace Avcore {
namespace {

// The values of the which argument of the method CustomerText. Inside the class that method hides
// the enum's name, so the argument is a plain int.
enum CustomerText { kProductType, kProductModel, kOem };

}  // namespace

CRootWindow::CRootWindow(const ComponentContext* context) {
    if (context != nullptr) {
        // A null context leaves context_ value-initialised. The copy comes before the
        // registrations below, since bindings_ was built on context_.
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.RegisterSignal("UserDisplayCreateSignal", &displayCreate_);
    bindings_.RegisterSignal("UserDefineDisplayCreateSignal", &userDisplayCreate_);
    bindings_.RegisterSignal("switchMultiWinSignal", &windowCount_);
    bindings_.RegisterSignal("UserCreatingButtonSignal", &creatingButton_);
    bindings_.RegisterSignal("UserDisplayCreatedSignal", &displayCreated_);

    bindings_.Connect("pluginViewCreate",
                      fastdelegate::FastDelegate1<HWND>(this, &CRootWindow::OnPluginViewCreate));
    bindings_.Connect("RenderSignal", fastdelegate::FastDelegate0<>(this, &CRootWindow::OnRender));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CRootWindow::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CRootWindow::OnInterfaceInstantiation));
    bindings_.Connect("ImplComPreRelease",
                      fastdelegate::FastDelegate0<>(this, &CRootWindow::OnImplComPreRelease));
    bindings_.Connect("commonComExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CRootWindow::OnCommonComExit));
    // AddTimer is given the address of this member, so the handler has to outlive the timer, which
    // OnCommonComExit kills.
    reapplyHandler_.bind(this, &CRootWindow::OnReapplyTimer);
    RegisterMethods();
}

CRootWindow::~CRootWindow() {
    // The bindings go first, while the view that their handlers use still exists.
    bindings_.Release();
    if (mainView_ != nullptr) {
        // This class owns the view. GetMainView hands out the bare pointer, which must not be used
        // after this call.
        PanekitLibrary::DestroyMainView(context_, mainView_);
        mainView_ = nullptr;
    }
}

void CRootWindow::RegisterMethods() {
    using C = CRootWindow;
    using Foundation::MakeComMethod;
    // Page method "CreateMultiNodeDisplay": makes the display of num windows (1 to 64) over the plugin window, once; false when a display exists or for another count, which leaves the display to be made.
    bindings_.RegisterMethod("CreateMultiNodeDisplay", 0,
                             MakeComMethod(this, &C::CreateMultiNodeDisplay, "num"));
    // Page method "SwicthMultiWndNum": shows the first num windows of the display; false when it has fewer or none yet.
    bindings_.RegisterMethod("SwicthMultiWndNum", 0, MakeComMethod(this, &C::SwicthMultiWndNum, "num"));
    // Page method "GetSelectedNodeIndex": the node index of the selected window (0 before a display exists).
    bindings_.RegisterMethod("GetSelectedNodeIndex", 0, MakeComMethod(this, &C::GetSelectedNodeIndex));
    // Page method "GetSelectedViewIndex": the view index of the selected window within its node (0 before a display exists).
    bindings_.RegisterMethod("GetSelectedViewIndex", 0, MakeComMethod(this, &C::GetSelectedViewIndex));
    // Page method "GetSelectedWinID": the ID of the selected window (0 before a display exists).
    bindings_.RegisterMethod("GetSelectedWinID", 0, MakeComMethod(this, &C::GetSelectedWinID));
    // Page method "GetWinID": the window ID of nodeIndex and viewIndex; -1 before a display exists.
    bindings_.RegisterMethod("GetWinID", 0, MakeComMethod(this, &C::GetWinID, "nodeIndex", "viewIndex"));
    // Page method "SelectWindow": always false and selects nothing: no part of the display offers it (use SelectVideoWindow).
    bindings_.RegisterMethod("SelectWindow", 0,
                             MakeComMethod(this, &C::SelectWindow, "nodeIndex", "viewIndex"));
    // Page method "CreateUserDisplay": makes the display the product needs, with info as its layout, once; false when a display exists.
    bindings_.RegisterMethod("CreateUserDisplay", 0, MakeComMethod(this, &C::CreateUserDisplay, "info"));
}

void CRootWindow::OnInterfaceInstantiation() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    if (display_) {
        FillDisplaySlots(*display_);
    }
}

// The delegates hold a bare pointer to this object and do not keep it alive, so the set's slots
// may be called only while it exists. Slots not bound here are tested with empty() before this
// class calls them.
void CRootWindow::FillDisplaySlots(Partsdeck::IMultiNodeDisplayMgrSet& set) {
    set.IsDisplayCreated.bind(this, &CRootWindow::IsDisplayCreated);
    set.CreateDefaultDisplay.bind(this, &CRootWindow::CreateDefaultDisplay);
    set.GetMainView.bind(this, &CRootWindow::GetMainView);
    set.GetViewIdBase.bind(this, &CRootWindow::GetViewIdBase);
    set.GetRootRect.bind(this, &CRootWindow::GetRootRect);
    set.EnterFullScreen.bind(this, &CRootWindow::EnterFullScreen);
    set.ExitFullScreen.bind(this, &CRootWindow::ExitFullScreen);
    set.IsFullScreen.bind(this, &CRootWindow::IsFullScreen);
    set.IsFullScreenRequested.bind(this, &CRootWindow::IsFullScreenRequested);
    set.QueryMainView.bind(this, &CRootWindow::QueryMainView);
    set.RaiseDisplayCreated.bind(this, &CRootWindow::RaiseDisplayCreated);
    set.RaiseCreatingButton.bind(this, &CRootWindow::RaiseCreatingButton);
}

void CRootWindow::OnImplComLoaded() {
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    // Connected only after customer_ and timers_ are fetched, so the first resize can already
    // check the product and start the timer.
    bindings_.Connect("pluginViewResize", fastdelegate::FastDelegate4<float, float, float, float>(
                                              this, &CRootWindow::OnPluginViewResize));
}

void CRootWindow::OnImplComPreRelease() {
    // FastDelegate compares by object and method, so a newly built delegate equals the connected
    // one as long as it names the same pair as in Connect.
    Foundation::DisconnectHostSignal(
        &context_, "pluginViewCreate",
        fastdelegate::FastDelegate1<HWND>(this, &CRootWindow::OnPluginViewCreate));
    Foundation::DisconnectHostSignal(
        &context_, "pluginViewResize",
        fastdelegate::FastDelegate4<float, float, float, float>(this, &CRootWindow::OnPluginViewResize));
    Foundation::DisconnectHostSignal(&context_, "RenderSignal",
                                     fastdelegate::FastDelegate0<>(this, &CRootWindow::OnRender));
}

void CRootWindow::OnCommonComExit() {
    if (timerId_ != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(timerId_);
    }
    // With the ID back at 0, a late tick that carries the old ID fails the comparison in
    // OnReapplyTimer and places nothing.
    timerId_ = 0;
}

void CRootWindow::OnPluginViewCreate(HWND hostWindow) {
    // A repeated signal keeps the first view. If creation failed, mainView_ is still null and the
    // next signal tries again.
    if (mainView_ != nullptr) {
        return;
    }
    mainView_ = PanekitLibrary::CreateMainView(context_, hostWindow, viewIdBase_);
    if (mainView_ != nullptr) {
        mainView_->SetLayoutCallback(Panekit::LayoutCallback(this, &CRootWindow::OnMainViewLayout));
    }
}

// The main view reports its new area here, so only the display has to follow; the view itself is
// not placed again.
void CRootWindow::OnMainViewLayout(wpRect* rect) {
    if (rect == nullptr || !display_) {
        return;
    }
    const int left = static_cast<int>(rect->left);
    const int top = static_cast<int>(rect->top);
    // The rectangle holds edges while SetViewsRect takes a size: edges 10, 20, 650, 380 give 640
    // by 360 at 10, 20. The absolute value keeps the size from going negative when the edges are
    // swapped.
    const int width = static_cast<int>(std::fabs(rect->right - rect->left));
    const int height = static_cast<int>(std::fabs(rect->bottom - rect->top));
    if (!display_->SetViewsRect.empty()) {
        display_->SetViewsRect(left, top, width, height);
    }
    if (!display_->RefreshTransViews.empty()) {
        display_->RefreshTransViews();
    }
}

bool CRootWindow::IsZoraProduct() {
    return IsProductField(customer_.get(), "ZORA");
}

void CRootWindow::OnPluginViewResize(float x, float y, float w, float h) {
    // In full screen a page rectangle is dropped, not stored for later.
    if (mainView_ == nullptr || fullScreen_) {
        return;
    }
    if (IsZoraProduct()) {
        // Started by the first resize and then kept running until OnCommonComExit; a tick with no
        // pending rectangle does nothing.
        if (timerId_ == 0 && timers_ && !timers_->AddTimer.empty()) {
            timerId_ = timers_->AddTimer(kReapplyIntervalMs, &reapplyHandler_);
        }
        std::lock_guard<std::mutex> guard(lock_);
        // Stored as edges, not as a size: x 10, y 20, w 640, h 360 become 10, 20, 650, 380, and
        // OnReapplyTimer subtracts to get the size back.
        lastRect_[0] = x;
        lastRect_[1] = y;
        lastRect_[2] = x + w;
        lastRect_[3] = y + h;
        rectanglePending_ = true;
    }
    // The guard's scope has ended, so the library and display calls run without the lock.
    PlaceAt(x, y, w, h);
}

// Both the view and the display take the rectangle before either is refreshed, so the refreshes
// work on the new area. The display gets whole pixels, cut toward zero: a width of 640.9 becomes
// 640.
void CRootWindow::PlaceAt(float x, float y, float w, float h) {
    if (mainView_ != nullptr) {
        mainView_->SetRect(x, y, w, h);
    }
    if (display_ && !display_->SetViewsRect.empty()) {
        display_->SetViewsRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                               static_cast<int>(h));
    }
    if (mainView_ != nullptr) {
        mainView_->Refresh();
    }
    if (display_ && !display_->RefreshTransViews.empty()) {
        display_->RefreshTransViews();
    }
}

int CRootWindow::OnReapplyTimer(uint64_t timerId) {
    if (timerId != timerId_) {
        return 1;
    }
    float rect[4];
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!rectanglePending_) {
            return 1;
        }
        // The flag is cleared under the same lock as the copy, so a resize that comes later sets
        // it again and is not lost. Three resizes between two ticks lead to one re-apply, with the
        // last rectangle.
        rectanglePending_ = false;
        std::memcpy(rect, lastRect_, sizeof(rect));
    }
    // Works on the local copy, so a resize on the component thread does not wait for the placing
    // to finish.
    PlaceAt(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    return 1;
}

// Without a main view the result is the all-zero rectangle.
wpRect CRootWindow::GetRootRect() {
    wpRect rect{0, 0, 0, 0};
    if (mainView_ != nullptr) {
        mainView_->GetRect(&rect);
    }
    return rect;
}

bool CRootWindow::EnterFullScreen() {
    if (fullScreen_) {
        return true;
    }
    // The request flag changes before the view and the display switch, and fullScreen_ after them.
    // Code called during the switch can therefore see full screen requested but not yet reached.
    fullScreenRequested_ = true;
    if (mainView_ != nullptr) {
        mainView_->SetFullScreen(true);
    }
    if (display_ && !display_->SetTransViewsFullScreen.empty()) {
        display_->SetTransViewsFullScreen(true);
    }
    fullScreen_ = true;
    Json::Value params;
    params["videoShowMode"] = "fullScreen";
    // Page event "VideoShowMode" {videoShowMode}: the display went to full screen ("fullScreen") or back ("exitFullScreen").
    Foundation::FirePageEvent(&context_, "VideoShowMode", params);
    return true;
}

bool CRootWindow::ExitFullScreen() {
    if (!fullScreen_) {
        return true;
    }
    // As on entering, the request flag goes first. While the view switches back fullScreen_ is
    // still true, so page rectangles are still dropped.
    fullScreenRequested_ = false;
    if (mainView_ != nullptr) {
        mainView_->SetFullScreen(false);
    }
    if (display_ && !display_->SetTransViewsFullScreen.empty()) {
        display_->SetTransViewsFullScreen(false);
    }
    fullScreen_ = false;
    Json::Value params;
    params["videoShowMode"] = "exitFullScreen";
    Foundation::FirePageEvent(&context_, "VideoShowMode", params);
    return true;
}

int CRootWindow::QueryMainView(bool /*flag*/) {
    return mainView_ == nullptr ? 0 : mainView_->QueryState();
}

bool CRootWindow::RaiseDisplayCreated(int count, int value) {
    displayCreated_.Emit(count, value);
    return true;
}

bool CRootWindow::RaiseCreatingButton(int nodeIndex, int value) {
    creatingButton_.Emit(nodeIndex, value);
    return true;
}

// Gives an empty string when the interface is absent, its slot is unbound or the text is null,
// since a std::string must not be built from a null pointer. A which other than the first two
// values reads the OEM text.
std::string CRootWindow::CustomerText(int which) {
    if (!customer_) {
        return "";
    }
    const fastdelegate::FastDelegate0<const char*>* slot = which == kProductType ? &customer_->GetProductType
                                                           : which == kProductModel
                                                               ? &customer_->GetProductModel
                                                               : &customer_->GetOEM;
    if (slot->empty()) {
        return "";
    }
    const char* text = (*slot)();
    return text == nullptr ? "" : text;
}

bool CRootWindow::CreateMultiNodeDisplay(int num) {
    // created_ is shared with CreateUserDisplay, so whichever request comes first wins. A refused
    // count leaves the flag false, and the page may try again.
    if (created_ || num < 1 || num > kMostWindows) {
        return false;
    }
    // Set before the task is queued, so a second request is refused even if the first one's signal
    // has not been emitted yet.
    created_ = true;
    if (!context_.RunTask.empty()) {
        context_.RunTask(Foundation::MakeTask(this, &CRootWindow::EmitDisplayCreate, num));
    }
    return true;
}

void CRootWindow::EmitDisplayCreate(int num) {
    // The signal takes char*, so local strings supply writable buffers. They live until this
    // method returns; a subscriber that keeps a text has to copy it.
    std::string type = CustomerText(kProductType);
    std::string model = CustomerText(kProductModel);
    std::string oem = CustomerText(kOem);
    displayCreate_.Emit(type.data(), model.data(), oem.data(), num);
}

bool CRootWindow::CreateUserDisplay(const char* info) {
    if (created_) {
        return false;
    }
    created_ = true;
    if (!context_.RunTask.empty()) {
        // The text is copied into the task, because the caller's pointer may no longer be valid
        // when the task runs.
        context_.RunTask(Foundation::MakeTask(this, &CRootWindow::EmitUserDisplayCreate,
                                              std::string(info == nullptr ? "" : info)));
    }
    return true;
}

void CRootWindow::EmitUserDisplayCreate(const char* info) {
    std::string type = CustomerText(kProductType);
    std::string model = CustomerText(kProductModel);
    std::string oem = CustomerText(kOem);
    std::string layout = info == nullptr ? "" : info;
    userDisplayCreate_.Emit(type.data(), model.data(), oem.data(), layout.data());
}

// The window-count signal has no subscriber, so a page that asked for another count saw "true" and an
// unchanged display. The display's own windows are shown instead: the first `num` of them, arranged
// as the display arranges by itself; a count the display cannot show is refused.
bool CRootWindow::SwicthMultiWndNum(int num) {
    // Zero windows stands for no display too. Any num of 1 or more then exceeds it, and the test
    // below returns before display_ is dereferenced: with no display, num 1 fails at 1 > 0.
    const int windows = display_ && !display_->GetNodeCount.empty() ? display_->GetNodeCount() : 0;
    if (num < 1 || num > windows || display_->ShowViews.empty()) {
        return false;
    }
    if (!context_.RunTask.empty()) {
        context_.RunTask(Foundation::MakeTask(this, &CRootWindow::EmitSwitchWindowCount, num));
    }
    // The page's answer comes from the display itself, not from the signal queued above.
    return display_->ShowViews(num, 0, Panekit::IMainView::Auto);
}

void CRootWindow::EmitSwitchWindowCount(int num) {
    windowCount_.Emit(num);
}

int CRootWindow::GetSelectedWinID() {
    if (!display_ || display_->GetSelectedWindowId.empty()) {
        return 0;
    }
    return display_->GetSelectedWindowId();
}

int CRootWindow::GetSelectedNodeIndex() {
    if (!display_ || display_->GetSelectedWindowId.empty() || display_->GetNodeIndexOfWindow.empty()) {
        return 0;
    }
    // Two steps: the display names its selected window, then maps that ID to a node, so both slots
    // are tested first.
    return display_->GetNodeIndexOfWindow(display_->GetSelectedWindowId());
}

int CRootWindow::GetSelectedViewIndex() {
    if (!display_ || display_->GetSelectedWindowId.empty() || display_->Slot42.empty()) {
        return 0;
    }
    return display_->Slot42(display_->GetSelectedWindowId());
}

int CRootWindow::GetWinID(int nodeIndex, int viewIndex) {
    // The missing-display answer is -1 here, unlike the 0 of the selected-window getters.
    if (!display_ || display_->GetWindowId.empty()) {
        return -1;
    }
    return display_->GetWindowId(nodeIndex, viewIndex);
}

bool CRootWindow::SelectWindow(int nodeIndex, int viewIndex) {
    if (!display_ || display_->Slot22.empty()) {
        return false;
    }
    return display_->Slot22(nodeIndex, viewIndex);
}

}  // namespace Avcore
