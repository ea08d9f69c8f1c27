#pragma once
// The device-bound sets are filled only for the page's protocol "Protocol2"; the name is compared
// over ten bytes, the terminator included.
#include <cstring>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Devlink {

inline bool IsProtocol2(const char* name) {
    return name != nullptr && std::strncmp(name, "Protocol2", 10) == 0;
}

// The customer facts' protocol name is "Protocol2"; false when the set or its slot is empty.
inline bool CustomerProtocolIs2(const Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet>& customerInfo) {
    if (!customerInfo || customerInfo->GetNetProtocolType.empty()) {
        return false;
    }
    return IsProtocol2(customerInfo->GetNetProtocolType());
}

}  // namespace Devlink
