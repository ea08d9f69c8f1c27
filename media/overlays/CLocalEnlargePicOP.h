#pragma once
// The digital zoom of a picture window: the same band, pan and wheel as the live operator, shown
// through the window's picture player (its source region, window pixels) instead of the play
// library, and reported as "LocalEnlargePic".
#include "framework/SharedPtr.h"
#include "media/overlays/CLocalEnlargeOP.h"
#include "media/players/CPicturePlayerCtrl.h"

namespace Avcore {

class CLocalEnlargePicOP : public CLocalEnlargeOP {
  public:
    // Picture display modes of the picture player: the whole picture, and a part of it enlarged.
    static constexpr int kWholePicture = 1;
    static constexpr int kEnlargedPicture = 3;

    CLocalEnlargePicOP(const ComponentContext* context, int windowId, int playerId, const CancelHandler& cancel);
    ~CLocalEnlargePicOP() override;

    bool ApplyRegion(const wpRect* rectangle, int width, int height, bool enable) override;
    void ReportRegion(wpRect region) override;
    bool Disable() override;

  protected:
    void BeforeMove() override;
    bool RefusesBand(const wpRect& rect) override;
    void AfterBandApplied() override;
    void BeforeRightPress(const WinEventArgs& event) override;
    void AfterRefusedCancel(const WinEventArgs& event) override;
    bool WheelBid(int* primary, int* secondary) const override;

  private:
    void OpenPictureWindow(int mode);
    void RedrawPicture();

    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
};

}  // namespace Avcore
