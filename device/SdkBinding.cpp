/*
 * Fetches the SDK's error code; 0 can also mean no resolver.
 */
#include "device/SdkBinding.h"

namespace Devlink {

int GetSdkLastError(const ComponentContext* context) {
    auto getLastError = DEVLINK_SDK(context, GetLastError);
    return getLastError == nullptr ? 0 : getLastError();
}

}  // namespace Devlink
