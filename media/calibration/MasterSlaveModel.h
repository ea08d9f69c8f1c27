#pragma once
// The product model whose automatic calibration goes through the master-slave library; every other
// model's goes through the point-matching program. A page sets the model after the components have
// loaded, so the two calibrations ask again on every "PluginInitializedSignal".
#include "interfaces/ICustomerInfoSet.h"

namespace Avcore {

constexpr const char* kMasterSlaveModel = "QX7R";

// Whether the customer facts name that model now (case-sensitive); false without the set or slot.
bool IsMasterSlaveModel(const Partsdeck::ICustomerInfoSet* customer);

}  // namespace Avcore
