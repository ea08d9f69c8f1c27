#pragma once
// "CheckBox": a row of up to five boxes standing for picture walls of 1, 4, 9, 16 and 25 panes,
// the selected one in blue. The media text is the selected box, "Max" the number of boxes. A copy
// kept after a drawing answers which box a click hit.
#include <map>

#include "media/overlays/IMediaRender.h"

namespace Avcore {

class CCheckBoxRender final : public IMediaRender {
  public:
    static constexpr int kMostBoxes = 5;
    // A click this many pixels above or below a box still hits it.
    static constexpr float kHitMargin = 20;

    explicit CCheckBoxRender(const ComponentContext* context) : IMediaRender(context) {}
    static IMediaRender* Create(const ComponentContext* context) { return new CCheckBoxRender(context); }

    IMediaRender* Clone() override;
    bool Draw(int windowId, HDC dc, float left, float top, float right, float bottom, const char* media,
              const char* param) override;

    // The box at (x, y) in window pixels, first in index order; -1 for none.
    int HitTest(float x, float y) const;
    int BoxCount() const { return boxCount_; }
    int SelectedIndex() const { return selected_; }
    float BoxSide() const { return side_; }
    const std::map<int, Panekit::wpPoint>& BoxCorners() const { return corners_; }

  private:
    void DrawBox(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell, int index,
                 const Panekit::wpPoint& corner, const char* media);
    void DrawMarks(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell, const Panekit::wpPoint& corner,
                   int parts, const Panekit::wpColor& colour);

    int boxCount_ = 1;
    int selected_ = 0;
    float side_ = 0;
    std::map<int, Panekit::wpPoint> corners_;
    Panekit::wpPen textPen_{};
};

}  // namespace Avcore
