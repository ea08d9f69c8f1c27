#pragma once
// The multi-window video display: n video windows built as views of the window library inside the
// root's main view, their layout, selection, full screen and input, the tool bar of image buttons
// on each window, and the prompts, pictures and picture-in-picture windows in them. Fills most
// slots of IMultiNodeDisplayMgrSet and the sets IPromptDisplaySet, ISusWindowCtrlSet and
// IPipWinCtrlSet. Component thread, but for GetWindowDisplayRect and GetWindowRenderer, which
// players call on their own threads: those read the window table under its lock.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/CSignal.h"
#include "framework/CTask.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPipWinCtrlSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IPromptDisplaySet.h"
#include "interfaces/ISusWindowCtrlSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/IWinEventManagerSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/players/CTrafficInfoShowTask.h"
#include "media/players/DisplayWindow.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CMultiVideoDisplay : public Foundation::IWinEventHandler {
  public:
    // Bits of the display mode.
    enum DisplayMode : int { kWindowed = 1, kOneWindow = 2, kSeveralWindows = 4, kFullScreen = 8 };
    enum LayoutCause : int { kWindowsShown = 1, kSourceResolution = 2, kExplicitRelayout = 3 };

    // The display's signals, as their subscribers connect to them.
    using RegionSignal = Foundation::CSignal2<int, const wpRect&>;  // "videoPlayWinRegionChangeSignal"
    using ViewDrawSignal = Foundation::CSignal2<int, HDC, bool>;    // "ViewDrawSignal"
    using ViewDrawHandler = fastdelegate::FastDelegate2<int, HDC, bool>;
    // (channel, width in/out, height in/out) -> whether a substitute size was left.
    using ResolutionLookup = fastdelegate::FastDelegate3<int, int*, int*, bool>;
    using PipSignal = Foundation::CSignal2<int, bool, bool>;  // (window id, on), IPipWinCtrlSet slot 0

    static constexpr int kBorder = 1;
    static constexpr float kTitleStripHeight = 16;
    static constexpr float kInsetWidth = 320;
    static constexpr float kInsetHeight = 180;
    static constexpr float kPipSide = 200;
    static constexpr int kButtonWidth = 12;
    static constexpr int kButtonStep = 13;

    explicit CMultiVideoDisplay(const ComponentContext* context);
    CMultiVideoDisplay(const CMultiVideoDisplay&) = delete;
    CMultiVideoDisplay& operator=(const CMultiVideoDisplay&) = delete;
    ~CMultiVideoDisplay() override;

    // Creation requests of the root window.
    void OnUserDisplayCreate(char* productType, char* productModel, char* oem, int count);
    void OnUserDefineDisplayCreate(char* productType, char* productModel, char* oem, char* info);

    // Windows and queries.
    bool SetViewsRect(int x, int y, int w, int h);
    bool RefreshTransViews();
    bool SetTransViewsFullScreen(bool fullScreen);
    int GetNodeCount() { return static_cast<int>(windows_.size()); }
    int IsDisplayReady() { return 1; }
    int GetVisibleCount() { return visibleCount_; }
    Panekit::IView* GetWindowView(int windowId);
    int GetWindowId(int nodeIndex, int viewIndex);
    HWND GetSelectedWindowHandle();
    HWND GetWindowHandle(int windowId);
    HWND GetTransWindowHandle(int identifier);
    Panekit::IWindowRender* GetWindowRenderer(int identifier, HDC context);
    bool SetWindowViewState(int windowId, int value);
    wpRect GetWindowClientRect(int windowId);
    wpRect GetWindowCellRect(int identifier);
    wpRect GetWindowDisplayRect(int windowId);
    int GetNodeIndexOfWindow(int windowId);
    Partsdeck::IMultiNodeDisplayMgrSet::IntPair GetNodeSize(int windowId,
                                                            Partsdeck::IMultiNodeDisplayMgrSet::IntPair);
    // The large window of the pair that the window belongs to in the paired arrangement; -1 in another.
    int GetPairedFirstWindow(int windowId, int ignored);
    double GetPixelRatio() { return pixelRatio_; }
    bool SetWebBrowserPixelRatio(float ratio);

    // Layout.
    bool RelayoutViews();
    bool ShowViews(int viewNum, int beginIndex, int mode);
    bool SetVisibleViews(int viewNum, int beginIndex);
    bool SetAllVideoDisplayRadio(int mode, int width, int height);
    bool SetDisplayRadioOfVideo(int nodeIndex, int mode, int width, int height);
    bool SetWindowSourceSize(int nodeIndex, int ignored, int width, int height);
    void PostRelayout(int ignored);
    bool PlaceWindow(int windowId, wpRect rect);
    bool OnResolutionChange(int playerId, int windowId, int width, int height);

    // Selection, full screen and input.
    int GetSelectedWinID();
    bool ActiveNextVideoWindow();
    bool ActiveNextVideoWindowOf(int nodeIndex, int viewIndex);
    bool SelectVideoWindow(int nodeIndex);
    bool SetFullscreen(bool flag);
    bool ProhibitPublicSelView(bool enable);
    bool EnableDoubleClickFullScreen(bool enable);
    bool RegisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler);
    bool UnregisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler);
    bool AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int*) override;
    int OnLButtonDblClk(WinEventArgs*, int) override;
    bool OnSelectionEvent(WinEventArgs* event, int value);
    bool OnToolbarEvent(WinEventArgs* event, int value);
    bool OnMouseEvent(WinEventArgs* event, int value);
    bool OnDraw(int identifier, HDC context);
    bool OnKey(WinEventArgs* event);
    void OnHostInput(WinEventArgs& event);

    // Tool bar and image buttons.
    bool ShowToolbar(bool visible);
    bool SetShowButton(bool show);
    bool SetVisibilityOfAllButtons(bool visible);
    bool ShowOneButton(int nodeIndex, int buttonIndex, bool show);
    bool SetModuleMode(int mode);
    Panekit::IButton* CreateImageButton(int nodeIndex, int ignored, const char* name,
                                        Partsdeck::IMultiNodeDisplayMgrSet::TipProvider tip,
                                        const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler* click,
                                        int place);
    bool SetButtonVisible(Panekit::IButton* button, bool visible);
    void SetNodeFlag(int nodeIndex, uint8_t flag);
    bool IsTitleBarShown(int nodeIndex);

    // Prompts, pictures and picture-in-picture windows.
    bool ShowStreamInfo(int windowId, const char* name, int channel, int streamType, int kbps, int width,
                        int height);
    bool ShowErrorPrompt(int, int, int windowId, Partsdeck::IPromptDisplaySet::PromptErrorCode code);
    bool ClearPrompt(int windowId);
    bool SetWindowPictureVisible(int windowId, bool show);
    int GetSuspendedWindow(int identifier);
    bool SetSuspendedWindow(int identifier, bool show);
    bool ConnectPipChange(Partsdeck::IPipWinCtrlSet::PipChangeHandler handler);
    bool SetVideoWindowText(int nodeIndex, const char* text);
    bool EnablDisplayResolution(bool enable);
    // Asked before a view's stream text is written; an empty delegate removes it.
    void SetResolutionLookup(const ResolutionLookup& lookup) { resolutionLookup_ = lookup; }
    bool ClearupWindowPrompt() { return true; }
    bool ShowStreamInfoNow(int windowId, const char* name, int channel, int kbps, int width, int height,
                           int streamType);

    // State the tests and the window users read.
    const std::vector<DisplayWindow>& Windows() const { return windows_; }
    int DisplayModeBits() const { return displayMode_; }
    int Arrangement() const { return arrangement_; }
    int SelectedNode() const { return selectedNode_; }
    int FirstVisible() const { return firstVisible_; }
    int LastVisible() const { return lastVisible_; }
    int ModuleMode() const { return moduleMode_; }

  private:
    // Creation.
    void OnImplComLoaded();
    void OnLocalFuncExit();
    void OnPluginPosChanged();
    void OnPlatformAttr(char* text);
    bool PrepareCreation(const char* productType, const char* productModel, const char* oem);
    void FillSets();
    void RegisterMethods();
    void BuildDisplay(int count, int arrangement);
    void BuildUserDisplay(const char* info);
    void CreateWindow(int nodeIndex);
    Panekit::IView* NewView(const char* kind, int identifier, Panekit::ILayoutItem* container);
    static Panekit::IElement* NewElement(Panekit::IView* view, const char* kind, float r, float g, float b,
                                         float a);
    void DestroyWindows();

    // Lookups.
    DisplayWindow* WindowOfIdentifier(int identifier);
    DisplayWindow* WindowOfNode(int nodeIndex);
    // The video view for a window id of view index 0, the PiP view for view index 1, else null.
    Panekit::IView* VideoOrPipView(int windowId);
    // The views of the window that owns `identifier`, copied under the table's lock for lookups
    // on players' threads; false when no window owns it.
    struct WindowViews {
        Panekit::IView* videoView = nullptr;
        Panekit::IView* pipView = nullptr;
        Panekit::IView* transView = nullptr;
        int windowId = 0;
        int pipWindowId = 0;
    };
    bool ViewsOfIdentifier(int identifier, WindowViews* out);
    DisplayWindow* SelectedWindow();

    // Layout.
    void ShowWindows(int viewNum, int beginIndex, int arrangement, int cause);
    void RunShowWindows(int viewNum, int beginIndex, int arrangement, int cause);
    bool Layout(int x, int y, int w, int h, int arrangement);
    void RelayoutTask(int cause);
    wpRect RootRect();
    bool LayoutAtRoot();
    wpRect CellRectOf(const DisplayWindow& window, const wpRect& display);
    void PlaceInCell(DisplayWindow& window, const wpRect& cell);
    void PlaceButtons(DisplayWindow& window, const wpRect& inner);
    void ApplyRatioMode(DisplayWindow& window, int mode, int width, int height);
    void ApplyRatioToAll(int mode, int width, int height);
    void ApplyRatioToOne(int nodeIndex, int mode, int width, int height);
    void EmitRegion(DisplayWindow& window);

    // Selection and full screen.
    bool SelectWindow(DisplayWindow& window);
    bool IsZoraProduct();
    bool CallFullScreen(bool enter);

    // Tool bar and prompts.
    void ShowButtonTask(int nodeIndex, int buttonIndex, bool show);
    void SetButtonVisibleTask(Panekit::IButton* button, bool visible);
    bool ErrorPromptTask(int windowId, int code);
    void ClearOwnPrompt(DisplayWindow& window);
    bool ClearPromptTask(int windowId);
    bool PictureTask(int windowId, bool show);
    static void SetText(Panekit::IElement* element, const char* text, int placement, int flag);
    static void Redraw(Panekit::IView* view);
    const char* TranslateText(const char* key);

    // Hands a member call, with copies of its arguments, to the component thread.
    template <class R, class... A, class... V>
    void PostTask(R (CMultiVideoDisplay::*function)(A...), V&&... values) {
        Foundation::ITask* task = Foundation::MakeTask(this, function, std::forward<V>(values)...);
        if (context_.RunTask.empty()) {
            task->Release();
            return;
        }
        context_.RunTask(task);
    }

    ComponentContext context_{};
    // The window table. Only the component thread changes it, under tableMutex_; players' threads
    // read it under the same lock. Nothing is called out to while it is held.
    std::mutex tableMutex_;
    std::map<int, int> viewMap_;
    std::vector<DisplayWindow> windows_;
    std::map<std::pair<int, int>, int> windowIdMap_;
    Panekit::IMainView* mainView_ = nullptr;
    Panekit::IElement* mainBackground_ = nullptr;
    int selectedNode_ = 0;
    bool noSelectionEvents_ = false;
    int selectedView_ = 0;
    int firstVisible_ = 0;
    int lastVisible_ = -1;
    int visibleCount_ = 0;
    Foundation::CSharedPtr<Partsdeck::IWinEventManagerSet> winEvents_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IPromptDisplaySet> prompts_;
    Foundation::CSharedPtr<Partsdeck::ISusWindowCtrlSet> suspended_;
    Foundation::CSharedPtr<Partsdeck::IPipWinCtrlSet> pipSet_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    std::map<int, std::unique_ptr<CTrafficInfoShowTask>> streamInfoTasks_;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> forwarding_;
    RegionSignal regionSignal_;
    std::string backgroundPicture_ = "background.png";
    int displayMode_ = kSeveralWindows;
    int idCounter_ = 0;
    int arrangement_ = 0;
    int moduleMode_ = 0;
    PipSignal pipSignal_;
    ViewDrawSignal drawSignal_;
    Foundation::CSignal1<int> modeSignal_;
    Foundation::CSignal1<int> keySignal_;
    std::string platform_;
    bool buttonsAllowed_ = true;
    std::string layoutText_;
    float pixelRatio_ = 1.0f;
    bool doubleClickFullScreen_ = true;
    bool showResolution_ = true;
    ResolutionLookup resolutionLookup_;
    std::vector<Panekit::IButton*> retiredButtons_;
    bool methodsRegistered_ = false;
    bool resolutionConnected_ = false;
    Partsdeck::IPlayerMgrSet::ResolutionHandler resolutionHandler_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMultiVideoDisplay);
