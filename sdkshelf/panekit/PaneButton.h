#pragma once
// An image button: a small child window showing the picture of its state (1 disabled, 2 released,
// 3 pressed) over its background colour; a click asks the owner's click handler for the state to
// show next.
#include <memory>

#include "platform/Raster.h"
#include "sdkshelf/panekit/Pane.h"

namespace Panekit {

class PaneButton final : public Pane, public IButton {
  public:
    PaneButton() = default;

    ILayoutItem* GetLayoutItem() override { return &layoutNode(); }
    int GetId() override { return identifier(); }
    void SetClickHandler(const ButtonClickHandler* handler) override;
    void Place(float x, float y, float w, float h) override { PlaceAt(x, y, w, h); }
    void SetBackground(float red, float green, float blue, float opacity) override;
    void SetTipProvider(TipProvider provider) override { tipProvider_ = provider; }
    bool SetPictures(int state, const char* picture, const char* hoverPicture, const char* mask) override;
    void SetState(int state) override;
    void Show(bool show) override;
    bool OfferInput(WinEventArgs* event, wpRect* rect) override;
    bool IsVisible() override { return visible_; }
    int GetState() override { return state_; }

    // The tooltip text, "" without a provider.
    const char* TipText() const;
    bool HasPicture(int state) const;

  protected:
    void PaintContent(platform::DrawingContext& dc) override;
    bool OnMouse(WinEventArgs& event) override;

  private:
    struct Pictures {
        std::shared_ptr<const platform::Raster> picture;
        std::shared_ptr<const platform::Raster> hover;
        std::shared_ptr<const platform::Raster> mask;
    };
    static constexpr int kStates = 4;

    void Click();

    ButtonClickHandler clickHandler_;
    TipProvider tipProvider_;
    Pictures pictures_[kStates];
    platform::ColorRef background_ = platform::rgb(65, 65, 65);
    int state_ = 2;
    bool visible_ = true;
};

}  // namespace Panekit
