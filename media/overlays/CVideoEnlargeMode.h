#pragma once
// The magnifier of a live window ("video"): the play library shows the region in the window; the
// draw callback adds the operation region's outline, the band and the marker.
#include "media/overlays/CEnlargeMode.h"

namespace Avcore {

class CVideoEnlargeMode : public CEnlargeMode {
  public:
    CVideoEnlargeMode(const ComponentContext* context, int nodeIndex) : CEnlargeMode(context, nodeIndex) {}

    const char* GetModeName() override { return "video"; }
    bool SetPictureSource(const char*) override { return true; }
    bool DrawEnlarged(int nodeIndex, long port, HDC dc) override;
    bool BeginEnlargeShape(const char* shape, const char* param) override;

  protected:
    bool ApplyRegion(float left, float top, float right, float bottom, int gridWidth, int gridHeight,
                     bool enable) override;
    bool MarkerPictureSize(int& width, int& height) override;
};

}  // namespace Avcore
