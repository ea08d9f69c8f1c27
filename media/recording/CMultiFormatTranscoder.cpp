/*
 * Records a playing port's stream into another container while it plays. Start opens a second port
 * that writes the file, then hooks the source port's demultiplex callback; from then on frames go
 * through OnDemuxedFrame into the own port. Stop removes the hook, takes the own port down, and
 * also cleans up after a Start that failed midway. The callback reads ownPort_ on another thread,
 * so it is set before the hook goes in and cleared after the hook is gone.
 */
#include "media/recording/CMultiFormatTranscoder.h"

#include <new>
#include <string>

#include "framework/ComponentHelpers.h"
#include "media/players/PlayLibrary.h"
#include "media/recording/RecordingPaths.h"

namespace Avcore {

namespace {

constexpr int kSourceBufferBytes = 4194304;

template <int Code>
IRecordTranscoder* CreateMultiFormatTranscoder(const ComponentContext* context, int playerId) {
    // A failed allocation gives a null transcoder instead of an exception.
    return new (std::nothrow) CMultiFormatTranscoder(context, playerId, Code);
}

}  // namespace

// The player id is not used: the port to record from comes with Start.
CMultiFormatTranscoder::CMultiFormatTranscoder(const ComponentContext* context, int /*playerId*/,
                                               int containerCode)
    : containerCode_(containerCode) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
}

CMultiFormatTranscoder::~CMultiFormatTranscoder() {
    Stop();
}

bool CMultiFormatTranscoder::Start(int sourcePort, const char* /*path*/, const char* directory,
                                   const char* fileName) {
    // A second Start ends the running recording first, as both would share ownPort_ and
    // sourcePort_.
    if (running_) {
        Stop();
    }
    if (directory == nullptr || fileName == nullptr) {
        return false;
    }
    const std::string fullPath = JoinRecordingPath(files_, directory, fileName);
    int port = 0;
    if (Reel::GetFreePort(&context_, &port) != 1) {
        return false;
    }
    ownPort_ = port;
    sourcePort_ = sourcePort;
    // The hook goes in last, and only if the own port opened, so the first frame finds a port that
    // is already recording.
    running_ = OpenOwnPort(fullPath.c_str()) &&
               Reel::SetDemuxCallBack(&context_, sourcePort_, &OnDemuxedFrame, this) != 0;
    if (!running_) {
        Stop();
    }
    return running_;
}

bool CMultiFormatTranscoder::OpenOwnPort(const char* fullPath) {
    // The failure watch goes on before recording starts, and Stop takes it off after recording
    // ends, so it spans the whole recording.
    return Reel::SetStreamOpenMode(&context_, ownPort_, ReelcastApi::kStreamModeFile) != 0 &&
           Reel::OpenStream(&context_, ownPort_, nullptr, 0, kSourceBufferBytes) != 0 &&
           Reel::Play(&context_, ownPort_, intptr_t{0}) != 0 && WatchRecordFailure(&context_, ownPort_) &&
           Reel::StartDataRecord(&context_, ownPort_, fullPath, containerCode_) != 0;
}

void CMultiFormatTranscoder::OnDemuxedFrame(int, const char* data, int length, const void*, const void*,
                                            void* user) {
    // Start passed this object as the user pointer, so it must outlive the hook; the destructor's
    // Stop sees to that.
    auto* self = static_cast<CMultiFormatTranscoder*>(user);
    if (self == nullptr) {
        return;
    }
    // Refused data is dropped: the live stream does not wait for the file.
    Reel::InputData(&self->context_, self->ownPort_, data, length);
}

bool CMultiFormatTranscoder::Stop() {
    bool whole = true;
    if (ownPort_ > 0) {
        // The source port's callback goes first (clearing it waits for a call in progress), so no
        // frame reaches the own port while it closes.
        Reel::SetDemuxCallBack(&context_, sourcePort_, nullptr, nullptr);
        // A refused stop matters only for a recording that had started; after a failed Start,
        // running_ is false and the result stays true.
        whole = Reel::StopDataRecord(&context_, ownPort_) != 0 || !running_;
        UnwatchRecordFailure(&context_, ownPort_);
        Reel::Stop(&context_, ownPort_);
        Reel::CloseStream(&context_, ownPort_);
        Reel::ResetSourceBuffer(&context_, ownPort_);
        Reel::ReleasePort(&context_, ownPort_);
    }
    running_ = false;
    // Zero marks that no port is held, so a repeated Stop, or the destructor after one, does
    // nothing and returns true.
    ownPort_ = 0;
    sourcePort_ = 0;
    return whole;
}

bool CMultiFormatTranscoder::RegisterNames(RecordTranscoderFactory& factory) {
    return factory.Register("avi", &CreateMultiFormatTranscoder<ReelcastApi::kContainerAvi>) &&
           factory.Register("mp4", &CreateMultiFormatTranscoder<ReelcastApi::kContainerMp4>) &&
           factory.Register("ts", &CreateMultiFormatTranscoder<ReelcastApi::kContainerTs>) &&
           factory.Register("ps", &CreateMultiFormatTranscoder<ReelcastApi::kContainerPs>);
}

}  // namespace Avcore
