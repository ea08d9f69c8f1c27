#pragma once
// The engine's window: the window of the multi-window display that the configuration follows. It
// answers the engine's questions from the display and player sets, keeps the engine's mouse and
// draw handlers, turns the display's window events into the engine's pointer events and raises a
// draw event with a drawing surface for every frame of the followed player.
// Window events, queries and Init run on the component thread; OnDraw on the drawing thread.
#include <atomic>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/Ruledraw/CEvent.h"
#include "interfaces/Ruledraw/IVideoWindow.h"
#include "interfaces/types/WinEventArgs.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Rulesetup {

class CViewWindow final : public IVideoWindow {
  public:
    // The window followed before any is chosen.
    static constexpr int kInitialWindowId = 2;

    explicit CViewWindow(const ComponentContext* context);
    ~CViewWindow() = default;
    CViewWindow(const CViewWindow&) = delete;
    CViewWindow& operator=(const CViewWindow&) = delete;

    // Fetches the display and player sets.
    bool Init();
    bool SetWindowId(int id);
    int WindowId() const { return windowId_.load(); }
    // A window event of the followed window as the engine's pointer event.
    void OnWinEvent(const WinEventArgs& event, int);
    // One frame of the followed player: the engine draws through a surface made for it.
    void OnDraw(int windowId, long port, HDC dc, Panekit::IWindowRender* render);
    // Forgets the engine's handlers; called once no frame is drawn any more, before the engine goes.
    void DropHandlers();
    int MouseHandlerCount() const { return mouseEvent_.Count(); }
    int DrawHandlerCount() const { return drawEvent_.Count(); }

    // The engine's pointer event type for a window event kind (0 for kinds it has no type for).
    static int LayerEventType(int kind);

    // --- IVideoWindow ---
    int GetWindowId() override;
    void AfterPointerEvent(int, int, int) override {}
    int GetWindowValueA(int) override;
    int GetWindowValueB() override;
    void AddMouseHandler(CEventHandler<int, const _VIDEOLAYER_EVENT_PARAM&>* handler) override;
    void AddDrawHandler(CEventHandler<int, CDrawContext*>* handler) override;
    void SetCursorKind(int) override {}
    int GetPictureSize(int, int* width, int* height) override;
    void GetVideoSize(int, float* width, float* height, int) override;
    void SetFullScreen(bool on) override;
    CDrawContext* GetLayerContext(int) override { return nullptr; }
    bool Reserved62() override { return true; }
    int GetWindowId2() override { return GetWindowId(); }
    bool Reserved65() override { return true; }
    bool Reserved71() override { return true; }
    bool Reserved77() override { return true; }

  private:
    int SelectedWindow() const;
    // The display's view state for the selected window (1 on a press, 0 on a release) as 0 or 1,
    // or the selected window when the display offers no such operation.
    int ViewState(int value) const;

    const ComponentContext* context_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    CEvent<int, const _VIDEOLAYER_EVENT_PARAM&> mouseEvent_;
    CEvent<int, CDrawContext*> drawEvent_;
    std::atomic<int> windowId_{kInitialWindowId};
};

}  // namespace Rulesetup
