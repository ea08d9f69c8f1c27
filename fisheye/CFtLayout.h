#pragma once
// Fisheye::CFtLayout: the camera-side layouts. The camera composes the layout into the stream; the
// mode draws its frames and numbered markers over the window and tells the page what the user did
// as "FisheyeParams" events, so that the page can set the camera up. Marker records are written by
// the page's table and by marker drags on the component thread and their text boxes by Draw on the
// drawing thread, all under one lock.
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include <json/json.h>

#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CFtLayout : public CFisheyeMode {
  public:
    struct Marker {
        int nX = 0, nY = 0, hAngle = 0, vAngle = 0;
        wpRect box{0, 0, 0, 0};
    };

    CFtLayout(CFisheye* owner, const int* nodeIndex, int markers, int firstPageIndex, int markerOffset);
    int GetModeCode() const override { return -1; }
    int GetSecondModeCode() const override { return -1; }
    int GetInstallMode() const override { return 0; }
    void SetEptzTable(const std::map<int, std::array<int, 4>>& table) override;

    Marker MarkerAt(int i) const;

  protected:
    // The original picture's rectangle; false when the layout shows none (or has no node).
    virtual bool OriginalRect(wpRect& rect) const = 0;
    // The camera's e-PTZ pictures, in selected-index order.
    virtual int Cells(std::array<wpRect, 4>& cells) const = 0;
    // Sends the drag's coordinates as doubles (else truncated to ints).
    virtual bool DoublesInDrag() const { return true; }
    // The wheel's "nX", "nY" for a point in the cell of the index.
    virtual void ZoomPoint(int x, int y, int index, const wpRect& cell, Json::Value& params) const = 0;

    bool Size(int& w, int& h) const { return NodeSize(w, h); }
    // Labels "1".. of the markers centred on their points, in the base's colours; the text boxes go
    // into the records.
    void DrawLabels(Panekit::IWindowRender* render, HDC dc, const wpRect& node,
                    const std::vector<Panekit::wpPoint>& centres);
    void Send(const Json::Value& params) const;

    mutable std::mutex markersLock_;
    std::vector<Marker> markers_;
    int firstPageIndex_;
    int markerOffset_;  // selected index of marker 0

  private:
    bool InOriginal(int x, int y);
    int HitMarker(int x, int y);
    int HitCell(int x, int y);
    void DragMarker(int x, int y);
    void DragCell(int x, int y);
    void Wheel(int x, int y, int index, int delta);
    void Release();
};

}  // namespace Fisheye
