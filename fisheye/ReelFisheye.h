#pragma once
// The play library's fisheye functions as the fisheye display calls them: each looked up through the
// host's resolver at every call (module "Sdkshelf\Reelcast"); a function that cannot be found counts
// as result 0 and the call is skipped.
#include <cstdint>

#include "framework/ComponentContext.h"
#include "interfaces/types/WinTypes.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Fisheye {

struct DewarpParams;
struct EptzRecord;

class ReelFisheye {
  public:
    explicit ReelFisheye(const ComponentContext& context) : resolve_(context.ResolveFunction) {}

    int SetFishEyeInfoCallBack(int port, ReelcastApi::FishEyeInfoCallback callback, void* user) const;
    int StartFisheyeEx(int port, int mode, int kind) const;
    int StopFisheye(int port) const;
    // get: 0 set, 1 get.
    int OptFisheyeParams(int port, int get, DewarpParams* params) const;
    int FisheyeSecondRegion(int port, intptr_t window, DewarpParams* params, int enable) const;
    int RigisterDrawFunEx(int port, int region, ReelcastApi::DrawCallbackEx callback, void* user) const;
    int FisheyeEptzUpdate(int port, EptzRecord* record, int secondRegion) const;
    int QueryInfo(int port, int kind, char* buffer, int size, int* returned) const;
    int GetLastErrorEx() const;
    // The stereo projections: view 1 inside, 0 outside; kinds 2050 pitch, 2051 yaw, 2053 eye distance.
    int SetStereoViewMode(int port, int view) const;
    int GetDoubleRegion(int port, int kind, double* value) const;
    int SetStereoRotate(int port, float pitch, float yaw) const;
    int SetStereoEyeMoveDistance(int port, float distance) const;
    bool CanUpdateEptz() const;

  private:
    template <class Fn>
    Fn Find(const char* name) const {
        return resolve_.empty() ? nullptr : reinterpret_cast<Fn>(resolve_("Sdkshelf\\Reelcast", name));
    }

    decltype(ComponentContext::ResolveFunction) resolve_;
};

}  // namespace Fisheye
