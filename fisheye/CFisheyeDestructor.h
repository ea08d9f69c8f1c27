#pragma once
// The owner a mode hands its player's draw signal with its draw handler: when the signal drops the
// connection (after a draw in progress has returned, possibly on the play library's thread), the mode
// is destroyed on the component thread. A signal that lets the owner go without telling leaves the
// mode to destroy itself when it is detached.
#include "framework/ComponentContext.h"
#include "framework/ISignal.h"

namespace Fisheye {

class CFisheyeMode;

class CFisheyeDestructor : public Foundation::ISignal::IDestructor {
  public:
    CFisheyeDestructor(const ComponentContext& context, CFisheyeMode* mode);
    ~CFisheyeDestructor() override;
    void Notify() override;

  private:
    decltype(ComponentContext::RunAndReleaseTask) runTask_;
    CFisheyeMode* mode_;
};

}  // namespace Fisheye
