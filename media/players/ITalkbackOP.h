#pragma once
// The local side of a two-way talk with a device: started and stopped by the talkback control, it
// captures, encodes and sends the microphone's audio and plays what the device sends back.
#include <cstdint>
#include <functional>

namespace Avcore {

class ITalkbackOP {
  public:
    virtual ~ITalkbackOP() = default;
    // The talk handle, 0 when the talk did not start.
    virtual intptr_t Start(int deviceId, int secondValue, int sampleRate, int bitsPerSample) = 0;
    virtual bool Stop() = 0;
    // Start with the device's part on the device's worker: started(the same handle) once it is known,
    // 0 also when Stop comes first. An operator without a later road starts at once.
    using Started = std::function<void(intptr_t)>;
    virtual void StartLater(int deviceId, int secondValue, int sampleRate, int bitsPerSample,
                            Started started) {
        started(Start(deviceId, secondValue, sampleRate, bitsPerSample));
    }
};

}  // namespace Avcore
