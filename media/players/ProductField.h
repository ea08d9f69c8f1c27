#pragma once
// The product field of the customer facts (ICustomerInfoSet slot 34) compared with a name; a field
// that cannot be read (no set, an empty slot) matches no name.
#include <cstring>

#include "interfaces/ICustomerInfoSet.h"

namespace Avcore {

inline bool IsProductField(const Partsdeck::ICustomerInfoSet* facts, const char* name) {
    if (facts == nullptr || facts->GetProductField.empty()) {
        return false;
    }
    const char* field = facts->GetProductField();
    return field != nullptr && std::strcmp(field, name) == 0;
}

}  // namespace Avcore
