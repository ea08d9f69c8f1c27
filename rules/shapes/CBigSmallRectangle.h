#pragma once
// A size filter box ("BigSmallRectangle"): a rectangle whose corners stay on the 0..8191 grid, so
// that it keeps its place on the picture when the window changes size. Every pointer position is
// converted to the grid first, and the grid itself bounds every drawing, move and resize. It
// labels itself with its size in picture pixels.
#include "framework/FastDelegate.h"
#include "rules/shapes/CRectangleShape.h"

namespace Rulepen {

class CBigSmallRectangle : public CRectangleShape {
  public:
    // The rectangle a drawn box must exceed by 10 grid units; empty for a box on its own.
    using PeerRectQuery = fastdelegate::FastDelegate0<wpRect>;

    CBigSmallRectangle(int nodeIndex, int playerID, const ComponentContext* context);

    // {"Rectangle": [[x0, y0], [x1, y1]]} on the grid, kept unconverted; empty data: drawn by the user.
    bool Init(const char* markedName, const char* data, const char* param) override;
    // {markedName: [[x0, y0], [x2, y2]]} on the grid.
    const char* GetConfigData() override;
    // The plain rectangle's event ("Rectangle") with the grid corners as they are.
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    bool AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) override;
    int OnLButtonDown(WinEventArgs* event, int rank) override;
    int OnLButtonUp(WinEventArgs* event, int rank) override;
    int OnMouseMove(WinEventArgs* event, int rank) override;

    bool Draw(int node, long ignored, HDC dc) override;
    bool HitTest(wpPoint point, const PointList& points) override;
    int FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) override;

    void SetPeerRectQuery(const PeerRectQuery& query) { peerRectQuery_ = query; }
    // A window position on the grid.
    wpPoint ToGrid(wpPoint point) const;

  protected:
    // The window's rectangle is kept; the grid corners stay where they are on the picture.
    void OnVideoRegionChanged(int node, const wpRect& rect) override;

  private:
    // [[x0, y0], [x2, y2]] of the four corners.
    Json::Value CornersJson() const;
    // The event with its position on the grid and the grid as its bounds.
    WinEventArgs GridEvent(const WinEventArgs& event) const;
    // The window's width and height; 8191 each until the window gives its rectangle.
    void WindowSize(int& width, int& height) const;

    PeerRectQuery peerRectQuery_;
    wpRect gridRect_{0, 0, kGridMax, kGridMax};
};

}  // namespace Rulepen
