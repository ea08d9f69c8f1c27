#pragma once
// The talkback operators by codec name: "G.711A".
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/players/ITalkbackOP.h"

namespace Avcore {

using TalkbackOPFactory = CNamedFactory<ITalkbackOP, const ComponentContext*>;

// The process-wide table, filled on first use.
TalkbackOPFactory& CTalkbackOPFactory();

}  // namespace Avcore
