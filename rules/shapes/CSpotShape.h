#pragma once
// Circles with one point, their centre. "Spot": placed with a click, then dragged; "ReSpot": a
// circle with a name label beside it, placed by the page (or moved by a parent) and never by the
// mouse. Radii in window pixels, centres on the grid in JSON.
#include "rules/shapes/CRulepen.h"

namespace Rulepen {

class CSpotShape : public CRulepen {
  public:
    CSpotShape(int nodeIndex, int playerID, const ComponentContext* context);

    bool AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) override;
    int OnLButtonDown(WinEventArgs* event, int rank) override;
    int OnLButtonUp(WinEventArgs* event, int rank) override;
    int OnMouseMove(WinEventArgs* event, int rank) override;

    // {"Spot": [x, y], "radius": r}
    bool Init(const char* markedName, const char* data, const char* param) override;
    // {"Spot": [x, y]} with one point, else "".
    const char* GetConfigData() override;
    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    int Radius() const { return radius_; }

  private:
    int Load(const char* data);
    // Moves the centre by the pointer's way since the anchor inside the bounds; false when the veto
    // hook refuses or nothing could move.
    bool MoveStep(const wpPoint& point, wpRect* bounds);

    int radius_ = 5;
};

class CReSpotShape : public CRulepen {
  public:
    CReSpotShape(int nodeIndex, int playerID, const ComponentContext* context);

    // {"ReSpot": [x, y], "radius": r}
    bool Init(const char* markedName, const char* data, const char* param) override;
    const char* GetConfigData() override;
    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;
    // Places the centre at `to` (clamped into the bounds).
    bool MoveBy(wpRect* bound, wpPoint from, wpPoint to) override;

    int Radius() const { return spotRadius_; }

  private:
    int Load(const char* data);
};

}  // namespace Rulepen
