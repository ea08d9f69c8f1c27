#pragma once
// One picture laid over a window's video: a PNG of the resource folder placed on the 0..8191 grid by
// its bottom-left corner, with an optional line of text, selected or not. It draws itself into the
// window's off-screen image whenever the window's image signal is emitted.
#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/ISignal.h"
#include "framework/SharedPtr.h"
#include "interfaces/IImageOverlapSet.h"
#include "interfaces/types/wpRect.h"

namespace Avcore {

class CImageOP : public Foundation::ISignal::IDestructor, public std::enable_shared_from_this<CImageOP> {
  public:
    using ImagePtr = Partsdeck::IImageOverlapSet::ImagePtr;

    // What a drawing pass reads of the picture, copied under its lock.
    struct Look {
        wpRect rect{0, 0, 0, 0};  // on the grid
        bool selected = false;
        std::string text;
        float colour[4] = {255, 0, 0, 1.0f};
        float fontSize = 26.0f;
        float textX = -1.0f;  // -1: centred
        float textY = -1.0f;
    };

    CImageOP(Foundation::CSharedPtr<Partsdeck::IImageOverlapSet> set, int nodeIndex, std::string basePath,
             int pictureWidth, int pictureHeight);
    CImageOP(const CImageOP&) = delete;
    CImageOP& operator=(const CImageOP&) = delete;
    ~CImageOP() override = default;

    // Joins the window's image signal; the connection holds the picture while it lives.
    bool Join();
    // Leaves the image signal, which lets the picture go once no drawing pass holds it.
    void Notify() override;

    void SetX(int x);
    void SetY(int y);
    void SetWidth(int width);
    // The rectangle from x, y and the width (nothing when `keep` is true).
    void UpdateRect(bool keep);
    // The rectangle from x, y and the width, only when it fits on the grid.
    void FitRect();
    // Text and text style from a JSON object text; false (nothing changed) for anything else.
    bool ParseContent(const char* text);
    void SetSelected(bool selected);
    void SetRect(const wpRect& rect);

    bool Draw(ImagePtr image, wpRect window);

    Look CurrentLook() const;
    wpRect Rect() const { return CurrentLook().rect; }
    bool IsSelected() const { return CurrentLook().selected; }
    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return width_; }
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }
    const std::string& BasePath() const { return basePath_; }

  private:
    // Holds the picture for as long as its image-signal connection lives.
    struct Link : Foundation::ISignal::IDestructor {
        explicit Link(std::shared_ptr<CImageOP> held) : picture(std::move(held)) {}
        void Notify() override {}
        std::shared_ptr<CImageOP> picture;
    };

    Partsdeck::IImageOverlapSet::ImageHandler Handler();
    int GridHeight() const;

    Foundation::CSharedPtr<Partsdeck::IImageOverlapSet> set_;
    int nodeIndex_;
    std::string basePath_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int pictureWidth_;
    int pictureHeight_;
    mutable std::mutex lookMutex_;
    Look look_;
};

}  // namespace Avcore
