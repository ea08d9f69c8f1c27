#pragma once
// Values of the split layouts on the window's 0..8191 grid, in single precision as the layouts keep them.
namespace Avcore::SplitGrid {

constexpr float kFull = 8191.0f;
constexpr float kThird = 8191.0f / 3;            // 2730.3333
constexpr float kTwoThirds = 2 * 8191.0f / 3;    // 5460.6665
constexpr float kHalf = 8191.0f / 2;             // 4095.5

}  // namespace Avcore::SplitGrid
