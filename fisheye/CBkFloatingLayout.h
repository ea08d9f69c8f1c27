#pragma once
// Fisheye::CBkFloatingLayout: the layouts whose e-PTZ windows fill the node window while the main
// picture floats over them in a small square. The play library draws the main picture in a second
// region, shown in a second view (a window of the window library placed over the node window);
// the view is placed at the square while the user presses or points at it and at (0, 0, 0, 0)
// otherwise. The view is not owned: the mode only stops using it when it is destroyed.
#include <array>
#include <atomic>

#include "fisheye/CBkEptzLayout.h"

namespace Fisheye {

class CBkFloatingLayout : public CBkEptzLayout {
  public:
    struct Floating {
        bool twoWindows;  // two halves and a square at the bottom centre, else a 2 by 2 grid
        int modeCode;
        int secondCode;
        float gridWidth;  // of the grid lines while the square is hidden
        bool handsRender;  // the outline drawing of the floating view gets the mode's render object
    };

    CBkFloatingLayout(CFisheye* owner, const int* nodeIndex, Shape shape, Floating floating);
    ~CBkFloatingLayout() override;

    void Draw(HDC dc) override;
    void DrawSecondView(HDC dc) override;
    int GetModeCode() const override { return floating_.modeCode; }
    int GetSecondModeCode() const override { return floating_.secondCode; }
    bool HasSecondView() const override { return true; }
    wpRect GetSecondViewRect() const override;
    void SetSecondView(Panekit::IView* view) override;
    bool SaveLayout(SavedLayout* saved) override;
    bool RestoreLayout(const SavedLayout* saved, EptzTable* table, bool second) override;
    bool ApplyRegions(const OutputRegion* regions) override;

    bool IsFloating() const { return shown_.load(); }
    // Window events of the floating view, in its own coordinates.
    bool OnViewEvent(WinEventArgs* event, int value);

  protected:
    // The reference of a marker drag (the panorama's depends on the mount).
    virtual int DragReference() const { return 0; }
    int PictureReference() const { return shape_.panorama ? 1 : 0; }

  private:
    void OnPress(bool shown);
    void PlaceView();
    void RefreshNode();
    bool InSquare(float x, float y) const;
    // The windows' cells (2 or 4), false without a node.
    int Cells(std::array<wpRect, 4>& cells) const;
    int HitWindowCell(int x, int y);
    // The window whose last drawn outline holds the point; `inView` measures from the view.
    int HitOutlineOnSquare(float x, float y, bool inView);
    // A drag on the square: rotates or pans the main picture in the second region, then gives the
    // main region the same value.
    void DragFloating(float pressX, float pressY, float x, float y);
    void ComputeCornerPoints(int w, int h, const wpRect& square);
    void DrawFourWindows(Panekit::IWindowRender* render, HDC dc, int w, int h, const wpRect& square);
    void DrawTwoWindows(Panekit::IWindowRender* render, HDC dc, int w, int h, const wpRect& square);
    void DrawOutlinesOnSquare(HDC dc, Panekit::IWindowRender* render, const wpRect& square, bool relative,
                              bool allWindows);

    Floating floating_;
    std::atomic<bool> shown_{false};
    std::atomic<Panekit::IView*> view_{nullptr};
    std::array<Panekit::wpPoint, 20> corners_{};  // five per window: its cell without the square
};

}  // namespace Fisheye
