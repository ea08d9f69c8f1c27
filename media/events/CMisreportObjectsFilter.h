#pragma once
// Review of an alarm that may be false: the alarm's recording is downloaded from the device into the
// "PlaybackRecord" folder, and the objects whose pictures are to be captured are kept as capture
// rules that the play library's analysis thread asks about. One review at a time: one download, one
// review player, one set of rules. Page methods, signals and the poll timer run on the component
// thread; ShouldCapture runs on the play library's thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"
#include "media/events/CIVSFrameAnalyCtrl.h"
#include "media/events/CLocalFileSegmentPlayerMgr.h"
#include "media/events/CObjectsIDSelectorMgr.h"
#include "media/events/CTrackObjectsExtractorMgr.h"
#include "media/players/SessionTask.h"
#include "media/recording/CHttpFileDownloader.h"

namespace Avcore {

struct MisreportCaptureRule {
    uint64_t nextCapture = 0;  // earliest frame time of the next picture, ms
    uint64_t endTime = 0;
    uint32_t interval = 0;
};

class CMisreportObjectsFilter {
  public:
    static constexpr uint64_t kPollMs = 1000;

    explicit CMisreportObjectsFilter(const ComponentContext* context);
    CMisreportObjectsFilter(const CMisreportObjectsFilter&) = delete;
    CMisreportObjectsFilter& operator=(const CMisreportObjectsFilter&) = delete;
    ~CMisreportObjectsFilter();

    // Page methods.
    unsigned int DownloadMisreportVideo(const char* remotePath);
    // The same, answered later (the request's id) once the device's connection is up or failed.
    void DownloadMisreportVideoLater(const char* remotePath, int id);
    bool StopMisreportVideoDowload(unsigned int downloadID);
    // Plays the slice [playStart, playEnd] of the file that spans [videoStart, videoEnd] (ms, frame
    // time) in the selected window with the analysis shown; the review player's ID, 0 on failure.
    unsigned int PlayMisreportVideo(const Foundation::ReadPath& localPath, double videoStart, double videoEnd,
                                    double playStart, double playEnd, bool play);
    // Moves the review to that frame time; false outside the slice or without a review.
    bool locatevideoByTimestamp(unsigned int playID, double locate);
    bool StopMisreportVideo(unsigned int playID);
    // Plays the condition's slice and captures pictures of its objects while it plays.
    bool CaptureMisreportMaterial(const Foundation::ReadPath& localFile, const char* condition);
    bool ClearMisreportMaterialEnvironment();
    // False unless playID is the review player's.
    bool EnableMisreportObjectsSelection(unsigned int playID);
    bool DisableMisreportObjectsSelection(unsigned int playID);

    // The file name a remote path is stored under: its last part without separators, "." or "..",
    // cut at its first ".dav"; "" when nothing is left.
    static std::string LocalFileNameOf(const std::string& remotePath);

    // Reads the capture condition (the page's JSON text) into the slice times and the rules; false
    // when a time is missing or not real, or the interval is not an integer or boolean.
    bool SetCaptureCondition(const char* condition);
    // Asked for every analysis block of the review player: true when the block's object is due for
    // a picture at frame time frameMs. A block at or past the capture end answers false.
    bool ShouldCapture(int kind, const void* objectRecord, int length, uint64_t frameMs);
    // The extractor's question, with the frame time carried in the frame's facts (local time).
    bool ShouldCaptureFrame(int kind, const void* objectRecord, int length,
                            const ReelcastApi::FrameInfoEx* frame);
    static uint64_t FrameTimeMs(const ReelcastApi::FrameInfoEx& frame);
    uint64_t CaptureEnd();
    size_t CaptureRuleCount();
    const std::string& LocalPath() const { return localPath_; }
    unsigned int ReviewPlayer() const { return reviewPlayer_; }

  private:
    void OnImplComLoaded();
    void OnCommonComExit();
    bool StartDownload(int login, const std::string& remotePath);
    int PollDownload(uint64_t timerId);
    // Also answers a later call still waiting for its connection: 0.
    void StopDownload();
    void OnDeviceGone(unsigned int deviceID);
    void OnDownloadStarted(int id, bool connected);
    void AnswerPending(unsigned int answer);
    void DeleteOwnDownload();
    void FinishCapture();
    void OnObjectSelected(int drawKey, int node, int objectId, bool selected);
    unsigned int Play(const char* localPath, int64_t videoStart, int64_t videoEnd, int64_t playStart,
                      int64_t playEnd, bool play);
    bool Locate(int64_t locate);
    void ShowAnalysis(int selectedNode, int player);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IIVSFrameAnalyCtrlSet> analysisSet_;
    Foundation::CSharedPtr<CIVSFrameAnalyCtrl> analysisCtrl_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<CTrackObjectsExtractorMgr> extractor_;
    Foundation::CSharedPtr<CObjectsIDSelectorMgr> pickers_;
    Foundation::CSharedPtr<CLocalFileSegmentPlayerMgr> segments_;
    std::unique_ptr<CHttpFileDownloader> downloader_;
    std::string remotePath_;
    std::string localPath_;  // only ever a file this filter downloaded into its folder
    const unsigned int downloadId_ = 1;
    static constexpr int kAnsweredNow = -1;
    int laterId_ = kAnsweredNow;        // the later call being run
    int pendingAnswer_ = kAnsweredNow;  // the later call whose download is connecting
    uint64_t pollTimerId_ = 0;
    Partsdeck::ITimerSet::Handler pollHandler_;
    int64_t videoStart_ = 0;
    int64_t videoEnd_ = 0;
    int64_t playStart_ = 0;
    int64_t playEnd_ = 0;
    int reviewNode_ = 0;
    unsigned int reviewPlayer_ = 0;
    // The analysis thread reads and advances the rules while the page replaces them.
    std::mutex captureMutex_;
    std::map<uint32_t, MisreportCaptureRule> captureRules_;
    uint64_t captureEnd_ = 0;
    // Raised by the destructor: a finish handed over later does nothing.
    SessionCounter session_ = MakeSessionCounter();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMisreportObjectsFilter);
