#pragma once
// A still picture shown in a view window in place of video: it registers with the player manager
// like a video player and draws its picture whenever the window's view repaints, stretched over the
// window (mode 1), in a small centred box (mode 2) or as an enlarged part (mode 3).
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"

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

    bool Show(const char* path);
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
