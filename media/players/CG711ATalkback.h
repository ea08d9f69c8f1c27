#pragma once
// Talkback in G.711 A-law: the device side runs through the intercom set of the network protocol;
// when that set asks for it, the microphone is captured through the play library, encoded and sent
// in talk frames, and the device's audio plays through port 99 in the shared sound output.
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/ComponentContext.h"
#include "interfaces/IIntercomConnectionMgrSet.h"
#include "media/core/PendingStart.h"
#include "media/players/ITalkbackOP.h"

namespace Avcore {

class CG711ATalkback : public ITalkbackOP {
  public:
    static constexpr int kPlayPort = 99;
    static constexpr int kFrameBufferBytes = 102400;
    static constexpr int kHeaderBytes = 8;
    static constexpr int kEncodeTypeG711A = 2;

    explicit CG711ATalkback(const ComponentContext* context);
    CG711ATalkback(const CG711ATalkback&) = delete;
    CG711ATalkback& operator=(const CG711ATalkback&) = delete;
    ~CG711ATalkback() override;

    intptr_t Start(int deviceId, int secondValue, int sampleRate, int bitsPerSample) override;
    bool Stop() override;
    void StartLater(int deviceId, int secondValue, int sampleRate, int bitsPerSample,
                    Started started) override;

    // The play library's capture callback: one block of 16-bit samples.
    static void OnCapture(const char* samples, int byteCount, void* user);
    // Audio handed back by the intercom provider: kind 1 is played.
    bool OnReceivedData(const char* data, int length, int kind);

  private:
    bool HandlesLocalAudio();
    bool StartLocalAudio();
    void StopLocalAudio();
    void SendBlock(const char* samples, int byteCount);
    // The device's talk runs (or not): the local audio follows; the talk handle, 0 when none.
    intptr_t FinishStart(int deviceId);

    ComponentContext context_{};
    bool started_ = false;
    Partsdeck::IIntercomConnectionMgrSet::TalkDataHandler data_;
    int reserved_ = 0;
    int playPort_ = kPlayPort;
    Partsdeck::IIntercomConnectionMgrSet intercom_{};
    std::atomic<int> talkHandle_{0};
    std::unique_ptr<PendingStart> starting_;  // the device's talk start on its way
};

}  // namespace Avcore
