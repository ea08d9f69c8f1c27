#pragma once
// Rectangles with a size rule. "PixelRectangle": its size is given, shown ("%d * %d" while it is
// drawn or resized) and reported in pixels of the decoded picture; loaded boxes are centred unless
// the param says {"isCenter": false}. "ScaleRectangle": its height follows its width by the
// data's "rate" (width over height) and is never below 15 window pixels.
#include "rules/shapes/CRectangleShape.h"

namespace Rulepen {

class CPixelRectangle : public CRectangleShape {
  public:
    struct PixelSize {
        int width = 0;
        int height = 0;
    };

    CPixelRectangle(int nodeIndex, int playerID, const ComponentContext* context);

    // {"PixelRectangle": [[x, y], [width, height]]} in picture pixels.
    bool Init(const char* markedName, const char* data, const char* param) override;
    // {"PixelRectangle": [[x, y], [width, height]]}; "" without four corners or a picture size.
    const char* GetConfigData() override;
    bool Refresh() override;
    bool Draw(int node, long ignored, HDC dc) override;
    void NotifyState(int eventType, int preState, int curState, wpRect* rect) override;

    PixelSize StoredSize() const { return size_; }

  private:
    int Load(const char* data);
    // False while the player gives no picture size.
    bool PictureSize(int& width, int& height);
    // The first corner in picture pixels.
    Json::Value PictureCorner(int pictureWidth, int pictureHeight) const;
    void StoreSize(int width, int height);

    PixelSize size_;
    Avcore::CLatestValueRing<PixelSize> sizeRing_;
    bool isCenter_ = true;
};

class CScaleRectangle : public CRectangleShape {
  public:
    using CRectangleShape::CRectangleShape;

    // {"rate": width over height, markedName: [[x0, y0], [x1, y1]]}
    bool Init(const char* markedName, const char* data, const char* param) override;
    bool MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex, wpPoint anchor,
                    wpPoint point) override;
    int FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) override;
    // The rubber band goes only where the scale check allows the rectangle.
    bool AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) override;

    // 2 with the candidate's y set by the ratio, 1 when the height would be below the minimum or
    // leave the bounds.
    int ScaleCheck(const wpRect& bounds, const wpPoint& anchor, wpPoint& candidate) const;
    float Ratio() const { return ratio_; }

  private:
    int Load(const char* data);

    int minHeight_ = 15;
    float ratio_ = 0.5625f;
};

}  // namespace Rulepen
