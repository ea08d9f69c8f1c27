#pragma once
// The record packagers by format name: "dav" and "none" (bytes as received), "jpg" (bytes as
// received, removed when not kept), "mp4", "ps" and "ts" (converted by the play library).
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/recording/IRecordPackager.h"

namespace Avcore {

using RecordPackagerFactory = CNamedFactory<IRecordPackager, const ComponentContext*>;

// The process-wide table, filled with the packagers above on first use.
RecordPackagerFactory& CRecordPackagerFactory();

}  // namespace Avcore
