#pragma once
// The media layout of one video window: instead of video, the window shows a "Preview" page (one
// large picture over an information line) or a "Multi" page (a wall of 1, 4, 9, 16 or 25 picture
// panes, a row of check boxes choosing the wall size, and the information line). The page fills the
// items; a click selects a pane or a wall size, double clicks cycle between the wall, one enlarged
// pane and full screen. Everything runs on the component thread but the drawing: while a player
// plays in the window its frames paint over the view, so the wall is drawn over every frame on the
// player's draw path (the play library's thread or the window's overlay); with no player the view
// draws it. What the drawing reads is guarded by the control's mutex. The picture files the
// description names are decoded on the page's worker, scaled to their cells, before a paint draws them.
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/overlays/CCheckBoxRender.h"
#include "media/overlays/CMediaLayout.h"
#include "media/overlays/DecodedPictures.h"
#include "media/players/PostWhileAlive.h"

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
    // The active player's draw handler, on the player's draw path.
    bool OnPlayerDraw(int windowId, long port, HDC dc);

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
    // The player whose draw path carries the wall; 0 while the view draws it.
    int DrawPlayer() const { return drawPlayer_; }
    // The window the wall is bound to; -1 while unbound.
    int BoundWindow() const { return windowId_; }
    // Pictures decoded for the cells (whether read or not), kept while a cell names them; whether one
    // of their decodes waits.
    std::size_t DecodedPictureCount();
    bool PictureDecodeWaits();

  private:
    void OnImplComLoaded();
    void OnCommonComExit();
    void OnRegionChange(int windowId, const wpRect& rect);
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState);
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

    // The draw path: the active player's while one plays in the window, else the view's.
    class DrawLink;
    void UseDrawPath(int closingPlayer = 0);
    void SetViewDrawing(bool on);
    void JoinPlayer(int playerId);
    void LeavePlayer();
    void WaitForDrawLinks();
    Panekit::IView* LiveView() const;
    void Repaint(bool all);

    // Drawing.
    void RequestRedraw();
    bool DrawWall(int windowId, HDC dc, bool whole);
    void DrawItem(int windowId, HDC dc, int index);
    void DrawItemInto(int windowId, HDC dc, const Json::Value& item, const wpRect& cell,
                      const std::string& param);
    bool CellOfItem(const Json::Value& item, wpRect& cell) const;
    wpRect FullScreenRect() const;

    // Picture decodes: every place a "Picture" cell draws a file into, on the page's worker once each,
    // one at a time (the wall takes one of the page's decodes, the page keeps the others).
    std::set<DecodedPictures::Place> NamedPictures() const;
    bool IsPartialPicture(const DecodedPictures::Place& place) const;
    void DecodeNamedPictures();
    void OnPictureDecoded(const DecodedPictures::Place& place, DecodedPictures::Pixels pixels);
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
    // Guards the dirty flag, and the description, the layout and the check box copy that the draw
    // path reads; never held while a window or a signal is called.
    std::recursive_mutex mutex_;
    uint64_t repaintTimer_ = 0;
    uint64_t catchUpTimer_ = 0;
    int displayState_ = kWall;
    bool partialRedraw_ = false;
    int partialPane_ = 0;
    bool slowPass_ = false;
    Partsdeck::ITimerSet::Handler repaintHandler_;
    Partsdeck::ITimerSet::Handler catchUpHandler_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    // Guarded by mutex_.
    DecodedPictures pictures_;
    // A decode the page's worker refused (its decodes were full): asked again at the next tick.
    bool retryDecodes_ = false;
    // Decodes run at once (no worker): the paint that follows draws them.
    bool postingDecodes_ = false;
    int drawPlayer_ = 0;
    // Draw connections not yet ended: a draw may still run on its thread until its link goes.
    int drawLinks_ = 0;
    std::mutex linksMutex_;
    std::condition_variable linksEnded_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMediaRenderCtrl);
