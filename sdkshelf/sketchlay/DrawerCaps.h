#pragma once
// What the drawer keeps of what it is fed and what one paint of a port draws at most, whatever the
// device sent (README.md names them). Past a cap the drawer keeps or draws no more; it never fails
// the call for it.
#include <cstdint>

namespace Sketchlay {

// Of one track packet: the objects kept (and boxed at each paint).
inline constexpr int kMostTracks = 256;
// Rules kept, and points of each rule's line and region.
inline constexpr int kMostRules = 64;
inline constexpr int kMostRulePoints = 32;
// Alarms of one alarm batch.
inline constexpr int kMostAlarms = 64;
// Extra buffers waiting for the next paint.
inline constexpr int kMostQueuedBuffers = 16;

// One paint: the points of its lines (rule lines and regions, extra lines and rectangles; a
// track's box is not counted), the pixels its lines cover (half a 1080p picture: some 500 lines
// across it; a level line's run counts one pixel for every 16 of it, being written as a block), its
// texts and the characters of each, its ellipses.
inline constexpr int kMostPointsPerPaint = 4096;
inline constexpr std::int64_t kMostLinePixelsPerPaint = std::int64_t{1} << 20;
inline constexpr int kMostTextsPerPaint = 64;
inline constexpr int kMostTextCharacters = 32;
inline constexpr int kMostEllipsesPerPaint = 64;
// An extra ellipse is a mark: at most this many pixels across.
inline constexpr int kMostEllipseSide = 64;
// Widths of extra pens, and the enlargement of extra texts (1 = 6 x 8 pixel cells).
inline constexpr int kMostExtraWidth = 8;
inline constexpr int kMostTextScale = 3;

}  // namespace Sketchlay
