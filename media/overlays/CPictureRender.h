#pragma once
// "Picture": a picture file drawn into its cell, or the dark background with the component's
// background picture ("BackGround"), framed as its "Mode" asks.
#include "media/overlays/IMediaRender.h"

namespace Avcore {

class CPictureRender final : public IMediaRender {
  public:
    explicit CPictureRender(const ComponentContext* context) : IMediaRender(context) {}
    static IMediaRender* Create(const ComponentContext* context) { return new CPictureRender(context); }

    bool Draw(int windowId, HDC dc, float left, float top, float right, float bottom, const char* media,
              const char* param) override;

    // Where a picture of the given size goes in `area` for an "Align" value.
    static wpRect Destination(const wpRect& area, int align, int pictureWidth, int pictureHeight);
    // Where the background picture of the given size goes in the cell.
    static wpRect BackgroundDestination(const wpRect& cell, int pictureWidth, int pictureHeight);
    // The background picture beside the component's library file.
    static std::string BackgroundPicturePath();

  private:
    void DrawBackground(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell);
    static void DrawFrame(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell, const wpRect& area,
                          int mode);
};

}  // namespace Avcore
