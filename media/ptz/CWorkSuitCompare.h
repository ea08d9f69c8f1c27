#pragma once
// Work-suit pictures registered into the comparison library of the device of the latest login: a
// counting job lists the JPEG pictures of a folder and checks them against the room the device
// reports, a batch job registers the listed pictures (or one named file) one by one through the
// snap manager of the device client. One job runs at a time on a worker thread (a count's listing
// first on the page's worker), and no page call waits for it: while a job runs, a new count, batch or
// single-file request is refused (false); release, the exit signal and the destructor stop a batch after its
// current picture and join the thread. The picture list, the token and the texts are shared with the worker
// under one lock; events reach the page on the component thread.
#include <json/json.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CWorkSuitCompare {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kDeviceWaitMs = 20000;
    static constexpr int kAppendWaitMs = 3000;
    // The registration status when the device has no room left.
    static constexpr int kNoRoom = 0x11340019;

    explicit CWorkSuitCompare(const ComponentContext* context);
    CWorkSuitCompare(const CWorkSuitCompare&) = delete;
    CWorkSuitCompare& operator=(const CWorkSuitCompare&) = delete;
    ~CWorkSuitCompare();

    // Page methods.
    bool StartWorkSuitBatchRegister(const char* jsonConfig);
    bool GetWorkSuitPicFileNum(const Foundation::FolderPath& folder);
    void GetWorkSuitPicFileNumLater(const Foundation::FolderPath& folder, int id);
    bool SetWorkSuitDBToken(int token);
    bool RegisterOneWorkSuit(const Foundation::ReadPath& fileName);

    int Token();
    std::vector<std::string> Pictures();
    // True from the start of a job until it has done its work (before its last event is sent).
    bool JobRunning() const { return busy_.load(); }
    // Ends the running job (a batch after its current picture) and joins its thread.
    void StopJob();

  private:
    void OnImplComLoaded();
    void OnRelease() { StopJob(); }
    void RegisterMethods();
    // Starts `job` on a new worker thread; the last job has ended its work already, so joining its
    // thread waits for nothing but its return.
    void StartJob(std::function<void()> job);
    // The job's work is done: later requests are taken.
    void EndJob();
    int LastLogin() const;

    // The JPEG pictures of a folder, by name, and their size; listed on any thread.
    struct Listing {
        bool listed = false;
        std::vector<std::string> found;
        unsigned sizeKiB = 0;
    };
    static Listing ListPictures(const std::string& folder);
    void CountJob();
    // The count's work past the listing: the device's room, the list kept, the event.
    void CountListed(const Listing& listing);
    void BatchJob();
    bool QueryWorkSuitSpace(int device, unsigned& freeCount, unsigned& freeSize);
    // Registers one picture; the "WorkSuitInfoRegister" params to send, null for a picture that
    // cannot be read (skipped without an event).
    Json::Value RegisterWorkSuit(const Json::Value& request, const std::string& path, bool last);
    void SendEvent(const char* name, const Json::Value& params);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapMgr_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    std::mutex mutex_;  // the token, the folder, the picture list and the config
    int token_ = 0;
    std::string folder_;
    std::vector<std::string> pictures_;
    std::string config_;
    int device_ = 0;  // the latest login when the job was requested
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    bool methodsRegistered_ = false;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CWorkSuitCompare);
