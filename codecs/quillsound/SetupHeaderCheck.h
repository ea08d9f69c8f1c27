#pragma once

#include <ogg/ogg.h>

namespace Quill {

// Whether every codebook of a Vorbis setup header is one the reference decoder takes: the sync
// pattern, at least one dimension, and code lengths that make a whole prefix code (one used entry
// alone excepted). Tremor accepts some overfull codes and then divides by zero while decoding audio,
// so such a header is refused before Tremor sees it. A packet that is not a setup header passes, for
// Tremor to judge.
bool SetupCodebooksAreSound(const ogg_packet& packet);

}  // namespace Quill
