#pragma once
// "BkTwoPano": two half panoramas, 0 in the upper and 1 in the lower half of the window; a press
// selects one and a horizontal drag turns it.
#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CBkTwoPano : public CFisheyeMode {
  public:
    CBkTwoPano(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkTwoPano"; }
    int GetModeCode() const override { return 5; }
    int GetInstallMode() const override { return installMode_; }
    void SetInstallMode(int mode) override { installMode_ = mode; }
    bool SaveLayout(SavedLayout* saved) override;
    bool RestoreLayout(const SavedLayout* saved, EptzTable* table, bool second) override;

  private:
    bool InOriginal(int x, int y);
    void DragOriginal(int x, int y);

    int installMode_ = 1;
};

}  // namespace Fisheye
