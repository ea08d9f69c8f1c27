/*
 * Receives device events with their pictures, queues copies of them and handles them one by one on
 * a worker thread, which saves pictures and sends page events. OnDeviceEvent stamps and queues
 * under messageMutex_; WorkerLoop takes the whole queue, refreshes view_ and dispatches by alarm
 * type. stateMutex_ guards the settings that may change meanwhile. A stop is first recorded in
 * stops_, then subscriptions are detached, then stopped events leave the queue; the stamps let
 * late events and tasks be recognised. Face pictures given by the page are copied and clipped
 * apart from this queue.
 */
#include "media/events/CEventPicReceiver.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "framework/CClosureTask.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "interfaces/types/SnapEventRecords.h"
#include "media/core/CxImage.h"
#include "media/core/WholeFileThroughHost.h"
#include "media/core/utils/StringUtils.h"
#include "media/events/EventPictureRules.h"
#include "media/events/IEvent.h"
#include "media/events/ITrafficPictureStore.h"
#include "platform/ModulePath.h"
#include "platform/PathLock.h"
#include "platform/WholeFile.h"

namespace Avcore {

namespace {

constexpr int kEventProc = 1;
// The longest time a stop waits for the worker. One still busy after 2000 ms moves to lateWorkers_
// and is joined later.
constexpr unsigned kWorkerStopWaitMs = 2000;
// The worker's sleep after it finds the queue empty, so a new event may wait about 30 ms before it
// is taken.
constexpr auto kIdlePoll = std::chrono::milliseconds(30);
constexpr int kClipJpegQuality = 50;

struct ObjectWordKey {
    const char* key;
    const char* fallback;
};

// TranslateObjectType writes row k into word k, so the order of these rows is the order of the
// words that handlers read from view_. Moving a row changes the word found at its index.
constexpr ObjectWordKey kObjectWordKeys[CEventPicReceiver::kObjectWordCount] = {
    {"ivs.MotorVehicle", "MotorVehicle"},
    {"ivs.NoMotorVehicle", "NoMotorVehicle"},
    {"HumanTrait", "HumanTrait"},
    {"ivs.CarBody", "CarBody"},
    {"itc.PlateNo", "PlateNo"},
    {"ivs.Face", "Face"},
    {"com.Panorama", "Panorama"},
    {"com.People", "People"},
    {"ClassroomBehavior", "ClassroomBehavior"},
    {"ivs.Action", "Action"},
    {"ivs.ANPR", "ANPR"},
};

// Numbers the receivers from 1 upwards; the atomic counter gives different numbers to receivers
// made on different threads.
uint32_t NextTag() {
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1);
}

// Local time as 14 digits, down to whole seconds: two stamps taken within the same second are
// equal, so a name built from the stamp alone is not unique.
std::string LocalStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%d%H%M%S", &local);
    return text;
}

// stat follows symbolic links, so a link to a regular file passes, while a folder, a pipe or a
// missing file does not.
bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Where the media component's own library lies.
std::string ComponentFolder() {
    return platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&ComponentFolder));
}

}  // namespace

CEventPicReceiver::CEventPicReceiver(const ComponentContext* context) : tag_(NextTag()) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    ComponentContext::CopyFrom(sendingContext_, context_);
    // sendingContext_ is the host's context with its task runner replaced by PostEventTask.
    // Parsers and stores that get this copy post their tasks through the stop test, while context_
    // still reaches the host directly.
    sendingContext_.RunAndReleaseTask.bind(this, &CEventPicReceiver::PostEventTask);
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    snapManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISnapManagerSet>(&context_, "");
    httpSvr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    cxImage_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICXImageSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    bindings_.Connect("SetTranslationTableSignal",
                      fastdelegate::FastDelegate0<>(this, &CEventPicReceiver::OnTranslationTable));
    bindings_.Connect("ProductFieldPublishingSignal",
                      fastdelegate::FastDelegate1<const char*>(this, &CEventPicReceiver::OnProductField));
    const std::string folder = ComponentFolder();
    if (!folder.empty()) {
        // LoadCarIndex reads through files_, so this comes after the queries above.
        LoadCarIndex(JoinPath(folder, "carIndex.json"));
    }
}

// The order matters: the threads are joined while the members they use still exist, and the queue
// is emptied once no worker can take from it. Late workers are joined without a time limit,
// because destroying a std::thread that is still joinable ends the program. Their stop flags were
// set when they were put aside.
CEventPicReceiver::~CEventPicReceiver() {
    StopFaceThreads();
    alive_->store(false);
    bindings_.Release();
    workerRunning_.store(false);
    if (worker_.thread.joinable()) {
        worker_.stop->store(true);
        worker_.thread.join();
    }
    for (WorkerThread& late : lateWorkers_) {
        late.thread.join();
    }
    DropQueued();
}

// --- subscription and worker ---

bool CEventPicReceiver::StartWorker(const std::string& folder, int channel) {
    // The words are translated before the login test, so they are refreshed even when the start
    // fails below.
    TranslateObjectType();
    const int login = deviceManager_ && !deviceManager_->GetLastLoginResult.empty()
                          ? deviceManager_->GetLastLoginResult()
                          : 0;
    loginHandle_.store(login);
    // Login 0 counts as no login: the start fails before a thread or a subscription is made.
    if (login == 0) {
        return false;
    }
    if (customerInfo_ && !customerInfo_->GetProductField.empty()) {
        const char* product = customerInfo_->GetProductField();
        std::lock_guard<std::mutex> lock(stateMutex_);
        productField_ = product == nullptr ? "" : product;
    }
    // A worker that still runs is kept, so starting a further channel only adds a subscription.
    if (!worker_.thread.joinable() || !workerRunning_.load()) {
        // Assigning to a joinable std::thread ends the program, so the old thread is joined or put
        // aside first. The wait of 0 does not hold up the start: a busy worker goes straight to
        // lateWorkers_.
        if (worker_.thread.joinable()) {
            EndWorkerThread(0);
        }
        JoinEndedLateWorkers();
        // The new worker waits on these done flags before it takes its first event. They are
        // shared pointers, so a flag stays valid for it even after JoinEndedLateWorkers has erased
        // the late worker's record.
        std::vector<std::shared_ptr<std::atomic<bool>>> earlier;
        for (const WorkerThread& late : lateWorkers_) {
            earlier.push_back(late.done);
        }
        workerRunning_.store(true);
        // Each thread gets flags of its own. With one common stop flag, clearing it for the new
        // worker would set a late one going again.
        worker_.done = std::make_shared<std::atomic<bool>>(false);
        worker_.stop = std::make_shared<std::atomic<bool>>(false);
        worker_.thread =
            std::thread(&CEventPicReceiver::WorkerLoop, this, worker_.stop, worker_.done, std::move(earlier));
        ++workerStarts_;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        pictureFolder_ = folder;
    }
    if (files_ && !files_->CreateDirectoryPath.empty()) {
        files_->CreateDirectoryPath("", folder.c_str());
    }
    if (!snapManager_ || snapManager_->AttachSnap.empty()) {
        return false;
    }
    const Partsdeck::ISnapManagerSet::SnapConsumer consumer(this, &CEventPicReceiver::OnDeviceEvent);
    // The result 0 is a failed attach: the start reports false and records no subscription, but
    // the worker started above goes on running.
    if (snapManager_->AttachSnap(login, channel, kEventProc, 0, &consumer) == 0) {
        return false;
    }
    // The same channel may be listed more than once; Subscriptions counts the entries and
    // DetachChannel removes one at a time.
    subscriptions_.push_back(Subscription{login, channel});
    return true;
}

bool CEventPicReceiver::StopWorker(int channel) {
    const char* product =
        customerInfo_ && !customerInfo_->GetProductField.empty() ? customerInfo_->GetProductField() : nullptr;
    // Otherwise other channels of the device may still deliver: the worker keeps running.
    const bool keepsWorker = product != nullptr && std::strcmp(product, "ZORA") == 0 && channel != -1;
    // First: what the worker hands over from here on, of events that came before, is dropped.
    if (keepsWorker) {
        // This must come before the detaching below, because LoginOfChannel finds the login in the
        // list of subscriptions.
        stops_->StopChannel(LoginOfChannel(channel), channel);
    } else {
        stops_->StopAll();
    }
    // Channel -1 stands for all channels, of each device in the list.
    if (channel == -1) {
        DetachAll();
    } else {
        DetachChannel(channel);
    }
    if (!keepsWorker) {
        EndWorker();
    }
    // Comes after the detaching and after the stop was recorded, so that it also catches events
    // queued in between. When the worker is kept, events that the stop does not cover stay in the
    // queue.
    DropStopped();
    return true;
}

// Ends the subscriptions of one login and returns their channels in list order, with a channel
// listed twice returned twice. Other devices keep theirs, and the worker ends only when no
// subscription is left.
std::vector<int> CEventPicReceiver::StopDevice(int login) {
    stops_->StopDevice(login);
    std::vector<int> channels;
    for (const Subscription& held : subscriptions_) {
        if (held.login == login) {
            channels.push_back(held.channel);
        }
    }
    std::vector<Subscription> kept;
    for (const Subscription& held : subscriptions_) {
        if (held.login != login) {
            kept.push_back(held);
        } else if (snapManager_ && !snapManager_->DetachSnap.empty()) {
            snapManager_->DetachSnap(held.login, held.channel, kEventProc);
        }
    }
    subscriptions_ = std::move(kept);
    if (subscriptions_.empty()) {
        EndWorker();
    }
    DropStopped();
    return channels;
}

// The first subscription of the channel decides. When there is none, the login of the latest
// StartWorker is used.
int CEventPicReceiver::LoginOfChannel(int channel) const {
    auto found = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                              [channel](const Subscription& held) { return held.channel == channel; });
    return found != subscriptions_.end() ? found->login : loginHandle_.load();
}

void CEventPicReceiver::EndWorker() {
    // This goes false before the wait, so OnDeviceEvent stops queueing new events while the thread
    // finishes.
    workerRunning_.store(false);
    if (worker_.stop) {
        worker_.stop->store(true);
    }
    EndWorkerThread(kWorkerStopWaitMs);
}

// The channel number alone is compared, so the same channel on two devices counts as 2.
int CEventPicReceiver::Subscriptions(int channel) const {
    return static_cast<int>(
        std::count_if(subscriptions_.begin(), subscriptions_.end(),
                      [channel](const Subscription& held) { return held.channel == channel; }));
}

// Removes only the first entry of the channel and returns false when there is none. The entry
// leaves the list even if the host offers no DetachSnap.
bool CEventPicReceiver::DetachChannel(int channel) {
    auto found = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                              [channel](const Subscription& held) { return held.channel == channel; });
    if (found == subscriptions_.end()) {
        return false;
    }
    // Copied because the erase invalidates `found`, and the host call after it still needs both
    // numbers.
    const Subscription held = *found;
    subscriptions_.erase(found);
    if (snapManager_ && !snapManager_->DetachSnap.empty()) {
        snapManager_->DetachSnap(held.login, held.channel, kEventProc);
    }
    return true;
}

void CEventPicReceiver::DetachAll() {
    // DetachChannel removes the first entry with the given channel, and for the front entry's
    // channel that is the front entry itself. Each round therefore shortens the list, and the loop
    // ends.
    while (!subscriptions_.empty()) {
        DetachChannel(subscriptions_.front().channel);
    }
}

// An empty list gives false: without subscriptions there are no others.
bool CEventPicReceiver::SubscribesOnlyOthers(int login) const {
    return !subscriptions_.empty() &&
           std::none_of(subscriptions_.begin(), subscriptions_.end(),
                        [login](const Subscription& held) { return held.login == login; });
}

// True only for a mixed list, with at least one subscription of this login and at least one of
// another.
bool CEventPicReceiver::SubscribesOthersToo(int login) const {
    const auto ofLogin = [login](const Subscription& held) { return held.login == login; };
    return std::any_of(subscriptions_.begin(), subscriptions_.end(), ofLogin) &&
           !std::all_of(subscriptions_.begin(), subscriptions_.end(), ofLogin);
}

void CEventPicReceiver::Reattach(int login) {
    // Both calls are needed: detaching without being able to attach again would lose the
    // subscriptions, so then nothing is changed.
    if (!snapManager_ || snapManager_->AttachSnap.empty() || snapManager_->DetachSnap.empty()) {
        return;
    }
    const Partsdeck::ISnapManagerSet::SnapConsumer consumer(this, &CEventPicReceiver::OnDeviceEvent);
    // The list is rebuilt in its old order. A subscription whose two attach tries both fail is
    // left out, so it is no longer counted and no later stop tries to detach it.
    std::vector<Subscription> kept;
    for (const Subscription& held : subscriptions_) {
        // Only the device that came back: another device's subscriptions are still its own.
        if (held.login != login) {
            kept.push_back(held);
            continue;
        }
        snapManager_->DetachSnap(held.login, held.channel, kEventProc);
        // One retry; the subscription counts once, however many tries it took.
        if (snapManager_->AttachSnap(login, held.channel, kEventProc, 0, &consumer) != 0 ||
            snapManager_->AttachSnap(login, held.channel, kEventProc, 0, &consumer) != 0) {
            kept.push_back(Subscription{login, held.channel});
        }
    }
    subscriptions_ = std::move(kept);
}

// Waits for the stopped worker; one that did not end in time is kept to be joined later.
void CEventPicReceiver::EndWorkerThread(unsigned waitMs) {
    if (!worker_.thread.joinable()) {
        return;
    }
    // Set here as well because StartWorker calls this without EndWorker, which sets the flag on
    // the other path.
    worker_.stop->store(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // std::thread has no join with a time limit, so the done flag is polled every 2 ms until the
    // limit. Setting that flag is the last step of WorkerLoop, so the join after it is short.
    while (!worker_.done->load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (worker_.done->load()) {
        worker_.thread.join();
    } else {
        lateWorkers_.push_back(std::move(worker_));
    }
    // Leaves a record whose thread is not joinable and whose flags are null, which is why
    // EndWorker tests worker_.stop before it uses it.
    worker_ = WorkerThread{};
}

// Joins only the workers whose done flag is set, so a start never waits here for a slow handler.
void CEventPicReceiver::JoinEndedLateWorkers() {
    for (auto late = lateWorkers_.begin(); late != lateWorkers_.end();) {
        if (late->done->load()) {
            late->thread.join();
            late = lateWorkers_.erase(late);
        } else {
            ++late;
        }
    }
}

int CEventPicReceiver::OnDeviceEvent(void* /*source*/, int alarmType, void* record, unsigned char* picture,
                                     int pictureLength, int deviceID, int channel) {
    if (!workerRunning_.load()) {
        // Nobody would handle it: an event that arrives while the worker is stopped is dropped.
        return 0;
    }
    // CopyDeviceEvent is given the last queued picture, so that events about the same picture can
    // share one buffer. Only taking the reference needs the lock; the copying runs without it and
    // does not hold up the worker.
    SharedPicture earlier;
    {
        std::lock_guard<std::mutex> lock(messageMutex_);
        earlier = LastPicture();
    }
    std::unique_ptr<DeviceEventMessage> message =
        CopyDeviceEvent(alarmType, record, picture, pictureLength, earlier);
    // Gives up this call's hold on the earlier picture; from here on the messages that share it
    // keep it alive.
    earlier = SharedPicture{};
    if (!message) {
        return 0;
    }
    // Stamped before it is queued, so a stop recorded between here and the handling is noticed by
    // StoppedSince.
    message->stamp = stops_->Stamp();
    message->deviceID = deviceID;
    message->channel = channel;
    std::deque<std::unique_ptr<DeviceEventMessage>> dropped;  // freed outside the lock
    // The guard must stay declared after `dropped`: locals are destroyed in reverse order, so the
    // mutex is released before the pictures are freed.
    std::lock_guard<std::mutex> lock(messageMutex_);
    Queue(std::move(message), dropped);
    return 0;
}

// lastPicture_ does not keep the picture alive: once nothing else holds it, lock() gives null and
// there is nothing to share. The caller must hold messageMutex_.
SharedPicture CEventPicReceiver::LastPicture() {
    return SharedPicture{lastPicture_.lock(), lastPictureLength_};
}

// Appends one event and trims the queue; the caller must hold messageMutex_. Dropped events are
// handed back in `dropped`, so that the caller can free them after the lock.
void CEventPicReceiver::Queue(std::unique_ptr<DeviceEventMessage> message,
                              std::deque<std::unique_ptr<DeviceEventMessage>>& dropped) {
    if (message->picture) {
        lastPicture_ = message->picture;
        lastPictureLength_ = message->pictureLength;
    }
    // Neighbours that share a picture count its bytes once, at the first of them. The flag must be
    // set before QueuedBytes is added, since DropOldest later subtracts what QueuedBytes gives for
    // the same flag.
    message->pictureCounted = messages_.empty() || messages_.back()->picture != message->picture;
    queuedBytes_ += message->QueuedBytes();
    messages_.push_back(std::move(message));
    // Both the number of events and their bytes are bounded, but the newest event always stays,
    // even when it alone is larger than the byte bound.
    while (messages_.size() > 1 && (messages_.size() > kQueueBound || queuedBytes_ > kQueueByteBound)) {
        DropOldest(dropped);
    }
}

void CEventPicReceiver::DropOldest(std::deque<std::unique_ptr<DeviceEventMessage>>& dropped) {
    std::unique_ptr<DeviceEventMessage> oldest = std::move(messages_.front());
    messages_.pop_front();
    // If A counts a picture of 500000 bytes that B shares, dropping A takes these bytes off, and
    // the step below adds them again for B, which still holds the picture.
    queuedBytes_ -= oldest->QueuedBytes();
    // The picture it counted for stays with the next event that shares it, which counts it now.
    DeviceEventMessage* next = messages_.empty() ? nullptr : messages_.front().get();
    if (oldest->pictureCounted && next != nullptr && next->picture && next->picture == oldest->picture) {
        next->pictureCounted = true;
        queuedBytes_ += static_cast<size_t>(next->pictureLength);
    }
    droppedEvents_.fetch_add(1);
    dropped.push_back(std::move(oldest));
}

// The swap empties the queue in one short step, so the lock held by the caller is soon free again.
// The byte count goes to 0 with it: it covers waiting events only, not those the worker has taken.
std::deque<std::unique_ptr<DeviceEventMessage>> CEventPicReceiver::TakeQueue() {
    std::deque<std::unique_ptr<DeviceEventMessage>> taken;
    taken.swap(messages_);
    queuedBytes_ = 0;
    return taken;
}

size_t CEventPicReceiver::QueuedEvents() {
    std::lock_guard<std::mutex> lock(messageMutex_);
    return messages_.size();
}

size_t CEventPicReceiver::QueuedBytes() {
    std::lock_guard<std::mutex> lock(messageMutex_);
    return queuedBytes_;
}

void CEventPicReceiver::DropQueued() {
    // Declared outside the inner block, so the events are freed after the lock has ended.
    std::deque<std::unique_ptr<DeviceEventMessage>> dropped;
    {
        std::lock_guard<std::mutex> lock(messageMutex_);
        dropped = TakeQueue();
    }
}

bool CEventPicReceiver::StoppedSince(const DeviceEventMessage& message) const {
    return stops_->StoppedSince(message.stamp, message.deviceID, message.channel);
}

// Rebuilds the queue in its old order without the stopped events. TakeQueue has set queuedBytes_
// to 0, so the total is summed anew. The picture flags are set anew too, since a dropped event may
// have been the one that counted a shared picture.
void CEventPicReceiver::DropStopped() {
    std::deque<std::unique_ptr<DeviceEventMessage>> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(messageMutex_);
    std::deque<std::unique_ptr<DeviceEventMessage>> kept;
    for (std::unique_ptr<DeviceEventMessage>& message : TakeQueue()) {
        if (StoppedSince(*message)) {
            dropped.push_back(std::move(message));
            continue;
        }
        // A picture counts once per run of the events that share it.
        message->pictureCounted = kept.empty() || kept.back()->picture != message->picture;
        queuedBytes_ += message->QueuedBytes();
        kept.push_back(std::move(message));
    }
    messages_ = std::move(kept);
}

// Told on standard error whatever the log levels say: events a page never saw are worth a line. At
// most one line a second while drops go on; a later line counts what the held-back ones would have.
void CEventPicReceiver::LogDroppedEvents() {
    // The line tells the difference from the total last logged: 12 now after 5 then gives 7
    // dropped events, 12 in all.
    const uint64_t dropped = droppedEvents_.load();
    if (dropped == droppedLogged_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (droppedLineAt_.has_value() && now - *droppedLineAt_ < std::chrono::seconds(1)) {
        return;
    }
    const std::string line = "the device event queue was full: " + std::to_string(dropped - droppedLogged_) +
                             " oldest events dropped (" + std::to_string(dropped) + " in all)";
    Foundation::WriteLogLevel2("Avcore", line, __FILE__, __LINE__, "Avcore::CEventPicReceiver::WorkerLoop");
    std::fprintf(stderr, "Avcore: %s\n", line.c_str());
    droppedLineAt_ = now;
    droppedLogged_ = dropped;
}

// The flags come as parameters and not through worker_, because after a restart worker_ describes
// the newer thread while this one may still be running.
void CEventPicReceiver::WorkerLoop(std::shared_ptr<std::atomic<bool>> stop,
                                   std::shared_ptr<std::atomic<bool>> done,
                                   std::vector<std::shared_ptr<std::atomic<bool>>> earlier) {
    // A stopped worker still inside a slow handler finishes that first: two never handle at once.
    for (const auto& other : earlier) {
        while (!other->load() && !stop->load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    while (!stop->load()) {
        std::deque<std::unique_ptr<DeviceEventMessage>> taken;
        {
            std::lock_guard<std::mutex> lock(messageMutex_);
            // The whole batch is taken under one short lock, so devices can go on queueing while a
            // slow handler runs.
            taken = TakeQueue();
        }
        LogDroppedEvents();
        if (taken.empty()) {
            std::this_thread::sleep_for(kIdlePoll);
            continue;
        }
        for (std::unique_ptr<DeviceEventMessage>& message : taken) {
            // The folder, words and port are read again for each event, so a change applies from
            // the next event on, while one event sees the same values from start to end.
            TakeView();
            if (stop->load()) {
                break;  // stopped meanwhile: the rest is dropped with `taken`
            }
            // DropStopped reaches only what is still in the queue. Events already moved to `taken`
            // are out of its reach, so each is tested again just before it is handled.
            if (StoppedSince(*message)) {
                message.reset();  // its subscription was stopped after it came
                continue;
            }
            // PostEventTask reads these three values from view_, so a task posted by the handler
            // carries the stamp of the event it belongs to.
            view_.stamp = message->stamp;
            view_.deviceID = message->deviceID;
            view_.channel = message->channel;
            Dispatch(*message);
            // Lets go of the record and picture now; otherwise they would stay in memory until the
            // whole batch is done.
            message.reset();
        }
    }
    // Must stay the last step: on seeing this flag, another thread joins this one or a newer
    // worker begins to handle events.
    done->store(true);
}

void CEventPicReceiver::TakeView() {
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        view_.folder = pictureFolder_;
        view_.words = objectWords_;
    }
    // The host is asked outside the lock, so a slow answer does not block threads that change the
    // settings.
    view_.port = CurrentPort();
}

// Chooses the handler by alarm type. Port 0 means that no picture server can be named in a link,
// so the event is dropped, as is one without a record.
void CEventPicReceiver::Dispatch(DeviceEventMessage& message) {
    // An event that came without its picture still goes, with an empty link.
    if (!message.record || view_.port == 0) {
        return;
    }
    const unsigned char* record = message.record.get();
    const unsigned char* picture = message.picture.get();
    switch (message.alarmType) {
        case Partsdeck::kSnapAlarmJsonText: {
            JsonHandler handler;
            {
                // Only the choice is copied under the lock. It must be free again before the
                // handler runs, because the traffic path and PictureFolder lock the same mutex,
                // which cannot be locked twice by one thread.
                std::lock_guard<std::mutex> lock(stateMutex_);
                handler = jsonHandler_;
            }
            const char* text = reinterpret_cast<const char*>(record);
            if (handler == JsonHandler::Traffic) {
                OnTrafficEvent(text, picture, message.pictureLength);
            } else {
                OnEventByCode(text, picture, message.pictureLength);
            }
            return;
        }
        case Partsdeck::kSnapAlarmFaceDetection:
            OnFaceDetection(*this, record, picture, message.pictureLength);
            return;
        case Partsdeck::kSnapAlarmFaceRecognition:
            OnFaceRecognition(*this, record, picture, message.pictureLength);
            return;
        case Partsdeck::kSnapAlarmTrafficJunction:
            // One alarm type brings both kinds of vehicle; the flag in the record tells them
            // apart.
            if (reinterpret_cast<const Partsdeck::SnapTrafficJunctionRecord*>(record)->nonMotorFlag != 0) {
                OnNonMotorVehicle(*this, record, picture, message.pictureLength);
            } else {
                OnMotorVehicle(*this, record, picture, message.pictureLength);
            }
            return;
        case Partsdeck::kSnapAlarmHumanTrait:
            OnHumanTrait(*this, record, picture, message.pictureLength);
            return;
        case Partsdeck::kSnapAlarmClassroom:
            OnClassroomBehavior(*this, record, picture, message.pictureLength);
            return;
        case Partsdeck::kSnapAlarmNonMotorDetection:
            OnNonMotorDetect(*this, record, picture, message.pictureLength);
            return;
        case Partsdeck::kSnapAlarmTrafficScene:
        case Partsdeck::kSnapAlarmVehicleInRoute:
        case Partsdeck::kSnapAlarmNonMotorRetrograde:
            SaveAlarmPicture(*this, message.alarmType, record, picture, message.pictureLength);
            return;
        default:
            // Types whose handlers this receiver does not have are dropped.
            return;
    }
}

unsigned int CEventPicReceiver::CurrentPort() const {
    return httpSvr_ && !httpSvr_->getPort.empty() ? httpSvr_->getPort() : 0;
}

std::string CEventPicReceiver::PictureFolder() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return pictureFolder_;
}

// --- JSON-coded events ---

void CEventPicReceiver::OnProductField(const char* productField) {
    SelectEventHandler(productField);
}

// Exactly "Camera" or "ZORA" selects the traffic path, and any other name, including an empty or
// null one, selects the parsers by code. The product name and the choice change under one lock, so
// they stay in step.
void CEventPicReceiver::SelectEventHandler(const char* productField) {
    const std::string product = productField == nullptr ? "" : productField;
    std::lock_guard<std::mutex> lock(stateMutex_);
    productField_ = product;
    jsonHandler_ = product == "Camera" || product == "ZORA" ? JsonHandler::Traffic : JsonHandler::ByCode;
}

void CEventPicReceiver::OnEventByCode(const char* jsonText, const unsigned char* picture, int pictureLength) {
    Json::Value root;
    if (jsonText == nullptr || !Foundation::ParseJson(jsonText, root) || !root.isObject() ||
        !root["Code"].isString()) {
        return;
    }
    const PictureWriter writer(this, &CEventPicReceiver::SavePictureFile);
    const std::string folder = View().folder;
    // The factory chooses the parser by the event's Code, and a null result drops the event.
    // `writer` and `folder` are declared before the parser, so they outlive it and the pointers
    // passed here stay valid.
    std::unique_ptr<IEvent> parser(
        CEventFactory().Create(root["Code"].asString(), &sendingContext_, folder.c_str(), &writer));
    if (parser) {
        parser->Handle(jsonText, picture, pictureLength);
    }
}

void CEventPicReceiver::OnTrafficEvent(const char* jsonText, const unsigned char* picture,
                                       int pictureLength) {
    Json::Value root;
    if (jsonText == nullptr || !Foundation::ParseJson(jsonText, root)) {
        return;
    }
    // A text without a channel skips the filter and goes on. A channel that is present but not
    // numeric is tested as channel 0.
    if (root.isObject() && root.isMember("channel")) {
        const Json::Value& channel = root["channel"];
        // A channel number beyond an int names no channel.
        if (channel.isNumeric() && !channel.isConvertibleTo(Json::intValue)) {
            return;
        }
        if (!IsChannelAccepted(channel.isNumeric() ? channel.asInt() : 0)) {
            return;
        }
    }
    int filterType = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        filterType = trafficFilterType_;
    }
    const PictureWriter writer(this, &CEventPicReceiver::SavePictureFile);
    std::unique_ptr<ITrafficPictureStore> store(
        TrafficStoreFactory().Create(kTrafficStoreName, &sendingContext_, "", &writer));
    if (!store) {
        return;
    }
    // The store is made anew for each event and knows nothing of an earlier filter, so the type is
    // set before the event is handed over.
    store->SetFilterType(filterType);
    store->OnRealPictureSubscribeInfo(jsonText, picture, pictureLength);
}

void CEventPicReceiver::SetTrafficFilterType(int type) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    trafficFilterType_ = type;
}

void CEventPicReceiver::SetActiveChannels(const std::vector<int>& channels) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    activeChannels_ = channels;
}

// Only the product "ZORA" filters by channel. There an empty list accepts no channel at all; other
// products ignore the list.
bool CEventPicReceiver::IsChannelAccepted(int channel) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (productField_ != "ZORA") {
        return true;
    }
    return std::find(activeChannels_.begin(), activeChannels_.end(), channel) != activeChannels_.end();
}

// --- object words and the car index ---

std::string CEventPicReceiver::Translate(const char* key) {
    if (!translations_ || translations_->Translate.empty()) {
        return "";
    }
    const char* text = translations_->Translate(key);
    return text == nullptr ? "" : text;
}

void CEventPicReceiver::OnTranslationTable() {
    TranslateObjectType();
}

void CEventPicReceiver::TranslateObjectType() {
    // Built aside and moved in under the lock, so TakeView copies either the old set or the new
    // one, never a mixture.
    ObjectWords words;
    for (int k = 0; k < kObjectWordCount; ++k) {
        std::string text = Translate(kObjectWordKeys[k].key);
        // A question mark anywhere in the translation makes the fallback word take its place. An
        // empty translation, as when no table is connected, stays empty.
        if (text.find('?') != std::string::npos) {
            text = kObjectWordKeys[k].fallback;
        }
        // The URL form must be made first, because the next line moves `text` away.
        words[k].urlText = UrlEncode(text);
        words[k].text = std::move(text);
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    objectWords_ = std::move(words);
}

// A file that cannot be opened or parsed leaves carIndex_ null, and GetCarInfoByIndex then returns
// an empty text for each key.
void CEventPicReceiver::LoadCarIndex(const std::string& path) {
    carIndex_ = Json::Value();
    if (!files_ || files_->OpenFile.empty() || files_->GetFileSize.empty() || files_->ReadAt.empty() ||
        files_->CloseFile.empty()) {
        return;
    }
    FILE* file = files_->OpenFile("", "", path.c_str(), "rb");
    if (file == nullptr) {
        return;
    }
    const long size = files_->GetFileSize(file);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int read = size > 0 ? files_->ReadAt(file, 0, text.data(), static_cast<int>(size)) : 0;
    files_->CloseFile(file);
    // Cut to the bytes really read, so a short read leaves no zero bytes at the end of the text
    // and a failed one leaves it empty.
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    Json::Value parsed;
    if (Foundation::ParseJson(text, parsed)) {
        carIndex_ = parsed;
    }
}

// The returned pointer points into carInfoText_ and holds only until the next call, so a caller
// that needs the text longer must copy it.
const char* CEventPicReceiver::GetCarInfoByIndex(const char* key) {
    carInfoText_.clear();
    if (key != nullptr && carIndex_.isObject() && carIndex_.isMember(key)) {
        carInfoText_ = Foundation::WriteStyledJson(carIndex_[key]);
    }
    return carInfoText_.c_str();
}

// --- pictures ---

bool CEventPicReceiver::SavePictureFile(const char* path, const unsigned char* data, int length) {
    if (path == nullptr || path[0] == '\0' || data == nullptr || length <= 0 || !files_ ||
        files_->OpenFile.empty() || files_->WriteFile.empty() || files_->CloseFile.empty()) {
        return false;
    }
    // Only a whole picture, closed without failure, is published; a full disk leaves no stub and
    // the earlier file of the name as it was.
    std::error_code error;
    // The folder is looked at on each save, not only at the start, since it may have been removed
    // while events were coming in.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
        !files_->CreateDirectoryPath.empty()) {
        files_->CreateDirectoryPath("", PictureFolder().c_str());
    }
    if (WriteBytesWholeThroughHost(*files_, path, data, static_cast<std::size_t>(length))) {
        // Lets the next failure be told again. The exchange below gives the old value and sets the
        // flag in one step, so of several saves failing at the same time only one sends the page
        // event.
        diskFullTold_.store(false);
        return true;
    }
    // Page event "RecordDiskFull" {path}: the folder takes no more pictures (from the disk timer, or at once
    // when an event's picture could not be written; then once until a picture was saved there again).
    if (!diskFullTold_.exchange(true)) {
        Json::Value params;
        params["path"] = PictureFolder();
        SendEventPageEvent("RecordDiskFull", params);
    }
    return false;
}

CEventPicReceiver::SliceSaved CEventPicReceiver::SaveSlice(const std::string& path,
                                                           const unsigned char* picture, int pictureLength,
                                                           int64_t offset, int64_t length) {
    // A reference outside the attachment (or no attachment) leaves its link empty: the event still goes.
    if (picture == nullptr || !SliceInside(offset, length, pictureLength)) {
        return SliceSaved::kNotWritten;
    }
    // The cast to int relies on SliceInside having limited the length to pictureLength, which is
    // itself an int.
    return SavePictureFile(path.c_str(), picture + offset, static_cast<int>(length))
               ? SliceSaved::kSaved
               : SliceSaved::kNotWritten;
}

bool CEventPicReceiver::CutFromScene(const std::string& scenePath, const int32_t box[4], int width,
                                     int height, const std::string& target, bool needCut) {
    if (!cxImage_ || cxImage_->DecodeImageFile.empty() || cxImage_->EncodeImageFile.empty()) {
        return false;
    }
    CxImage image;
    if (!cxImage_->DecodeImageFile(&image, scenePath.c_str(), 3)) {
        return false;
    }
    // Without a usable size from the caller, the box is scaled to the decoded picture's own size.
    if (width <= 0 || height <= 0) {
        width = image.GetWidth();
        height = image.GetHeight();
    }
    // Each edge: trunc(size x coordinate / 8192 + 0.5).
    auto edge = [](int size, int32_t coordinate) {
        // The factor is 1/8192. On a width of 1920 the coordinate 4096 gives 960.5 and so 960, and
        // 8191 gives 1920.27 and so 1920.
        return static_cast<int>(size * static_cast<double>(coordinate) * 0.0001220703125 + 0.5);
    };
    const bool cut =
        image.Crop(edge(width, box[0]), edge(height, box[1]), edge(width, box[2]), edge(height, box[3]));
    // needCut decides what a failed crop means: when it is set there is no target picture,
    // otherwise the image is written to the target all the same.
    if (!cut && needCut) {
        return false;
    }
    return cxImage_->EncodeImageFile(&image, target.c_str(), 3);
}

// True says that the path names a known picture type, not that the picture was read. When loading
// fails, width and height keep the values the caller gave them, so they should be set before the
// call.
bool CEventPicReceiver::GetPictureSize(const std::string& path, int& width, int& height) {
    const int type = PictureTypeOfPath(path);
    if (path.empty() || type == 0) {
        return false;
    }
    CxImage image;
    if (image.Load(path.c_str(), static_cast<uint32_t>(type))) {
        width = image.GetWidth();
        height = image.GetHeight();
    }
    return true;
}

// Uses the plain context, so a stopped subscription does not hold back an answer to the page's own
// request.
void CEventPicReceiver::SendPageEvent(const char* name, const Json::Value& params) {
    FirePageEventWhileAlive(context_, alive_, name, params);
}

// Uses sendingContext_, whose tasks pass through PostEventTask, so the page event is dropped if
// its subscription was stopped meanwhile.
void CEventPicReceiver::SendEventPageEvent(const char* name, const Json::Value& params) {
    FirePageEventWhileAlive(sendingContext_, alive_, name, params);
}

bool CEventPicReceiver::PostEventTask(Foundation::ITask* task) {
    if (task == nullptr) {
        return false;
    }
    // Released whether the host runs the gate or drops it.
    std::shared_ptr<Foundation::ITask> held(task, [](Foundation::ITask* done) { done->Release(); });
    // The gate may run later and on another thread, when view_ already describes another event, so
    // it takes its own copies of the stamp, device and channel. It holds no pointer to this
    // receiver.
    Foundation::ITask* gate = Foundation::MakeClosureTask(
        [stops = stops_, stamp = view_.stamp, device = view_.deviceID, channel = view_.channel, held] {
            if (!stops->StoppedSince(stamp, device, channel)) {
                held->Run();
            }
        });
    // Without a host runner the gate is run at once on this thread and released here; otherwise
    // the host's runner takes it over.
    if (context_.RunAndReleaseTask.empty()) {
        gate->Run();
        gate->Release();
        return true;
    }
    return context_.RunAndReleaseTask(gate);
}

// Page event "PictureUrl" {url, type}: a picture of an event, served by the picture server at url.
// Page event "FDPictureUrl" {info}: a face detection: info is its record as JSON text, with its pictures'
// URLs. Page event "FRPictureUrl" {info}: a face recognition: info is its record and candidates as JSON text,
// with URLs. Page event "RegPicNum" {num, status}: the pictures found for a batch face registration. Page
// event "TrafficJunction" {info}: a vehicle at a junction: its record as JSON text, with the cut-outs' URLs.
bool CEventPicReceiver::FireRegisterResult(const RegisterPayload& payload, int kind) {
    Json::Value params(Json::objectValue);
    std::string event;
    switch (kind) {
        // This text is itself an event with its own name and params. One that is not a JSON object
        // still reaches the page, as "FaceInfoRegister" with null params.
        case 0: {
            Json::Value parsed;
            if (Foundation::ParseJson(payload.text, parsed) && parsed.isObject()) {
                event = parsed["event"].isString() ? parsed["event"].asString() : "FaceInfoRegister";
                params = parsed["params"];
            } else {
                event = "FaceInfoRegister";
                params = Json::Value();
            }
            break;
        }
        case 1:
            event = "PictureUrl";
            params["url"] = payload.text;
            params["type"] = payload.first;
            break;
        case 2:
            event = "FDPictureUrl";
            params["info"] = payload.text;
            break;
        case 3:
            event = "FRPictureUrl";
            params["info"] = payload.text;
            break;
        case 4:
            event = "RegPicNum";
            params["num"] = payload.first;
            params["status"] = payload.second;
            break;
        case 5:
            event = "TrafficJunction";
            params["info"] = payload.text;
            break;
        // An unknown kind sends nothing and is the only case that returns false.
        default:
            return false;
    }
    // The pictures of a face or a vehicle are a device event's; the others the page's own asks.
    if (kind == 2 || kind == 3 || kind == 5) {
        SendEventPageEvent(event.c_str(), params);
    } else {
        SendPageEvent(event.c_str(), params);
    }
    return true;
}

// --- face pictures given by the page ---

bool CEventPicReceiver::MakeFaceFileUrl(const std::string& folder, const std::string& sourcePath) {
    // The test and the last step use this object's members, while the copying between them uses
    // only its arguments, so the slow part can also run apart from this object's state.
    if (!CanTakeFaceFiles()) {
        return false;
    }
    const std::optional<std::string> target = CopyFaceFile(folder, sourcePath);
    return target && TakeFaceFile(*target);
}

bool CEventPicReceiver::CanTakeFaceFiles() const {
    return cxImage_ && !cxImage_->DecodeImageFile.empty();
}

std::optional<std::string> CEventPicReceiver::CopyFaceFile(const std::string& folder,
                                                           const std::string& sourcePath) {
    if (folder.empty() || sourcePath.empty()) {
        return std::nullopt;
    }
    // Only a regular picture file that decodes becomes reachable over the picture server.
    const int type = PictureTypeOfPath(sourcePath);
    if (type == 0 || !IsRegularFile(sourcePath)) {
        return std::nullopt;
    }
    // Loading the picture tests its content and not just the extension; the decoded image is
    // thrown away and the file itself is copied.
    CxImage probe;
    if (!probe.Load(sourcePath.c_str(), static_cast<uint32_t>(type))) {
        return std::nullopt;
    }
    // The target's name is the time in whole seconds plus the source's extension, so two copies
    // within one second have the same target. The lock on that path is held over the copy.
    const std::string target = JoinPath(folder, LocalStamp() + "." + FileExtensionOf(sourcePath.c_str()));
    platform::PathLock lock(target);
    if (!platform::CopyWholeFile(sourcePath, target)) {
        return std::nullopt;
    }
    return target;
}

bool CEventPicReceiver::TakeFaceFile(const std::string& target) {
    // Remembered for ClipFacePicture, which cuts from this copy and not from the page's own file.
    faceFilePath_ = target;
    // The link carries only the file's name, not its folder. The type 0 marks the whole picture;
    // SendFaceClip sends 1 for a cut.
    FireRegisterResult({RootPictureUrl(CurrentPort(), FileNameOf(target.c_str())), 0, 0}, 1);
    return true;
}

bool CEventPicReceiver::ClipFacePicture(int nWidth, int nHeight, int left, int top, int right, int bottom) {
    // Preparing reads the members, cutting works on the prepared value alone, and sending tells
    // the page. If either of the first two gives nothing, no page event is sent.
    const std::optional<FaceClip> clip = PrepareFaceClip(nWidth, nHeight, left, top, right, bottom);
    const std::optional<std::string> name = clip ? CutFaceClip(*clip) : std::nullopt;
    return name && SendFaceClip(*name);
}

std::optional<CEventPicReceiver::FaceClip> CEventPicReceiver::PrepareFaceClip(int nWidth, int nHeight,
                                                                              int left, int top, int right,
                                                                              int bottom) {
    const int type = PictureTypeOfPath(faceFilePath_);
    // CutFaceClip divides by the width and height, so values below 1 must be refused here. An
    // empty path means that no face file has been taken yet.
    if (nWidth < 1 || nHeight < 1 || faceFilePath_.empty() || type == 0 || !CanTakeFaceFiles()) {
        return std::nullopt;
    }
    FaceClip clip{faceFilePath_, type, nWidth, nHeight, left, top, right, bottom};
    // The cut lies beside the face file when no reception has named its folder yet.
    clip.folder = PictureFolder();
    if (clip.folder.empty()) {
        clip.folder = platform::ModulePath::folderOf(faceFilePath_);
    }
    clip.stamp = LocalStamp();
    // Noted here so that CutFaceClip need not look at cxImage_.
    clip.encode = !cxImage_->EncodeImageFile.empty();
    return clip;
}

std::optional<std::string> CEventPicReceiver::CutFaceClip(const FaceClip& clip) {
    // The picture set's own reading and writing (CCXImageOpt), made here without the set.
    CxImage image;
    if (!image.Load(clip.facePath.c_str(), static_cast<uint32_t>(clip.type))) {
        return std::nullopt;
    }
    const std::string name = FileTitleOf(clip.facePath.c_str());
    // A rectangle as large as the shown picture needs no cut, and the name of the face file itself
    // is returned. The absolute values let the rectangle be given from any corner.
    if (clip.width == std::abs(clip.right - clip.left) && clip.height == std::abs(clip.bottom - clip.top)) {
        return name + "." + FileExtensionOf(clip.facePath.c_str());
    }
    // The rectangle is in the page's display size and is scaled to the picture: left 100 of a
    // display width of 400 on a picture 1600 wide gives 100 / 400 × 1600 = 400. With integers the
    // division would already give 0.
    const float width = static_cast<float>(clip.width);
    const float height = static_cast<float>(clip.height);
    const int pictureWidth = image.GetWidth();
    const int pictureHeight = image.GetHeight();
    // A rectangle wholly outside the picture cuts nothing.
    if (!image.Crop(static_cast<int>(clip.left / width * pictureWidth),
                    static_cast<int>(clip.top / height * pictureHeight),
                    static_cast<int>(clip.right / width * pictureWidth),
                    static_cast<int>(clip.bottom / height * pictureHeight))) {
        return std::nullopt;
    }
    image.SetJpegQuality(kClipJpegQuality);
    // The stamp in front keeps cuts of the same face file made in different seconds apart.
    const std::string clipName = clip.stamp + "_" + name + "_clip.jpg";
    if (clip.encode) {
        const std::string target = JoinPath(clip.folder, clipName);
        platform::PathLock lock(target);
        image.Save(target.c_str(), CXIMAGE_FORMAT_JPG);
    }
    return clipName;
}

bool CEventPicReceiver::SendFaceClip(const std::string& name) {
    FireRegisterResult({RootPictureUrl(CurrentPort(), name), 1, 0}, 1);
    return true;
}

}  // namespace Avcore
