#pragma once
// The local side of a two-way talk with a device: started and stopped by the talkback control, it
// captures, encodes and sends the microphone's audio and plays what the device sends back.
#include <cstdint>

namespace Avcore {

class ITalkbackOP {
  public:
    virtual ~ITalkbackOP() = default;
    // The talk handle, 0 when the talk did not start.
    virtual intptr_t Start(int deviceId, int secondValue, int sampleRate, int bitsPerSample) = 0;
    virtual bool Stop() = 0;
};

}  // namespace Avcore
