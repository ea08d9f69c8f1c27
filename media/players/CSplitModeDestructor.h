#pragma once
// The owner a drawn split mode hands the player's draw publisher with its draw handler: when the
// publisher drops its last hold of that handler (after a draw in progress has returned), the mode is
// deleted, on the component thread. A publisher that goes without telling leaves the mode to delete
// itself at its release.
#include "framework/ComponentContext.h"
#include "framework/ISignal.h"

namespace Avcore {

class CSplitModeDestructor : public Foundation::ISignal::IDestructor {
  public:
    // What the mode offers its owner.
    class Owned {
      public:
        virtual ~Owned() = default;
        // The owner is gone without having told (or never held the handler).
        virtual void OnOwnerGone() = 0;
    };

    CSplitModeDestructor(const ComponentContext& context, Owned* mode);
    ~CSplitModeDestructor() override;

    void Notify() override;

  private:
    decltype(ComponentContext::RunAndReleaseTask) runTask_;
    Owned* mode_;
};

}  // namespace Avcore
