#pragma once
// A recorder of the live stream of a play port that already plays in a window. Made by format name
// through CRecordTranscoderFactory; lives for one recording.
#include <functional>
#include <utility>

#include "framework/ComponentContext.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

class IRecordTranscoder {
  public:
    virtual ~IRecordTranscoder() = default;
    // Records the stream of `sourcePort` into directory/fileName; `path` is the caller's text and
    // is not used.
    virtual bool Start(int sourcePort, const char* path, const char* directory, const char* fileName) = 0;
    // True when what was recorded reached the disk whole (also when nothing was recording); false
    // when the play library could not write it whole: its file then ends at the last whole frame
    // before the one the disk refused, or is gone when it held none.
    virtual bool Stop() = 0;
    virtual bool IsRunning() const = 0;
    // The handler the recording control connects to the player's frame data, only so that the
    // player's signal owns the transcoder; it is empty.
    virtual Partsdeck::IPlayerMgrSet::FrameDataHandler FrameHandler() { return {}; }

    // What the recording's holder hears the moment the play library refuses a frame of this
    // recording (its file then ends at the last whole frame before it); set before Start. Called on
    // the play library's thread with the port's lock held: it hands the news over and returns.
    using FailureHandler = std::function<void()>;
    void SetFailureHandler(FailureHandler handler) { failed_ = std::move(handler); }

  protected:
    // Points the play library's record-fail hook of `port` (the port that writes the file) at the
    // handler, or clears it; before the record starts and after it stops.
    bool WatchRecordFailure(const ComponentContext* context, int port) {
        return Reel::SetRecordFailCallBack(context, port, &IRecordTranscoder::OnRecordFail, this) != 0;
    }
    void UnwatchRecordFailure(const ComponentContext* context, int port) {
        Reel::SetRecordFailCallBack(context, port, nullptr, nullptr);
    }

  private:
    static void OnRecordFail(int, void* user) {
        auto* self = static_cast<IRecordTranscoder*>(user);
        if (self != nullptr && self->failed_) {
            self->failed_();
        }
    }

    FailureHandler failed_;
};

}  // namespace Avcore
