#pragma once
// "CloseVideo" on every window's tool bar: a click closes the window's active player and tells the
// page ("CloseWindow").
#include "framework/TypeName.h"
#include "media/analytics/CTrafficToolbarButton.h"

namespace Avcore {

class CTrafficCloseVideoCtrl final : public CTrafficToolbarButton {
  public:
    static constexpr int kPosition = 11;

    explicit CTrafficCloseVideoCtrl(const ComponentContext* context)
        : CTrafficToolbarButton(context, "CloseVideo", kPosition, "com.CloseRecordStream") {}

  protected:
    int Clicked(int nodeIndex, int state) override;
    int UnknownButton(int state) const override { return state; }
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTrafficCloseVideoCtrl);
