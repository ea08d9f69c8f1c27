#pragma once
// The recordings of a list of events, one after the other: for each event a time span, the
// device's record that covers it, a download by time through this object's own record-download
// part (which takes no page calls: the page's record downloads are the stand-alone object's), and the
// outcome as "RelateVideoDownProcess". One worker thread works the list; whatever it
// asks of the download part, the device client, the sets and the timers runs on the component
// thread, handed over as a task, and what waits on the device (the record search, the download's
// start) goes on to the device's worker, whose answer the batch's worker waits for. A download whose progress
// stands for 13 watch ticks has stalled.
#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/INameFormatConfigMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteInfoQueryingSet.h"
#include "media/core/PendingStart.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"
#include "media/recording/AwaitedAnswer.h"
#include "media/recording/CDownloadRemoteRecordCtrl.h"

namespace Avcore {

class CDownloadMultiRecordCtrl : public CDownloadRemoteRecordCtrl {
  public:
    enum Outcome : int {
      kProgress = 0,
      kFinished = 1,
      kQueryFailed = -1,
      kStalled = -2,
      kNotStarted = -3,  // also a download that ended with a failure
      kFileInUse = -4,
    };
    // What "DownloadMultiRecords" answers for a device that is not logged in.
    static constexpr int kDeviceNotLoggedIn = -6;
    struct RelatedRecord {
        int channel = 0;
        std::string startTime;
        std::string endTime;
        int utc = 0;
        std::string linkPath;
        std::string format;
        int timeSpan = 0;
        std::string plateNumber;
        std::string eventName;
        bool checkRecordTimes = true;
        int recordBegin = -1;
        int recordEnd = -1;
    };

    explicit CDownloadMultiRecordCtrl(const ComponentContext* context);
    ~CDownloadMultiRecordCtrl() override;

    // Page methods.
    int DownloadMultiRecords(unsigned int deviceID, const char* fileInfo, const char* infoEx);
    bool StopDownloadMultiRecords(unsigned int requestID);

    // The watch tick (component thread, every 1000 ms while a record downloads).
    int OnWatchTick(uint64_t timerID);

  private:
    // A batch as the page describes it, read and checked whole before it replaces anything.
    struct Batch {
        std::string saveDir;
        bool linkToPicture = false;
        std::deque<RelatedRecord> records;
    };
    // 0, or the page's error (-1 .. -4); reads the texts and changes nothing.
    int Parse(const char* fileInfo, const char* infoEx, Batch& batch);
    // The checked batch becomes the one downloaded: its folder is made and measured (-5 when full).
    int Take(Batch batch);
    void OnMultiImplComLoaded();
    void OnMultiCommonComExit();
    void OnLoggedIn(unsigned int deviceID);
    void OnPreLogout(unsigned int deviceID);
    void EndBatchOf(unsigned int deviceID);
    // The login of that batch's device ended while it ran.
    bool LoginEndedFor(uint64_t batch);
    void WorkerLoop();
    // One record, from its target to its outcome.
    int HandleRecord(const RelatedRecord& record, int index, uint64_t batch);
    // The file a record's download writes: the folder it really uses and the name given to it.
    std::string TargetOf(const std::string& folder, const std::string& name, const std::string& format);
    int WaitForDownload(unsigned int requestID, uint64_t batch);
    // Starts the record's search: its answer (1 and the end to download up to, or 0) comes to `found` on
    // the component thread; false when none was started.
    bool QueryDevice(const RelatedRecord& record, const std::string& start, const std::string& end,
                     const std::shared_ptr<AwaitedAnswer>& found);
    std::string MatchedEnd(const char* text, const std::string& end);
    // The record's download started (requestID) or not (0): the watch starts and the worker hears it,
    // unless the batch's login ended or the worker left, which stops it.
    void TakeStarted(unsigned int requestID, uint64_t batch, AwaitedAnswer& started);
    void SendOutcome(int index, int outcome);
    bool IsCurrentBatch(uint64_t batch);
    std::string TimeText(unsigned int utc);
    std::string ShiftTime(const std::string& text, int seconds);
    bool Sleep(int milliseconds);
    bool Running() const { return running_.load(); }
    // Runs the work on the component thread and waits for it; false when the object goes first.
    bool OnComponentThread(const std::function<void()>& work);
    void KillWatch();

    std::mutex listLock_;  // the record list
    std::deque<RelatedRecord> records_;
    // Raised by every accepted batch and every stop: a record of an older batch neither reports its
    // outcome nor takes an entry off the list when it ends.
    uint64_t batch_ = 0;
    uint64_t loginEndedBatch_ = 0;     // the batch whose device's login ended or dropped; under listLock_
    // That batch's records left, failed one by one apart from the next batch; under listLock_.
    std::deque<RelatedRecord> endedRecords_;
    std::atomic<int> endedIndex_{0};  // the index of the ended batch's record handled last
    std::set<unsigned int> loggedIn_;  // the devices logged in now; component thread
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSystem_;
    Foundation::CSharedPtr<Partsdeck::IDownloadMgrSet> registrySet_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timerSet_;
    Foundation::CSharedPtr<Partsdeck::INameFormatConfigMgrSet> nameFormats_;
    Foundation::CSharedPtr<Partsdeck::IRemoteInfoQueryingSet> recordQuery_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    std::mutex lock_;  // stopRequested_, stallEnded_, progress_, lastProgress_, stallTicks_
    CDelegateThread worker_;
    uint64_t progressTimer_ = 0;  // component thread
    std::atomic<bool> running_{false};
    int progress_ = 0;
    int lastProgress_ = 0;
    int stallTicks_ = 0;
    int requestCounter_ = 0;
    bool stopRequested_ = false;
    bool stallEnded_ = false;  // the stop request came from the watch: the download stalled
    std::atomic<bool> eventsMuted_{false};
    unsigned int currentRequestID_ = 0;
    std::atomic<int> recordIndex_{0};
    std::atomic<unsigned int> deviceID_{0};
    std::string saveDir_;  // written by the component thread while no batch runs
    bool linkToPicture_ = false;
    Partsdeck::ITimerSet::Handler watchHandler_;
    std::unique_ptr<PendingStart> query_;  // the record search on its way; component thread
    // Lowered by the destructor on the component thread: hand-overs that run later do nothing.
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings multiBindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDownloadMultiRecordCtrl);
