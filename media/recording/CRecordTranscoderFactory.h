#pragma once
// The recording transcoders by format name: "dav" (the port records its own stream), "avi", "mp4",
// "ts" and "ps" (a second port writes the container). Creators take the component context and the
// player ID.
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/recording/IRecordTranscoder.h"

namespace Avcore {

using RecordTranscoderFactory = CNamedFactory<IRecordTranscoder, const ComponentContext*, int>;

// The process-wide table, filled with the transcoders above on first use.
RecordTranscoderFactory& CRecordTranscoderFactory();

}  // namespace Avcore
