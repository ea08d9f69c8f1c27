/*
 * Turns a pushed byte stream into a container file by feeding it to a play-library port that
 * records. Open claims the target path, takes a free port and starts it; Write pushes bytes into
 * that port; Close takes the port down, keeps or deletes the file and gives the claim back. port_,
 * claimed_ and running_ tell how far Open got, so Close can undo a half-finished Open as well as
 * end a complete one.
 */
#include "media/recording/CMultiFormatPackager.h"

#include <chrono>
#include <new>
#include <thread>

#include "framework/ComponentHelpers.h"
#include "media/players/PlayLibrary.h"
#include "media/recording/CRecordPackagerFactory.h"
#include "media/recording/RecordingPaths.h"

namespace Avcore {

namespace {

constexpr int kSourceBufferBytes = 4194304;
// A write refused every time blocks its caller for about 20 x 50 ms, one second, as the pause
// follows the last try too.
constexpr int kWriteAttempts = 20;
constexpr auto kWritePause = std::chrono::milliseconds(50);

// The port only writes the container; decoded pictures are not wanted.
void IgnoreDecodedFrame(int, const char*, int, const ReelcastApi::FrameInfo*, void*, int) {}

// One creator per container code, because the factory passes a creator only the context.
template <int Code>
IRecordPackager* CreateMultiFormatPackager(const ComponentContext* context) {
    return new (std::nothrow) CMultiFormatPackager(context, Code);
}

}  // namespace

CMultiFormatPackager::CMultiFormatPackager(const ComponentContext* context, int containerCode)
    : containerCode_(containerCode) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
}

CMultiFormatPackager::~CMultiFormatPackager() {
    // Releases the port; what was written stays, as a close that keeps it.
    if (port_ > 0) {
        Close(true);
    }
}

bool CMultiFormatPackager::Open(const char* directory, const char* fileName) {
    // Opening again without a close discards the earlier file.
    if (running_) {
        Close(false);
    }
    if (directory == nullptr || fileName == nullptr) {
        return false;
    }
    const std::string path = JoinRecordingPath(files_, directory, fileName);
    // A file another writer of this process is filling is not truncated under it.
    if (!ClaimWritingPath(path)) {
        return false;
    }
    path_ = path;
    claimed_ = true;
    int port = 0;
    if (Reel::GetFreePort(&context_, &port) != 1) {
        // Only the claim is given back: Close(false) would also delete a file already standing at
        // this path.
        ReleaseWritingPath(path_);
        claimed_ = false;
        return false;
    }
    port_ = port;
    running_ = OpenPort();
    if (!running_) {
        Close(false);
    }
    return running_;
}

bool CMultiFormatPackager::OpenPort() {
    // The chain ends at the first refusal, and recording starts last, on a port that already
    // plays.
    return Reel::SetStreamOpenMode(&context_, port_, ReelcastApi::kStreamModeFile) != 0 &&
           Reel::OpenStream(&context_, port_, nullptr, 0, kSourceBufferBytes) != 0 &&
           Reel::SetDecCallBack(&context_, port_, &IgnoreDecodedFrame) != 0 &&
           Reel::Play(&context_, port_, intptr_t{0}) != 0 &&
           Reel::StartDataRecord(&context_, port_, path_.c_str(), containerCode_) != 0;
}

int CMultiFormatPackager::Write(const unsigned char* data, int length) {
    if (data == nullptr || length <= 0) {
        return 0;
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    int result = 0;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        // Data accepted on the third try, for example, returns 1 after two pauses, about 100 ms.
        result = Reel::InputData(&context_, port_, bytes, length);
        if (result == 1) {
            break;
        }
        std::this_thread::sleep_for(kWritePause);
    }
    return result;
}

bool CMultiFormatPackager::Close(bool keep) {
    // The play library writes the file itself; its stop says whether every write and the close went
    // well (it deletes a file it could not write whole).
    bool whole = true;
    if (port_ > 0) {
        Reel::SetDecCallBack(&context_, port_, nullptr);
        // A failed stop counts against the file only if recording had started; while Open is being
        // undone, running_ is still false.
        whole = Reel::StopDataRecord(&context_, port_) != 0 || !running_;
        Reel::Stop(&context_, port_);
        Reel::CloseStream(&context_, port_);
        Reel::ResetSourceBuffer(&context_, port_);
        Reel::ReleasePort(&context_, port_);
        port_ = 0;
    }
    running_ = false;
    // With no claim held, as on a second Close, path_ is left alone.
    if (!claimed_) {
        return whole;
    }
    claimed_ = false;
    // The file is deleted while the claim is still held, so another writer cannot claim the path
    // and then lose its new file.
    if ((!keep || !whole) && files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(path_.c_str());
    }
    ReleaseWritingPath(path_);
    return whole;
}

bool CMultiFormatPackager::RegisterNames(RecordPackagerFactory& factory) {
    return factory.Register("mp4", &CreateMultiFormatPackager<ReelcastApi::kContainerMp4>) &&
           factory.Register("ps", &CreateMultiFormatPackager<ReelcastApi::kContainerPs>) &&
           factory.Register("ts", &CreateMultiFormatPackager<ReelcastApi::kContainerTs>);
}

}  // namespace Avcore
