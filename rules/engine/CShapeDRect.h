#pragma once
// A double rectangle: an outer rectangle and an inner one inset from it by the margins (the base's
// minimum width and height). It filters objects by size; a second one may copy the proportions of
// the first (the size lock) and a constrained one stays between a thirtieth and an eighth of the
// window.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeDRect : public CShapeBase {
  public:
    CShapeDRect(int32_t kind, int32_t ownerValue, CRuledraw* textSource);

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;
    void DrawHandles(CDrawContext* context, DrawColour colour) override;

    bool GetOuterSize(int32_t* width, int32_t* height);
    bool GetInnerSize(int32_t* width, int32_t* height);
    void GetMargins(int32_t* x, int32_t* y);
    bool GetCentre(Point* centre);
    float GetScale();
    void SetScale(float scale);
    void SetSizeLock(bool locked, int32_t refWidth, int32_t refHeight, int32_t innerWidth,
                     int32_t innerHeight, int32_t refMarginX, int32_t refMarginY);
    bool SizeLocked();

  private:
    struct Box {
        int32_t left;
        int32_t top;
        int32_t right;
        int32_t bottom;
    };
    // The x of the pointer of a size-locked drawing, from its y; x itself otherwise.
    int32_t LockedX(int32_t x, int32_t y) const;
    // The four points from the anchor and a pointer, with the margins (scaled when size-locked).
    void Rebuild(Point pointer);
    void SetBox(const Box& outer);
    void DragHandle(int32_t handle, int32_t x, int32_t y);
    void DragOuterCorner(int32_t handle, int32_t x, int32_t y);
    void DragInnerCorner(int32_t handle, int32_t x, int32_t y);
    void ReadConstraints();
    static Box Normalised(Point a, Point b);

    bool sizeLocked_ = false;
    float aspect_ = 0.0f;
    float innerAspect_ = 0.0f;
    float scale_ = 1.0f;
    int32_t refWidth_ = 0;
    int32_t refHeight_ = 0;
    int32_t refMarginX_ = 0;
    int32_t refMarginY_ = 0;
    int32_t minInnerWidth_ = 0;
    int32_t minInnerHeight_ = 0;
    int32_t maxOuterWidth_ = 0;
    int32_t maxOuterHeight_ = 0;
    Point press_{0, 0};
};

}  // namespace Ruledraw
