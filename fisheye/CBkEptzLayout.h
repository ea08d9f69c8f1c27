#pragma once
// Fisheye::CBkEptzLayout: what the client-side layouts with e-PTZ windows share. The main picture
// (the original circle or a panorama) has an index of its own, the windows carry the play
// library's window numbers (colour k for the k-th of them); the records of the windows are written
// by the drawing thread and read by the hit tests on the component thread, both under the outline
// lock.
#include <atomic>
#include <vector>

#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CBkEptzLayout : public CFisheyeMode {
  public:
    struct Shape {
        std::vector<int> windows;  // window indices, in colour order
        int mainIndex;             // the main picture's index (-1: none)
        int valueKind;             // what the saved value is (3 original, 4 or 5 panorama)
        int valueIndex;            // the index the value is read for
        bool panorama;             // the main picture is a panorama
        int fixedInstallMode;      // -1: stored
    };

    CBkEptzLayout(CFisheye* owner, const int* nodeIndex, Shape shape);
    int GetInstallMode() const override;
    void SetInstallMode(int mode) override;
    bool SaveLayout(SavedLayout* saved) override;
    bool RestoreLayout(const SavedLayout* saved, EptzTable* table, bool second) override;

    int Hover() const { return hover_.load(); }
    double Fraction() const { return fraction_.load(); }
    // The record of the window index (nullptr when the layout has no such window).
    const EptzWindow* Window(int index) const;

  protected:
    // Colour slot of a window index, -1 for the main picture or an unknown index.
    int Slot(int index) const;
    EptzWindow& RecordAt(int slot) { return records_[static_cast<size_t>(slot)]; }
    Colour ColourOf(int index) const;
    // Sets the node's display ratio.
    void ApplyRatio(int width, int height);
    // Outlines of the windows over the main picture by hover state: 0 all (selected 4.0, others
    // 2.0), 1 the selected window only, otherwise none.
    void DrawOutlinesByHover(HDC dc, Panekit::IWindowRender* render, const wpRect& main, int reference,
                             bool relative);
    // The window whose outline holds the point, nearest centre on the main picture; selects it.
    int HitOutline(float x, float y, const wpRect& main);
    // The winner of the candidates by their centre's distance to the point; selects it.
    int PickAndSelect(const std::vector<int>& candidates, float x, float y, const wpRect& main);
    // The drag of a marker on the main picture of the given size.
    void DragMarkerOver(int x, int y, float mainWidth, float mainHeight, int reference);
    // The first rectangle holding the point (bounds included, rectangle k is picture k): the selected
    // index takes it; returned when it is a window (above 0), else -1.
    int HitRects(const wpRect* rects, int count, int x, int y);
    // The grey frame, the selected picture's frame in its colour, both over the node.
    void DrawSelectedFrame(Panekit::IWindowRender* render, HDC dc, const wpRect& node, const wpRect& picture,
                           int index);
    // The end of a steering drag: zero speed for the selected window.
    void StopSteering();

    Shape shape_;
    int installMode_ = 1;
    std::atomic<int> hover_{0};
    std::atomic<double> fraction_{0.0};
    std::vector<EptzWindow> records_;
};

}  // namespace Fisheye
