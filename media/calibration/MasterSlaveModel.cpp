/*
 * Asks the product-model slot afresh on each call and takes an unbound slot or null text as no
 * match.
 */
#include "media/calibration/MasterSlaveModel.h"

#include <cstring>

namespace Avcore {

bool IsMasterSlaveModel(const Partsdeck::ICustomerInfoSet* customer) {
    if (customer == nullptr || customer->GetProductModel.empty()) {
        return false;
    }
    const char* model = customer->GetProductModel();
    return model != nullptr && std::strcmp(model, kMasterSlaveModel) == 0;
}

}  // namespace Avcore
