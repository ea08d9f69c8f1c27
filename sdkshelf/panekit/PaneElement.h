#pragma once
// A drawing element of a view: a filled or framed rectangle, a picture or a text, placed in the
// coordinates the view itself is placed in, drawn in creation order. Texts, and the bitmaps an
// "ImageShape" is given (ops 10 and 11), lie in the view's overlay layer over whatever is drawn
// into the view (a video picture); such a bitmap may be handed in from any thread.
#include <memory>
#include <mutex>
#include <string>

#include "platform/DrawingContext.h"
#include "platform/Raster.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneView;

class PaneElement final : public IElement {
  public:
    enum class Kind { Filled, Frame, Image, Text };

    PaneElement(PaneView& view, Kind kind) : view_(view), kind_(kind) {}
    // Null for a kind text the library does not know.
    static std::unique_ptr<PaneElement> Make(PaneView& view, const char* kind);

    void SetColor(float red, float green, float blue, float opacity) override;
    bool SetImage(const char* file) override;
    void SetText(const char* text, int placement, int flag) override;
    void Place(float x, float y, float w, float h) override;
    void Show(bool show) override;
    bool LoadBitmapFile(const char* path, int flag) override;
    bool SetPicture(const void* pixels, int width, int height, int bits, const char* format,
                    HWND window) override;
    void SetTextStyle(int style) override;

    // Draws into a context whose (0, 0) is at (originX, originY) of the element's coordinates.
    void Draw(platform::DrawingContext& dc, float originX, float originY) const;

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    int placement() const { return placement_; }
    const wpRect& rect() const { return rect_; }
    bool shown() const { return shown_; }
    bool visible() const { return shown_ && rect_.right > rect_.left && rect_.bottom > rect_.top; }
    // Whether it is drawn in the overlay layer: a text, or an image given a bitmap.
    bool InOverlay() const;
    // The bitmap of ops 10 and 11, null when none.
    std::shared_ptr<const platform::Raster> bitmap() const;

  private:
    platform::ColorRef Color() const;
    void DrawText(platform::DrawingContext& dc, const platform::Rect& box) const;
    void DrawBitmap(platform::DrawingContext& dc, const platform::Rect& box) const;
    void ReplaceBitmap(std::shared_ptr<const platform::Raster> bitmap);
    // Asks for the repaint a change needs: of the overlay layer alone for an element drawn there,
    // so that what others drew into the view (a video picture) stays.
    void Changed();

    PaneView& view_;
    Kind kind_;
    float color_[4] = {255, 255, 255, 1};
    wpRect rect_{0, 0, 0, 0};
    bool shown_ = true;
    std::string imageFile_;
    std::shared_ptr<const platform::Raster> image_;
    std::string text_;
    int placement_ = 1;
    int flag_ = 0;
    int style_ = 0;
    mutable std::mutex bitmapMutex_;
    std::shared_ptr<const platform::Raster> bitmap_;
};

}  // namespace Panekit
