#pragma once
// An axis-aligned rectangle given by two corners: the object-size limits "MaxRect" and "MinRect",
// the manual evidence box, and the measured box of kind 22 that reports its size in picture pixels.
#include "rules/engine/CShapeBase.h"

namespace Ruledraw {

class CShapeRect : public CShapeBase {
  public:
    CShapeRect(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource);

    void SetColourMode(int32_t mode) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y) override;
    void TrackPointer(int32_t flags, int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t, int32_t, int32_t) override {}
    void OnMouseMove(int32_t flags, int32_t x, int32_t y) override;
    void Draw(CDrawContext* context) override;
    void SetPartnerSize(int32_t width, int32_t height) override;
    bool GetSize(int32_t* width, int32_t* height) override;

    std::string SizeJson();

  private:
    // Which axes two corners break the MaxRect/MinRect rule on: 0 none, 1 x, 2 y, 3 both.
    int32_t BrokenAxes(Point a, Point b) const;
    // The corner of the release under that rule.
    Point AllowedCorner(Point from, int32_t x, int32_t y) const;
    void DragCorner(int32_t handle, int32_t x, int32_t y);
    // The picture size of the engine's window, read outside the shape's lock (kind 22 only).
    struct PictureSize {
        bool read = false;
        int32_t width = 0;
        int32_t height = 0;
    };
    PictureSize ReadPictureSize();
    // The pointer steps under the lock; a size report to send is left in *report.
    void TrackLocked(int32_t x, int32_t y, const PictureSize& picture, std::string* report);
    void MoveLocked(int32_t x, int32_t y, const PictureSize& picture, std::string* report);
    // Makes the size report of kind 22 (caller holds the lock); empty when none is made.
    std::string ReportSize(const PictureSize& picture);
    // Sends a size report with the shape's lock released.
    void SendSize(const std::string& report);
    std::vector<Point> Corners() const;

    int32_t partnerWidth_ = 0;
    int32_t partnerHeight_ = 0;
    int32_t colourMode_ = 0;
    std::string sizeJson_;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
};

}  // namespace Ruledraw
