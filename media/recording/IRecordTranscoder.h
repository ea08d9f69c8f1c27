#pragma once
// A recorder of the live stream of a play port that already plays in a window. Made by format name
// through CRecordTranscoderFactory; lives for one recording.
#include "interfaces/IPlayerMgrSet.h"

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
};

}  // namespace Avcore
