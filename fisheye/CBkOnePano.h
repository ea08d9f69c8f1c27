#pragma once
// "BkOnePano": one panorama over the whole window (picture index 0); a vertical drag turns it.
#include "fisheye/CFisheyeMode.h"

namespace Fisheye {

class CBkOnePano : public CFisheyeMode {
  public:
    CBkOnePano(CFisheye* owner, const int* nodeIndex);
    void Draw(HDC dc) override;
    const char* GetName() const override { return "BkOnePano"; }
    int GetModeCode() const override { return 3; }
    int GetInstallMode() const override { return 2; }
    bool SaveLayout(SavedLayout* saved) override;
    bool RestoreLayout(const SavedLayout* saved, EptzTable* table, bool second) override;
    bool ApplyRegions(const OutputRegion* regions) override;

  private:
    bool InOriginal(int x, int y) const;
    void DragOriginal(int x, int y);
};

// Sets the node's display ratio to the size of the first output region.
void ApplyFirstRegionRatio(const Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet>& display, int node,
                           const OutputRegion* regions);

}  // namespace Fisheye
