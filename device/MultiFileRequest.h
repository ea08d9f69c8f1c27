#pragma once
// The device SDK's multi-file download request, under the name the download set uses for it.
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Devlink {

struct MultiFileRequest : WirelinkApi::MultiFileRequest {};
static_assert(sizeof(MultiFileRequest) == sizeof(WirelinkApi::MultiFileRequest));

}  // namespace Devlink
