#pragma once
// What the crop rectangles share: they keep the data text Init was given and load it only once
// the window's player plays (and again at every later "playing"), they draw a dotted one-pixel
// frame, and their resize check may move the dragged corner before the rectangle takes it.
#include <string>

#include "rules/shapes/CRectangleShape.h"

namespace Rulepen {

class CClipRectangle : public CRectangleShape {
  public:
    CClipRectangle(int nodeIndex, int playerID, const ComponentContext* context);

    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Detach() override;
    bool Draw(int node, long ignored, HDC dc) override;
    bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                    wpPoint point) override;

    // The player's status: a "playing" of this window loads the kept data again.
    bool OnPlayerStatus(int nodeIndex, int playerID, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    // 2 allowed (the candidate possibly moved), 1 refused.
    virtual int ResizeCheck(const wpRect& bounds, const wpPoint& anchor, wpPoint& candidate) = 0;

  protected:
    // The edit state the data give: 0 refused, 1 empty, 9 loaded.
    virtual int Load(const char* data) = 0;
    virtual void ReadParam(const char*) {}
    // False while the player gives no picture size (or a size of 0).
    bool PictureSize(int& width, int& height);
    // The node's rectangle, the whole grid when it is too small to measure; stored as the video rectangle.
    wpRect TakeVideoRect();
    // The four corners, selected, idle, and the page told.
    int Loaded(float left, float top, float right, float bottom);

  private:
    Partsdeck::IPlayerMgrSet::StatusHandler StatusDelegate() {
        return Partsdeck::IPlayerMgrSet::StatusHandler(this, &CClipRectangle::OnPlayerStatus);
    }

    std::string data_;
    bool statusConnected_ = false;
};

}  // namespace Rulepen
