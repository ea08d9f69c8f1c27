#pragma once
// A still picture shown in a view window in place of video: it registers with the player manager
// like a video player and draws its picture whenever the window's view repaints, stretched over the
// window (mode 1), in a small centred box (mode 2) or as an enlarged part (mode 3).
#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CPicturePlayer {
  public:
    enum Placement : int { Stretched = 1, CentredBox = 2, Enlarged = 3 };
    static constexpr float kBoxWidth = 124.0f;
    static constexpr float kBoxHeight = 92.0f;

    CPicturePlayer(const ComponentContext* context, int windowId);
    CPicturePlayer(const CPicturePlayer&) = delete;
    CPicturePlayer& operator=(const CPicturePlayer&) = delete;
    ~CPicturePlayer();

    // `decoded`, when given, is the picture drawn already at the window's present size (or into its
    // centred box): it is painted as long as the window keeps that size.
    bool Show(const char* path, std::shared_ptr<Panekit::IVirtualImage> decoded = nullptr);
    // Where a picture of the placement goes in a window of that size.
    static wpRect FittedRect(int placement, float width, float height);
    // The close operation, also reached through the player manager.
    bool Hide();
    bool IsShown() const { return shown_; }
    bool SetSourceRegion(const wpRect& region);
    // The source region in pixels of a picture of that size; false while it cannot be told.
    bool MapRect(int imageWidth, int imageHeight, wpRect* source) const;
    void SetPlacement(int mode) { placement_ = mode; }
    int GetPlacement() const { return placement_; }
    int GetPlayerId() const { return playerId_; }
    bool Redraw();

    // The view's draw handler: (view identifier, device context).
    bool OnDraw(int viewId, HDC dc);
    // A path as the view and the drawing object take it: in the ANSI code page.
    static std::string ToAnsi(const std::string& path);

  private:
    wpRect ClientRect() const;
    std::string AnsiPath() const;

    ComponentContext context_{};
    Panekit::IView* view_ = nullptr;
    std::string path_;
    std::shared_ptr<Panekit::IVirtualImage> decoded_;
    float decodedWidth_ = 0;
    float decodedHeight_ = 0;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Partsdeck::IPlayerMgrSet::DrawHandler drawPublisher_;
    int playerId_ = 0;
    int windowId_;
    bool shown_ = false;
    int placement_ = Stretched;
    wpRect source_{0, 0, 0, 0};
    int regionWidth_ = 0;
    int regionHeight_ = 0;
    // The draw handler runs on the thread that repaints the view.
    mutable std::mutex mutex_;
};

}  // namespace Avcore
