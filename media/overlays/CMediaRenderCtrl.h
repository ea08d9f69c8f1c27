#pragma once
// The media layout of one video window: instead of video, the window shows a "Preview" page (one
// large picture over an information line) or a "Multi" page (a wall of 1, 4, 9, 16 or 25 picture
// panes, a row of check boxes choosing the wall size, and the information line). The page fills the
// items; a click selects a pane or a wall size, double clicks cycle between the wall, one enlarged
// pane and full screen. Everything runs on the component thread; the view calls the draw handler.
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/overlays/CCheckBoxRender.h"
#include "media/overlays/CMediaLayout.h"

namespace Avcore {

class CMediaRenderCtrl : public Foundation::IWinEventHandler {
  public:
    // Display states of an enabled layout.
    enum DisplayState : int { kWall = 0, kEnlargedPane = 1, kFullScreen = 2 };
    // Item places in the description's "Data".
    static constexpr int kPaneItems = 25;
    static constexpr int kCheckBoxItem = 25;
    static constexpr int kInfoItem = 26;
    static constexpr int kItemCount = 30;
    static constexpr int kMostWallBoxes = 5;
    static constexpr uint64_t kRepaintIntervalMs = 30;
    static constexpr uint64_t kCatchUpDelayMs = 20;
    static constexpr std::chrono::milliseconds kSlowPass{100};

    explicit CMediaRenderCtrl(const ComponentContext* context);
    CMediaRenderCtrl(const CMediaRenderCtrl&) = delete;
    CMediaRenderCtrl& operator=(const CMediaRenderCtrl&) = delete;
    ~CMediaRenderCtrl() override;

    // Page methods.
    bool EnableRenderViewLayout(const char* page, int node);
    bool UnableRenderViewLayout();
    int DisplayMediaByRuleOnPreview(int node, const char* data);
    int DisplayOneGroupMediaOnMulti(int node, const char* data);
    int DisplayMultiGroupMediaOnMulti(int node, const char* data);
    bool DisplayDefaultRender();
    bool SetCurIndexOfMultiView(int index);
    bool SetMaxNumOfMultiView(int num);

    // Window events.
    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonDblClk(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonDblClk(WinEventArgs* event, int) override;

    // The view's draw handler and enabled test.
    bool OnDraw(int windowId, HDC dc);
    bool IsEnabled() { return enabled_ != 0; }

    // State the tests read.
    const Json::Value& Description() const { return description_; }
    const CMediaLayout* Layout() const { return layout_.get(); }
    const CCheckBoxRender* CheckBoxCopy() const { return checkBox_.get(); }
    const std::string& Page() const { return page_; }
    int DisplayStateNow() const { return displayState_; }
    int WallIndex() const { return wallIndex_; }
    int WallMaximum() const { return wallMax_; }
    int SelectedPane() const { return selectedPane_; }
    bool RedrawPending();
    uint64_t RepaintTimer() const { return repaintTimer_; }

  private:
    void OnImplComLoaded();
    void OnCommonComExit();
    void OnRegionChange(int windowId, const wpRect& rect);
    int OnRepaintTimer(uint64_t timerId);
    int OnCatchUpTimer(uint64_t timerId);

    // The description.
    bool BuildDefaultDescription(Json::Value& out) const;
    static Json::Value Item(int row, int column, const char* type, const Json::Value& media,
                            const Json::Value& param);
    void PlacePanes(int panesPerSide);
    void SetInfoLine(const Json::Value& group);
    void SetPaneMedia(const Json::Value& first);
    void MarkSelectedPane(int pane);
    void SetCheckBoxItem(int index);
    int CheckDisplayCall(int node, const char* data, const char* page) const;
    static bool IsGroup(const Json::Value& group);

    // Drawing.
    void RequestRedraw();
    void DrawItem(int windowId, HDC dc, int index);
    void DrawItemInto(int windowId, HDC dc, const Json::Value& item, const wpRect& cell, const std::string& param);
    void StartCatchUpTimer();
    void KillTimer(uint64_t& timerId);

    // Display helpers.
    int WindowIdOf(int node) const;
    wpRect VideoRect() const;
    void SetFullScreen(bool on);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    std::unique_ptr<CMediaLayout> layout_;
    int node_ = -1;
    int windowId_ = -1;
    int enabled_ = 0;
    Panekit::IView* view_ = nullptr;
    Json::Value description_;
    std::string page_;
    float browserRatio_ = 1.0f;
    std::unique_ptr<CCheckBoxRender> checkBox_;
    int wallIndex_ = 0;
    int wallMax_ = 1;
    int selectedPane_ = 0;
    bool dirty_ = false;
    std::mutex dirtyMutex_;
    uint64_t repaintTimer_ = 0;
    uint64_t catchUpTimer_ = 0;
    int displayState_ = kWall;
    bool partialRedraw_ = false;
    int partialPane_ = 0;
    bool slowPass_ = false;
    Partsdeck::ITimerSet::Handler repaintHandler_;
    Partsdeck::ITimerSet::Handler catchUpHandler_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMediaRenderCtrl);
