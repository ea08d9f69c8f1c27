#pragma once
// "Picture": a picture file drawn into its cell, or the dark background with the component's
// background picture ("BackGround"), framed as its "Mode" asks. The picture file is drawn from what
// its holder decoded off the component thread (DecodedPictures): until that came back the cell shows
// its frame alone.
#include <json/json.h>

#include "media/overlays/DecodedPictures.h"
#include "media/overlays/IMediaRender.h"

namespace Avcore {

class CPictureRender final : public IMediaRender {
  public:
    explicit CPictureRender(const ComponentContext* context) : IMediaRender(context) {}
    static IMediaRender* Create(const ComponentContext* context) { return new CPictureRender(context); }

    bool Draw(int windowId, HDC dc, float left, float top, float right, float bottom, const char* media,
              const char* param) override;
    // The decoded pictures the next draws take the picture files from (none: no picture file drawn).
    void UsePictures(const DecodedPictures* pictures) { pictures_ = pictures; }

    // Where a cell of the media (UTF-8) and parameters ("Mode", "Align") draws its picture file; false
    // for the background, no media or a cell too small to draw.
    static bool PlaceOf(const char* media, const Json::Value& parameters, const wpRect& cell,
                        DecodedPictures::Place* place);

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

    const DecodedPictures* pictures_ = nullptr;
};

}  // namespace Avcore
