#pragma once
// The picture a play-library port shows, grabbed as a bitmap file in memory: the heat maps lay their
// colours over it.
#include <cstdint>
#include <vector>

#include "framework/ComponentContext.h"

namespace Avcore {

// Asks the port's picture size, then grabs the picture as a bitmap file of `bytesPerPixel` bytes a
// pixel (its header, then its rows) into `snapshot`. False, with nothing kept, when the library knows
// no picture on the port, its size is out of range or the grab fails.
bool GrabPortSnapshot(const ComponentContext& context, int port, int bytesPerPixel,
                      std::vector<std::uint8_t>& snapshot, int& width, int& height);

}  // namespace Avcore
