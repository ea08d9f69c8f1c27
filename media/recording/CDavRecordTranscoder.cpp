/*
 * Records a playing port by having the play library write the port's stream to a file. Start puts
 * the failure watch on before the record begins, and Stop ends the record before taking the watch
 * off. The flag running_ joins the two: without a successful Start, Stop touches nothing and
 * answers true.
 */
#include "media/recording/CDavRecordTranscoder.h"

#include <new>

#include "framework/ComponentHelpers.h"
#include "media/players/PlayLibrary.h"
#include "media/recording/RecordingPaths.h"

namespace Avcore {

namespace {

IRecordTranscoder* CreateDavTranscoder(const ComponentContext* context, int playerId) {
    return new (std::nothrow) CDavRecordTranscoder(context, playerId);
}

bool IsEmpty(const char* text) {
    return text == nullptr || text[0] == '\0';
}

}  // namespace

CDavRecordTranscoder::CDavRecordTranscoder(const ComponentContext* context, int /*playerId*/) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
}

CDavRecordTranscoder::~CDavRecordTranscoder() {
    // A record still running ends here, while context_ is still there for the library calls.
    Stop();
}

bool CDavRecordTranscoder::Start(int sourcePort, const char* /*path*/, const char* directory,
                                 const char* fileName) {
    if (IsEmpty(directory) || IsEmpty(fileName)) {
        return false;
    }
    sourcePort_ = sourcePort;
    const std::string fullPath = JoinRecordingPath(files_, directory, fileName);
    // A refused watch short-circuits the start, so no record runs unwatched; either refusal takes
    // the watch off again.
    running_ =
        WatchRecordFailure(&context_, sourcePort_) &&
        Reel::StartDataRecord(&context_, sourcePort_, fullPath.c_str(), ReelcastApi::kContainerOwn) != 0;
    if (!running_) {
        UnwatchRecordFailure(&context_, sourcePort_);
    }
    return running_;
}

bool CDavRecordTranscoder::Stop() {
    bool whole = true;
    if (running_) {
        whole = Reel::StopDataRecord(&context_, sourcePort_) != 0;
        // The live port plays on after this recording.
        UnwatchRecordFailure(&context_, sourcePort_);
        // Cleared even when the library reports a failed stop, so a second Stop answers true.
        running_ = false;
    }
    return whole;
}

bool CDavRecordTranscoder::RegisterNames(RecordTranscoderFactory& factory) {
    return factory.Register("dav", &CreateDavTranscoder);
}

}  // namespace Avcore
