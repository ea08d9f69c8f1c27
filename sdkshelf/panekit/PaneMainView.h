#pragma once
// The main view: a root view inside the host window that every view and button of the display is
// attached under; it computes the cells of the arrangements and switches into and out of full
// screen, where its root view moves into a window that covers the screen.
#include <memory>
#include <mutex>

#include "sdkshelf/panekit/PaneView.h"

namespace Panekit {

class PaneMainView final : public IMainView {
  public:
    PaneMainView(HWND host, int viewIdBase);
    ~PaneMainView();
    PaneMainView(const PaneMainView&) = delete;
    PaneMainView& operator=(const PaneMainView&) = delete;

    void GetCellRect(const wpRect* display, int cellCount, wpRect* out, int cellIndex, int reserved,
                     ArrangeMent arrangement) override;
    void ShiftRect(wpRect* out, const wpRect* in, float dx, float dy) override;
    void AdjustRect(wpRect* out, const wpRect* in, float dLeft, float dTop, float dRight,
                    float dBottom) override;
    void SetLayoutCallback(LayoutCallback callback) override { layoutCallback_ = callback; }
    void SetKeyCallback(KeyCallback callback) override { keyCallback_ = callback; }
    IView* GetRootView() override { return &root_; }
    bool IsFullScreen() override { return fullScreen_; }
    void SetFullScreen(bool fullScreen) override;
    void Refresh() override;
    bool HandleKeyEvent(WinEventArgs* event) override;
    void SetRect(float x, float y, float w, float h) override;
    void SetPointerState(int state) override { pointerState_ = state; }
    wpRect* GetRect(wpRect* out) override;
    HWND GetShownWindow() override { return fullScreen_ && screenWindow_ != nullptr ? screenWindow_ : host_; }
    bool IsWindowShown(HWND window) override;
    int QueryState() override { return fullScreen_ ? 1 : 0; }

    HWND host() const { return host_; }
    bool fullScreen() const { return fullScreen_; }
    int pointerState() const { return pointerState_; }

  private:
    void ApplyRect(const wpRect& rect);
    static void PaintTree(HWND window);

    HWND host_;
    int viewIdBase_;
    PaneView root_{"root", false};
    // Changed on the view's thread; read from any (players ask for it on their own threads).
    mutable std::mutex rectMutex_;
    wpRect rect_{0, 0, 0, 0};
    wpRect windowedRect_{0, 0, 0, 0};
    bool fullScreen_ = false;
    HWND screenWindow_ = nullptr;
    LayoutCallback layoutCallback_;
    KeyCallback keyCallback_;
    int pointerState_ = 0;
};

}  // namespace Panekit
