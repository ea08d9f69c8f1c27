#pragma once
// The up/down line set ("UpDownLine"): lines across the picture, each shading the band above it
// ("Up") or below it, the band reaching from its first point's height to the top or the bottom of
// the picture. The lines are ordinary line shapes that draw and report themselves; the set keeps
// them in their top-to-bottom order at least 10 pixels apart, hands the pointer to the line under
// it (while a line is drawn it gets the moves and the release too) and draws the bands in its own
// selected colour.
//
// The bands are drawn on the player's draw thread while page calls add and delete lines: the list
// is read and changed under the set's mutex, and each line's height comes from the points the line
// last published, never from its live point list.
#include <vector>

#include "framework/SharedPtr.h"
#include "interfaces/IRulepenFactorySet.h"
#include "rules/shapes/CCompositeShape.h"

namespace Rulepen {

class CUpDownLineShape : public CCompositeShape {
  public:
    struct UpDownLine {
        int down;  // 0 shades above the line, 1 below it
        CRulepen* line;
    };

    CUpDownLineShape(int nodeIndex, int playerID, const ComponentContext* context);

    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Detach() override;

    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) override;

    // A line of the type `markedName`; `param` must name its side in "UpDownStyle", and its style
    // keys colour the set's bands.
    CRulepen* AddSubShape(const char* markedName, const char* data, const char* param, int id) override;
    CRulepen* FindSubShape(int shapeID) override;
    bool DeleteSubShape(int shapeID) override;
    bool Show(bool shown) override;
    bool Draw(int node, long ignored, HDC dc) override;
    bool OnOtherSelected(CRulepen* other) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    // For tests and the page's diagnostics, on the component thread.
    std::vector<UpDownLine> Lines();

  private:
    // The move hook of every line: refuses a move that brings the line level with, past or within
    // 10 pixels of another line, compared at the first points' heights.
    int UpDownLineMoved(CRulepen* line, wpRect* bounds, PointList& points, wpPoint from, wpPoint to);
    // Fills one line's band from its published first point.
    void DrawBand(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state, const UpDownLine& entry);

    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factory_;
    std::vector<UpDownLine> upDownLines_;
};

}  // namespace Rulepen
