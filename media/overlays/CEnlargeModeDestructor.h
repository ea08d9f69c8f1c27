#pragma once
// The owner given with a magnifier mode's draw connection: when the connection goes, the mode goes.
#include "framework/ISignal.h"

namespace Avcore {

class CEnlargeMode;

class CEnlargeModeDestructor : public Foundation::ISignal::IDestructor {
  public:
    explicit CEnlargeModeDestructor(CEnlargeMode* mode) : mode_(mode) {}
    void Notify() override;

  private:
    CEnlargeMode* mode_;
};

}  // namespace Avcore
