/*
 * Runs a talk with a device: the talk is opened through the intercom set of the customer's
 * protocol, and local capture and playback follow only if that set asks for them. Start and
 * StartLater both end in FinishStart, which opens the local audio or takes the device's talk back.
 * Captured blocks go from OnCapture to SendBlock, which encodes and frames them, while device
 * audio enters through OnReceivedData and goes to the play port. Stop ends a running talk as well
 * as a pending start, and the destructor relies on it.
 */
#include "media/players/CG711ATalkback.h"

#include <memory>
#include <new>

#include "framework/ComponentHelpers.h"
#include "interfaces/ICustomerInfoSet.h"
#include "media/core/G711AEncode.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

namespace {

constexpr int kCaptureBits = 16;
constexpr int kCaptureRate = 8000;
constexpr int kCaptureSamples = 1024;
constexpr int kAudioKind = 1;
constexpr unsigned char kFrameHeader[6] = {0x00, 0x00, 0x01, 0xF0, 0x0E, 0x02};

}  // namespace

CG711ATalkback::CG711ATalkback(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    // Without a protocol name the intercom set stays unfilled; its delegates are tested before
    // each use, so Start then answers 0.
    const char* protocol =
        customer && !customer->GetNetProtocolType.empty() ? customer->GetNetProtocolType() : nullptr;
    if (protocol != nullptr && *protocol != '\0') {
        if (auto set =
                Foundation::QueryInterfaceSetOf<Partsdeck::IIntercomConnectionMgrSet>(&context_, protocol)) {
            intercom_ = *set;
        }
    }
    data_.bind(this, &CG711ATalkback::OnReceivedData);
}

CG711ATalkback::~CG711ATalkback() {
    // A start still on its way answers nobody; the device client stops its talk.
    starting_.reset();
    Stop();
}

bool CG711ATalkback::HandlesLocalAudio() {
    return !intercom_.Slot3.empty() && intercom_.Slot3();
}

intptr_t CG711ATalkback::Start(int deviceId, int secondValue, int sampleRate, int bitsPerSample) {
    if (started_ || starting_) {
        Stop();
    }
    started_ = !intercom_.StartTalk.empty() && intercom_.StartTalk(deviceId, secondValue, sampleRate,
                                                                   bitsPerSample, kEncodeTypeG711A, &data_);
    return FinishStart(deviceId);
}

void CG711ATalkback::StartLater(int deviceId, int secondValue, int sampleRate, int bitsPerSample,
                                Started started) {
    // A protocol with no deferred start is started at once, so the callback runs before this
    // method returns.
    if (intercom_.StartTalkLater.empty()) {
        started(Start(deviceId, secondValue, sampleRate, bitsPerSample));
        return;
    }
    if (started_ || starting_) {
        Stop();
    }
    auto finish = [this, deviceId, started](int result, const char*) {
        // Emptying the member first lets the callback begin a new talk, while the local owner
        // keeps a pending start taken from it alive until this handler returns.
        auto done = std::move(starting_);
        started_ = result != 0;
        started(FinishStart(deviceId));
    };
    starting_ = std::make_unique<PendingStart>(finish);
    if (!intercom_.StartTalkLater(deviceId, secondValue, sampleRate, bitsPerSample, kEncodeTypeG711A, &data_,
                                  starting_->Answer())) {
        starting_->Cancel(0);
    }
}

intptr_t CG711ATalkback::FinishStart(int deviceId) {
    if (!started_) {
        return 0;
    }
    // Stored before the local audio opens, because a captured block may arrive as soon as
    // recording starts and SendBlock reads the handle.
    talkHandle_.store(deviceId);
    // The device's talk is already running, so a local failure has to end it here: with started_
    // cleared, a later Stop would not.
    if (!StartLocalAudio()) {
        if (!intercom_.StopTalkOf.empty()) {
            intercom_.StopTalkOf(talkHandle_.load());
        }
        talkHandle_.store(0);
        started_ = false;
    }
    return talkHandle_.load();
}

bool CG711ATalkback::Stop() {
    if (starting_) {
        // The start answers 0 now; the device's talk, when it comes, is stopped by the device client.
        std::unique_ptr<PendingStart> pending = std::move(starting_);
        pending->Cancel(0);
    }
    if (started_) {
        if (!intercom_.StopTalkOf.empty()) {
            intercom_.StopTalkOf(talkHandle_.load());
        }
        started_ = false;
        StopLocalAudio();
    }
    return true;
}

bool CG711ATalkback::StartLocalAudio() {
    // Having nothing to open counts as success, so the talk goes on without local audio.
    if (!HandlesLocalAudio()) {
        return true;
    }
    const ComponentContext* c = &context_;
    if (Reel::OpenStream(c, playPort_, nullptr, 0, kFrameBufferBytes) == 0) {
        return false;
    }
    if (Reel::Play(c, playPort_, -1) == 0) {
        Reel::CloseStream(c, playPort_);
        return false;
    }
    // Recording is tried only once the sound is shared; a failure of either falls through to the
    // same undo below.
    if (Reel::PlaySoundShare(c, playPort_) != 0 &&
        Reel::OpenAudioRecord(c, &CG711ATalkback::OnCapture, kCaptureBits, kCaptureRate, kCaptureSamples, 0,
                              this) != 0) {
        return true;
    }
    Reel::StopSoundShare(c, playPort_);
    Reel::CloseStream(c, playPort_);
    Reel::Stop(c, playPort_);
    return false;
}

void CG711ATalkback::StopLocalAudio() {
    if (!HandlesLocalAudio()) {
        return;
    }
    const ComponentContext* c = &context_;
    // Capture closes first, so the source of outgoing blocks goes before the playback side is
    // taken down.
    Reel::CloseAudioRecord(c);
    Reel::StopSoundShare(c, playPort_);
    Reel::CloseStream(c, playPort_);
    Reel::Stop(c, playPort_);
}

void CG711ATalkback::OnCapture(const char* samples, int byteCount, void* user) {
    if (user != nullptr) {
        static_cast<CG711ATalkback*>(user)->SendBlock(samples, byteCount);
    }
}

void CG711ATalkback::SendBlock(const char* samples, int byteCount) {
    // One A-law byte per sample must fit behind the header; a larger block is dropped whole.
    if (samples == nullptr || byteCount <= 0 || byteCount / 2 > kFrameBufferBytes - kHeaderBytes) {
        return;
    }
    // A failed allocation drops this block instead of throwing into the play library's callback.
    std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[kFrameBufferBytes]);
    if (!frame) {
        return;
    }
    int length = 0;
    if (G711AEncode(byteCount, &length, reinterpret_cast<const short*>(samples),
                    frame.get() + kHeaderBytes) != 1) {
        return;
    }
    std::copy(std::begin(kFrameHeader), std::end(kFrameHeader), frame.get());
    // The length goes low byte first and leaves out the header: 1024 encoded bytes give 0x00,
    // 0x04, and 1032 bytes are sent.
    frame[6] = static_cast<unsigned char>(length & 0xFF);
    frame[7] = static_cast<unsigned char>((length >> 8) & 0xFF);
    if (!intercom_.SendTalkData.empty()) {
        intercom_.SendTalkData(talkHandle_.load(), reinterpret_cast<const char*>(frame.get()),
                               length + kHeaderBytes);
    }
}

bool CG711ATalkback::OnReceivedData(const char* data, int length, int kind) {
    // Other kinds are ignored, yet still answered with true.
    if (kind == kAudioKind) {
        Reel::InputData(&context_, playPort_, data, length);
    }
    return true;
}

}  // namespace Avcore
