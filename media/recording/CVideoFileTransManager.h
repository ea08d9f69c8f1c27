#pragma once
// Video file conversion: a recorded file on the local disk becomes a file of another container,
// scaled down when asked. The stream parser gives the source's picture size; the play library then
// plays the file without a window and records what it plays into the destination, reporting its
// percent to the page ("ConvertVideoFileStatus"). One conversion at a time. The play library writes
// the destination's ".part", which takes the destination's name only when the whole source went in:
// a stop before the end or a file error keeps nothing and leaves an earlier file of that name as it
// was (the source stays, so nothing of a cut is worth more than the earlier file).
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CSemaphore.h"
#include "media/players/SessionTask.h"
#include "sdkshelf/framesift/FramesiftApi.h"

namespace Avcore {

class CVideoFileTransManager {
  public:
    // Results of "StartConvertVideoFile".
    static constexpr int kStarted = 0;
    static constexpr int kFailed = 2;

    explicit CVideoFileTransManager(const ComponentContext* context);
    CVideoFileTransManager(const CVideoFileTransManager&) = delete;
    CVideoFileTransManager& operator=(const CVideoFileTransManager&) = delete;
    ~CVideoFileTransManager();

    // Page methods.
    int StartConvertVideoFile(const char* srcFileName, const char* destFileName, const char* destType,
                              int width, int height, bool forceEncode);
    int StartConvertVideoFileAtRate(const char* srcFileName, const char* destFileName, const char* destType,
                                    int width, int height, bool forceEncode, int frameRate);
    // True, also before the end (then nothing is kept); false when a file error ended the conversion
    // or its whole file could not take its name.
    bool StopConvertVideoFile();

    // The play library's container code for a "destType".
    static int ContainerCode(const char* destType);
    // The size a source of width x height is converted to for a request of width x height.
    static std::pair<int, int> OutputSize(int sourceWidth, int sourceHeight, int width, int height);

  private:
    bool ParseSourceSize(const char* source);
    bool OpenSource(const std::string& source, bool force, std::pair<int, int> size);
    bool StartRecording(const std::string& destination, int container, int frameRate);

    static int OnFrame(int handle, const FramesiftApi::FrameRecord* record, const char* data, int length,
                       void* user);
    static void OnPercent(int port, int percent, void* user);
    static void OnFileEnd(int port, void* user);
    static void OnRecordFail(int port, void* user);
    void Percent(int percent);
    // On the component thread: the output closed, its ".part" given the destination's name when
    // `keep` (else removed); false on a file error or a rename that failed.
    bool CloseOutput(bool keep);
    // On the component thread: a file error ends the conversion with "process" -1.
    void EndOnFileError();
    void FireStatus(int percent);

    ComponentContext context_{};
    int port_ = 0;
    std::atomic<int> lastPercent_{0};
    std::atomic<bool> converting_{false};
    bool recordStarted_ = false;  // the output file is open in the port
    bool fileOpen_ = false;
    std::mutex destinationMutex_;  // the percent handler reads it on the library's thread
    std::string destination_;
    std::string target_;                 // the destination's path, held in the writing registry until closed
    std::string part_;                   // what the play library writes until then
    std::atomic<bool> finished_{false};  // the whole source went in
    std::atomic<bool> fileFailed_{false};  // the play library could not write a frame
    bool failed_ = false;                  // what the stop answers: the output was lost
    Foundation::CSemaphore parseSignal_;
    std::atomic<bool> parsing_{false};
    std::atomic<int> sourceWidth_{-1};
    std::atomic<int> sourceHeight_{-1};
    SessionCounter alive_ = MakeSessionCounter();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CVideoFileTransManager);
