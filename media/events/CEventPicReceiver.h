#pragma once
// The worker behind the event-picture control: subscribes a device's intelligent events through the
// device client's snap manager, copies each event off the device client's thread into a queue and,
// on a worker thread of its own, turns it into picture files in the reception folder and a page event
// whose URLs the local web service serves. Also copies and cuts the face picture the page gives.
//
// Threads: the control calls every operation on the component thread, but OnDeviceEvent (the
// device client's threads). What the worker reads of the component thread's state (folder, object
// words, product, handler choice, filter type, channels) is kept under a lock and taken as one
// snapshot per message; page events of the worker reach the page on the component thread.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"
#include "media/events/DeviceEventMessage.h"
#include "media/events/EventStopBook.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CEventPicReceiver {
  public:
    // One word naming an object type: the text for paths, its URL-encoded form for URLs.
    struct ObjectWord {
        std::string text;
        std::string urlText;
    };
    static constexpr int kObjectWordCount = 11;
    using ObjectWords = std::array<ObjectWord, kObjectWordCount>;

    // What a handler reads of the receiver for one message, taken once per message.
    struct MessageView {
        std::string folder;
        ObjectWords words;
        unsigned int port = 0;
        // Of the message (see DeviceEventMessage).
        uint64_t stamp = 0;
        int deviceID = 0;
        int channel = -1;
    };

    // The payload of a picture page event (see FireRegisterResult).
    struct RegisterPayload {
        std::string text;
        int first = 0;
        int second = 0;
    };

    // One face to register: a queued one (name: picture in the reception folder) or a batch one (name:
    // the picture's full path).
    struct FaceRegisterItem {
        std::string personJson;
        std::string name;
        int operateType = 0;
        bool fromBatch = false;
        // Taken by a synchronisation on its own thread: still wanted while no stop came since.
        bool fromSync = false;
        uint64_t syncStops = 0;
    };

    explicit CEventPicReceiver(const ComponentContext* context);
    CEventPicReceiver(const CEventPicReceiver&) = delete;
    CEventPicReceiver& operator=(const CEventPicReceiver&) = delete;
    ~CEventPicReceiver();

    // Device events kept for the worker at most, and their bytes (a picture shared by the events of
    // one notification counted once); past either, the oldest go first. The newest event is kept
    // whatever its size.
    static constexpr size_t kQueueBound = 1000;
    static constexpr size_t kQueueByteBound = size_t{128} << 20;

    // Subscribes one channel of the latest login and makes sure the worker runs.
    bool StartWorker(const std::string& folder, int channel);
    // Unsubscribes (-1: every channel started), stops the worker where required and drops the queued
    // events of what it stopped: with the worker kept (product "ZORA", one channel) only those of
    // that channel. Every successful subscription is undone once: the receiver counts them per channel.
    bool StopWorker(int channel);
    // Unsubscribes every channel of one device (its logout) and drops its events; the worker stops
    // only when nothing is left subscribed. The channels it held.
    std::vector<int> StopDevice(int login);
    // The subscriptions this receiver holds: each successful AttachSnap, with its login.
    int Subscriptions(int channel) const;
    // True when it holds subscriptions and none of them is the login's.
    bool SubscribesOnlyOthers(int login) const;
    // True when it holds subscriptions of the login and of others.
    bool SubscribesOthersToo(int login) const;
    // Undoes one subscription of the channel; false when it holds none.
    bool DetachChannel(int channel);
    // After the device's connection came back: each subscription of that device is made again (one
    // retry each); one that cannot be made again is no longer counted.
    void Reattach(int login);
    // Events that arrived while the queue was full and were dropped, since construction.
    uint64_t DroppedEvents() const { return droppedEvents_.load(); }
    // Queued events waiting for the worker, and the bytes they count for.
    size_t QueuedEvents();
    size_t QueuedBytes();
    // The snap manager's callback (device client's thread): copies and queues the event; 0.
    int OnDeviceEvent(void* source, int alarmType, void* record, unsigned char* picture, int pictureLength,
                      int, int);

    // Writes an event's picture whole or not at all. A picture the disk does not take sends
    // "RecordDiskFull" for the picture folder at once, and not again until a picture was saved.
    bool SavePictureFile(const char* path, const unsigned char* data, int length);
    // The disk timer has told the page the folder is full: the next picture not taken says nothing.
    void NoteDiskFullTold() { diskFullTold_.store(true); }
    // True for the first to tell the page its folder is full since a picture was last saved there.
    bool ClaimDiskFullTold() { return !diskFullTold_.exchange(true); }
    void ForgetDiskFullTold() { diskFullTold_.store(false); }
    bool GetPictureSize(const std::string& path, int& width, int& height);
    bool FireRegisterResult(const RegisterPayload& payload, int kind);
    // Sends a page event; from the worker it is handed to the component thread.
    void SendPageEvent(const char* name, const Json::Value& params);
    // Sends a page event of the device event the worker handles (worker thread only): dropped on
    // the component thread when a subscription was stopped after the event arrived.
    void SendEventPageEvent(const char* name, const Json::Value& params);

    bool MakeFaceFileUrl(const std::string& folder, const std::string& sourcePath);
    // The steps of MakeFaceFileUrl: whether pictures can be decoded here; on any thread, the
    // picture decoded and copied into the folder (its copy's path, none for a file that is no
    // picture); then, on the component thread, the copy taken as the face file and sent to the page.
    bool CanTakeFaceFiles() const;
    static std::optional<std::string> CopyFaceFile(const std::string& folder, const std::string& sourcePath);
    bool TakeFaceFile(const std::string& target);
    bool ClipFacePicture(int nWidth, int nHeight, int left, int top, int right, int bottom);
    // The steps of ClipFacePicture: on the component thread, what the cut needs (none when it is
    // refused before any decode); on any thread, the face file decoded and the box cut from it and
    // written (the name of the picture to send: the face file's own for the whole picture, none when
    // it does not decode or the box lies outside it); then, on the component thread, that picture sent
    // to the page.
    struct FaceClip {
        std::string facePath;
        int type = 0;
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        std::string folder;
        std::string stamp;
        bool encode = false;
    };
    std::optional<FaceClip> PrepareFaceClip(int nWidth, int nHeight, int left, int top, int right,
                                            int bottom);
    static std::optional<std::string> CutFaceClip(const FaceClip& clip);
    bool SendFaceClip(const std::string& name);

    void TranslateObjectType();
    void SelectEventHandler(const char* productField);
    void OnEventByCode(const char* jsonText, const unsigned char* picture, int pictureLength);
    void OnTrafficEvent(const char* jsonText, const unsigned char* picture, int pictureLength);
    void SetActiveChannels(const std::vector<int>& channels);
    bool IsChannelAccepted(int channel);
    const char* GetCarInfoByIndex(const char* key);
    // Reads the car index file; null contents when it is missing or not JSON.
    void LoadCarIndex(const std::string& path);

    void SetFaceDbToken(int token) { faceDbToken_.store(token); }
    int FaceDbToken() const { return faceDbToken_.load(); }

    // Face registration: the queue of single faces and the batch of a picture folder.
    bool RegisterFaceInfo(const char* jsonConfig, const char* name, int operateType);
    bool SyncFaceRecognitionDB();
    // The same on a thread of its own (the device's answers are waited for there); answer(true)
    // follows on the component thread once the queue taken is done, unless the receiver went.
    void SyncFaceRecognitionDBLater(std::function<void(bool)> answer);
    bool StopSyncFaceRecognitionDB();
    bool DeleteOneFaceInfo(const char* tag);
    bool ScanPictureFolder(const char* folder);
    // The steps of ScanPictureFolder for a listing made elsewhere: the folder taken (its path with
    // the separator, to list), the listing made on any thread, then the count started with it.
    struct PictureListing {
        bool listed = false;
        std::vector<std::string> files;
        uint64_t totalKiB = 0;
    };
    std::string BeginPictureScan(const char* folder);
    static PictureListing ListPictures(const std::string& folder);
    void CountListedPictures(PictureListing listing);
    bool StartBatchRegister(const char* jsonConfig);
    bool StopBatchRegister();
    bool CopyFailedFiles(const char* folder);
    // The steps of CopyFailedFiles: the pictures refused and the folder taken; the copy, on any thread.
    struct FailedCopy {
        std::vector<std::string> files;
        std::string folder;
    };
    FailedCopy BeginFailedCopy(const char* folder);
    static void CopyFailed(const FailedCopy& copy);
    bool RegisterOneFace(const FaceRegisterItem& item);
    bool GetFaceGroupSpaceInfo(int login, int64_t& freeCount, int64_t& freeSize);
    // Ends and joins the counting, registration and copy threads.
    void StopFaceThreads();
    size_t PendingFaceCount() const { return pendingFaces_.size(); }
    std::vector<std::string> BatchFiles();
    std::vector<std::string> FailedFiles();
    bool FaceThreadsAlive();
    // The person JSON that a batch picture's name gives (the province rule included).
    static Json::Value PersonOfPictureName(const std::string& baseName);
    void SetTrafficFilterType(int type);
    int LoginHandle() const { return loginHandle_.load(); }
    bool WorkerRunning() const { return workerRunning_.load(); }
    // Worker threads started so far, for the tests of the single worker.
    int WorkerStarts() const { return workerStarts_; }
    // A number unique to this receiver for its lifetime, printed in picture names.
    uint32_t Tag() const { return tag_; }
    // The view of the message the worker is handling (worker thread only).
    const MessageView& View() const { return view_; }
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> ImageSet() const { return cxImage_; }
    const Json::Value& CarIndex() const { return carIndex_; }

    // Alarm types 26 and 279 (worker thread).
    static void OnFaceDetection(CEventPicReceiver& receiver, const unsigned char* record,
                                const unsigned char* picture, int length);
    static void OnFaceRecognition(CEventPicReceiver& receiver, const unsigned char* record,
                                  const unsigned char* picture, int length);
    // Alarm type 23, by its non-motor flag.
    static void OnMotorVehicle(CEventPicReceiver& receiver, const unsigned char* record,
                               const unsigned char* picture, int length);
    static void OnNonMotorVehicle(CEventPicReceiver& receiver, const unsigned char* record,
                                  const unsigned char* picture, int length);
    // Alarm types 533, 618 and 574.
    static void OnHumanTrait(CEventPicReceiver& receiver, const unsigned char* record,
                             const unsigned char* picture, int length);
    static void OnClassroomBehavior(CEventPicReceiver& receiver, const unsigned char* record,
                                    const unsigned char* picture, int length);
    static void OnNonMotorDetect(CEventPicReceiver& receiver, const unsigned char* record,
                                 const unsigned char* picture, int length);
    // Alarm types 27, 283 and 808: pictures only.
    static void SaveAlarmPicture(CEventPicReceiver& receiver, int alarmType, const unsigned char* record,
                                 const unsigned char* picture, int length);

    // What became of a picture of an event: saved; lying outside the delivered buffer (the event's
    // data is bad, and its handler ends); or not taken by the disk (the event still reaches the page,
    // with an empty link to the picture).
    enum class SliceSaved { kSaved, kNotWritten };
    // Saves [offset, offset + length) of the delivered buffer; a slice outside it is not written.
    SliceSaved SaveSlice(const std::string& path, const unsigned char* picture, int pictureLength,
                         int64_t offset, int64_t length);
    // The link to a picture when it was saved, else the empty text.
    static std::string LinkIfSaved(SliceSaved saved, const std::string& link) {
        return saved == SliceSaved::kSaved ? link : std::string();
    }
    // Cuts a box of the 0..8192 grid out of a saved scene picture (sizes <= 0: the decoded picture's
    // own) and writes it as JPEG; the box is clipped to the picture. With `needCut` false a box that
    // cuts nothing still writes the picture. False when nothing was written.
    bool CutFromScene(const std::string& scenePath, const int32_t box[4], int width, int height,
                      const std::string& target, bool needCut = true);
    // The web service's port now; the handlers send their event only while it is not 0.
    unsigned int CurrentPort() const;

  private:
    enum class JsonHandler { ByCode, Traffic };
    struct WorkerThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        // The event worker's own stop flag: a thread kept after the stop wait never runs again.
        std::shared_ptr<std::atomic<bool>> stop;
    };
    struct Subscription {
        int login;
        int channel;
    };

    template <class Body>
    void StartFaceThread(WorkerThread& slot, Body body);
    static void JoinThread(WorkerThread& slot, unsigned waitMs, std::vector<WorkerThread>& late);
    void CountPictures(int login, const PictureListing& listing);
    void RegisterFaces(int login);
    bool StillWanted(const FaceRegisterItem& item);
    int LastLogin();

    void OnTranslationTable();
    void OnProductField(const char* productField);
    // `earlier`: the done flags of stopped workers still running; this one waits for them first.
    void WorkerLoop(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> done,
                    std::vector<std::shared_ptr<std::atomic<bool>>> earlier);
    void DetachAll();
    void JoinEndedLateWorkers();
    void LogDroppedEvents();
    void Dispatch(DeviceEventMessage& message);
    void TakeView();
    void DropQueued();
    // Drops the queued events that a stop covers.
    void DropStopped();
    // The login of the subscription a stop of the channel undoes (the latest login when none).
    int LoginOfChannel(int channel) const;
    void EndWorker();
    bool StoppedSince(const DeviceEventMessage& message) const;
    // The task slot of sendingContext_ (worker thread only): the task runs on the component thread
    // only while no subscription was stopped after the handled event arrived.
    bool PostEventTask(Foundation::ITask* task);
    // Under messageMutex_: the last queued picture to share, the queueing of one event within the
    // bounds (what goes into `dropped`, freed after the lock), and the taking of the whole queue.
    SharedPicture LastPicture();
    void Queue(std::unique_ptr<DeviceEventMessage> message,
               std::deque<std::unique_ptr<DeviceEventMessage>>& dropped);
    void DropOldest(std::deque<std::unique_ptr<DeviceEventMessage>>& dropped);
    std::deque<std::unique_ptr<DeviceEventMessage>> TakeQueue();
    void EndWorkerThread(unsigned waitMs);
    std::string PictureFolder();
    std::string Translate(const char* key);

    ComponentContext context_{};
    // The context the worker's handlers send page events through (PostEventTask).
    ComponentContext sendingContext_{};
    HostBindings bindings_{context_};
    LivenessFlag alive_ = MakeLivenessFlag();
    const uint32_t tag_;

    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapManager_;
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> httpSvr_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> cxImage_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;

    std::string faceFilePath_;
    std::atomic<int> loginHandle_{0};
    std::atomic<int> faceDbToken_{0};

    // Face registration: the queue on the component thread; the batch shared with its threads.
    std::map<std::string, FaceRegisterItem> pendingFaces_;
    std::mutex batchMutex_;
    std::string batchFolder_;
    std::vector<std::string> batchFiles_;
    std::string batchConfig_;
    std::vector<std::string> failedFiles_;
    std::string failCopyFolder_;
    WorkerThread syncThread_;
    // Counted up by every stop of the synchronisation (component thread; read by its thread).
    std::atomic<uint64_t> syncStops_{0};
    WorkerThread countThread_;
    WorkerThread batchThread_;
    WorkerThread copyThread_;
    std::vector<WorkerThread> lateFaceThreads_;
    Json::Value carIndex_;
    std::string carInfoText_;

    // Component-thread state the worker reads, under stateMutex_.
    std::mutex stateMutex_;
    std::string pictureFolder_;
    ObjectWords objectWords_;
    std::string productField_;
    JsonHandler jsonHandler_ = JsonHandler::ByCode;
    int trafficFilterType_ = 0;
    std::vector<int> activeChannels_;

    // The queue between the device client's threads and the worker.
    std::mutex messageMutex_;
    std::deque<std::unique_ptr<DeviceEventMessage>> messages_;
    size_t queuedBytes_ = 0;
    // The picture of the event queued last, while any message still holds it: the next event of
    // the same notification shares it.
    std::weak_ptr<const unsigned char[]> lastPicture_;
    int lastPictureLength_ = 0;
    std::atomic<uint64_t> droppedEvents_{0};
    // Stops of subscriptions so far: what a stopped subscription had queued or was handling sends
    // nothing after the stop. Shared with the tasks on their way to the component thread.
    std::shared_ptr<EventStopBook> stops_ = std::make_shared<EventStopBook>();
    uint64_t droppedLogged_ = 0;  // worker thread only
    // "RecordDiskFull" was sent for a picture not taken, and no picture was saved since.
    std::atomic<bool> diskFullTold_{false};
    std::optional<std::chrono::steady_clock::time_point> droppedLineAt_;  // worker thread only
    // Successful subscriptions, in the order they were made (component thread only).
    std::vector<Subscription> subscriptions_;

    std::atomic<bool> workerRunning_{false};
    WorkerThread worker_;
    std::vector<WorkerThread> lateWorkers_;  // stopped threads that did not end in time
    int workerStarts_ = 0;
    MessageView view_;  // worker thread only
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CEventPicReceiver);
