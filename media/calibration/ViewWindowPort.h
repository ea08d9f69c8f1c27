#pragma once
// The play port behind a view window now: the window's node, the node's active player, that
// player's port. Opening a channel in a window gives it a new port, so callers ask after opening.
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"

namespace Avcore {

// 0 when a set or slot is missing or the window shows no player. Component thread only.
int ViewWindowPort(const Partsdeck::IMultiNodeDisplayMgrSet* display, const Partsdeck::IPlayerMgrSet* players,
                   int window);

}  // namespace Avcore
