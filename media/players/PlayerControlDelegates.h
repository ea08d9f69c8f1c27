#pragma once
// The operations a window player lends to the player manager: sound, pause and resume, speed,
// single frames, volume, anti-aliasing and decoding. An empty entry means the player has none.
#include <cstdint>

#include "framework/FastDelegate.h"

namespace Avcore {

struct PlayerControlDelegates {
    fastdelegate::FastDelegate0<bool> startSound;                     // 0
    fastdelegate::FastDelegate2<int, bool, bool> chooseSoundChannel;  // 1: (channel, enable)
    fastdelegate::FastDelegate0<bool> stopSound;                      // 2
    fastdelegate::FastDelegate0<bool> pause;                          // 3
    fastdelegate::FastDelegate0<bool> resume;                         // 4
    fastdelegate::FastDelegate0<bool> stopPlay;                       // 5
    fastdelegate::FastDelegate0<bool> unused6;                        // 6: not taken by the manager
    fastdelegate::FastDelegate0<bool> playFaster;                     // 7
    fastdelegate::FastDelegate0<bool> playSlower;                     // 8
    fastdelegate::FastDelegate0<bool> oneFrameForward;                // 9
    fastdelegate::FastDelegate0<bool> oneFrameBackward;               // 10
    fastdelegate::FastDelegate1<int, bool> setVolume;                 // 11
    fastdelegate::FastDelegate1<bool, bool> antiAlias;                // 12
    fastdelegate::FastDelegate1<int, bool> setDecodeType;             // 13: not taken by the manager
    fastdelegate::FastDelegate0<int> getDecodeType;                   // 14: not taken by the manager
    // 15 and 16: a player whose playback state steers a play group gives its direction and speed.
    fastdelegate::FastDelegate0<uint8_t> playDirection;  // 15
    fastdelegate::FastDelegate0<float> playSpeed;        // 16: a factor of normal speed, 0.5 at half
    fastdelegate::FastDelegate0<bool> unused17;          // 17
};
static_assert(sizeof(PlayerControlDelegates) == 18 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Avcore
