#pragma once
// "BkOneEptz": one e-PTZ view over the whole window. It draws nothing and takes no gesture.
#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CBkOneEptz : public CFisheyeMode {
  public:
    using CFisheyeMode::CFisheyeMode;
    const char* GetName() const override { return "BkOneEptz"; }
    int GetModeCode() const override { return 25; }
    int GetInstallMode() const override { return installMode_; }
    void SetInstallMode(int mode) override { installMode_ = mode; }
    bool SaveLayout(SavedLayout* saved) override;
    bool RestoreLayout(const SavedLayout* saved, EptzTable* table, bool second) override;

  private:
    int installMode_ = 1;
};

}  // namespace Fisheye
