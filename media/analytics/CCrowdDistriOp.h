#pragma once
// The crowd-density map of one player over one video window: a transparent view of the window
// library over the video, with an image element that shows the density grid as a colour picture in
// the window's bottom-right quarter (or, after a double click, over the whole video), and the
// people counts drawn as texts while the page draws the analysis rules. A worker turns each new
// grid into a picture; the play library's threads hand in the data and ask for the texts.
#include <atomic>
#include <mutex>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/analytics/CCrowdDensityData.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CCrowdDistriOp final : public Foundation::IWinEventHandler {
  public:
    static constexpr int kDefaultAlpha = 70;
    static constexpr int kIdleMs = 20;
    static constexpr long kRuleType = 5;

    // The worker starts at once; the view is made when the overlay is first enabled.
    CCrowdDistriOp(const ComponentContext* context, int node, int player);
    CCrowdDistriOp(const CCrowdDistriOp&) = delete;
    CCrowdDistriOp& operator=(const CCrowdDistriOp&) = delete;
    ~CCrowdDistriOp() override;

    bool Enable(bool enable);
    // "IvsDrawOpen" for the player: the count texts are drawn while it is open.
    void SetRuleDrawing(bool open);
    // Places the view and the image over the corner or the whole video; false without a view.
    bool Layout();
    // The page's visible region (plug-in area pixels; all -1 for none); lays out again.
    void SetVisibleRegion(const wpRect& region);
    // The node's video rectangle changed: re-attach a shown view, lay out, rescale the label points.
    void OnWindowRegionChanged(int node, const wpRect& rect);
    // The plug-in area changed size.
    void OnPluginResize();

    // The player's intelligent data (play library thread): density frames and region rules.
    bool OnData(int player, char* data, long type, long length, long stamp, void* reserved);
    // Once per drawn frame (play library thread): the count texts.
    bool OnDraw(int node, long port, HDC dc);
    // The view's mouse events.
    bool OnViewEvent(WinEventArgs* event, int value);

    int node() const { return node_; }
    int player() const { return player_; }
    bool enabled() const { return enabled_.load(); }
    bool fullMode() const { return fullMode_.load(); }
    bool ruleDrawing() const { return ruleDrawing_.load(); }
    Panekit::IView* view() const { return view_; }
    CCrowdDensityData& data() { return data_; }
    // Counts of pictures handed to the image (for tests and diagnostics).
    int picturesShown() const { return pictures_.load(); }

  private:
    bool MakeView();
    void SetTransparency(int alpha);
    void ConnectHandlers();
    void DisconnectHandlers();
    void ClearCounts();
    void OnRegionRules(const char* text, long length);
    void RenderLoop();
    // One pass of the worker; false when it should sleep before the next.
    bool RenderOnce();
    bool ShowTest();
    void SetShownFromWorker(bool shown);
    void KeyWhiteFromWorker();
    wpRect VideoRect() const;
    void Sleep() const;

    ComponentContext context_{};
    Panekit::IView* view_ = nullptr;
    Panekit::IElement* image_ = nullptr;
    wpRect corner_{0, 0, 0, 0};
    wpRect video_{0, 0, 0, 0};
    wpRect labelRect_{0, 0, 0, 0};
    std::atomic<bool> fullMode_{false};
    std::atomic<bool> enabled_{false};
    CCrowdDensityData data_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    CDelegateThread worker_;
    std::mutex mutex_;  // the view and image as the worker sees them, the label rectangle
    std::atomic<bool> running_{true};
    std::atomic<int> alpha_{kDefaultAlpha};
    std::atomic<bool> shown_{false};  // whether the worker shows the view
    wpRect region_{-1, -1, -1, -1};
    const int node_;
    const int player_;
    std::atomic<bool> ruleDrawing_{false};
    bool handlersConnected_ = false;
    bool joinedWindow_ = false;
    std::atomic<int> pictures_{0};
    Partsdeck::IPlayerMgrSet::DrawHandler drawHandler_;
    Partsdeck::IPlayerMgrSet::DecodedFrameHandler dataHandler_;
    LivenessFlag alive_ = MakeLivenessFlag();
};

}  // namespace Avcore
