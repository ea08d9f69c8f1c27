#pragma once
// The test and the action of a window-event handler for an event kind; shared by the handler table
// and the event sharing of handler groups.
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"

namespace Avcore {

// The kind's test; false without calling the handler for a kind outside the table.
bool CallAcceptFor(Foundation::IWinEventHandler& handler, WinEventArgs& event, int* bid, int* rank);
// The kind's action; 0 for a kind outside the table.
int CallActionFor(Foundation::IWinEventHandler& handler, WinEventArgs& event, int rank);

}  // namespace Avcore
