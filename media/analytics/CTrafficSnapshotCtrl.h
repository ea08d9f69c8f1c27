#pragma once
// "ManualSnapPic" on every window's tool bar: a click asks the device of the latest login for one
// snapshot on the window's channel; the picture comes back as a snapshot event.
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ISnapManagerSet.h"
#include "media/analytics/CTrafficToolbarButton.h"

namespace Avcore {

class CTrafficSnapshotCtrl final : public CTrafficToolbarButton {
  public:
    static constexpr int kPosition = 10;

    explicit CTrafficSnapshotCtrl(const ComponentContext* context)
        : CTrafficToolbarButton(context, "ManualSnapPic", kPosition, "TrafficManualSnap") {}

  protected:
    int Clicked(int nodeIndex, int state) override;
    int UnknownButton(int /*state*/) const override { return kClicked; }
    void OnLoaded() override;

  private:
    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapshots_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTrafficSnapshotCtrl);
