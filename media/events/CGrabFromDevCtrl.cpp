/*
 * Takes snapshots from the device of the latest login, for the page or as a source of the media
 * component's snapshots, and saves every accepted picture as a file. BeginRequest fixes the
 * folder, name prefix and count, HoldSubscription attaches to the channel, and the device then
 * delivers through OnDevSnapshot. All callers share one request state and one subscription, so a
 * new request takes over from the former; requestSerial_ tells them apart when a completion comes
 * late. A blocking caller is woken through snapDone_, a queued one is answered by FinishSnap on
 * the component thread.
 */
#include "media/events/CGrabFromDevCtrl.h"

#include <cstdio>
#include <cstring>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "interfaces/types/SnapEventRecords.h"
#include "media/core/WholeFileThroughHost.h"
#include "platform/Shell.h"

namespace Avcore {

namespace {

// AttachSnap and DetachSnap must get the same value, or the detach would not name what was
// attached.
constexpr int kSnapProc = 517;
// The terminating zero counts: a text of 255 characters passes, one of 256 is refused.
constexpr size_t kMaxKeyOrPath = 256;

// "YYYYMMDD-HHMMSS", then "-<n>" for the n-th picture of the same second (from the second on): a
// device that sends several pictures within one second would otherwise overwrite the first one.
std::string TimeStamp(const FileNameTime& time, int sequence = 1) {
    // A zeroed time gives "00000000-000000.jpg", and with sequence 2 "00000000-000000-2.jpg".
    char text[64];
    std::snprintf(text, sizeof(text), "%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return std::string(text) + (sequence > 1 ? "-" + std::to_string(sequence) : "") + ".jpg";
}

}  // namespace

CGrabFromDevCtrl::CGrabFromDevCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // The interface sets are fetched only when this event arrives; until then the pointers are
    // empty and requests fail at their checks.
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CGrabFromDevCtrl::OnImplComLoaded));
    timeoutHandler_.bind(this, &CGrabFromDevCtrl::OnSnapTimeout);
    // Page method "CatchPictureFromDev": the device of the latest login takes num snapshots of nChannel into the "LiveSnapshot" folder; true when it accepted.
    // Page event "CatchPicture" {name}: one snapshot saved: the full path of its file.
    bindings_.RegisterMethod(
        "CatchPictureFromDev", 0,
        Foundation::MakeComMethod(this, &CGrabFromDevCtrl::CatchPictureFromDev, "num", "nChannel", "bOpen"));
}

CGrabFromDevCtrl::~CGrabFromDevCtrl() {
    // Lowered before anything is taken down, because the tasks and page events posted by
    // deliveries carry this flag.
    alive_->store(false);
    bindings_.Release();
    // The media component's snapshots no longer reach this object.
    if (snapshots_ && snapshots_->crabPicture == fastdelegate::MakeDelegate(this, &CGrabFromDevCtrl::SnapFromDevice)) {
        snapshots_->crabPicture.clear();
    }
    // Both delegates are compared before they are cleared, since another source may have bound its
    // own in the meantime.
    if (snapshots_ && snapshots_->crabPictureLater ==
                          fastdelegate::MakeDelegate(this, &CGrabFromDevCtrl::SnapFromDeviceLater)) {
        snapshots_->crabPictureLater.clear();
    }
    // A request still waiting answers nobody.
    if (waitingSnap_ && waitingSnap_->timer != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(waitingSnap_->timer);
    }
}

void CGrabFromDevCtrl::OnImplComLoaded() {
    bindings_.Connect("SetSnapSource", fastdelegate::FastDelegate1<const char*>(this, &CGrabFromDevCtrl::OnSetSnapSource));
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    snapManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISnapManagerSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    snapshots_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISerialCrabPicSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    for (const char* signal : {"RemoteDevicePreLogoutSignal", "RemoteDeviceDisconnectSignal"}) {
        bindings_.Connect(signal,
                          fastdelegate::FastDelegate1<unsigned int>(this, &CGrabFromDevCtrl::OnLoginEnds));
    }
}

void CGrabFromDevCtrl::OnSetSnapSource(const char* name) {
    if (!snapshots_ || name == nullptr) {
        return;
    }
    if (std::strcmp(name, "DevSanp") == 0) {
        // The blocking and the deferred form are bound together, so that either kind of snapshot
        // request ends up at the device.
        snapshots_->crabPicture.bind(this, &CGrabFromDevCtrl::SnapFromDevice);
        snapshots_->crabPictureLater.bind(this, &CGrabFromDevCtrl::SnapFromDeviceLater);
        return;
    }
    // Another source takes slot 0 over: its snapshots wait on no device.
    if (snapshots_->crabPictureLater ==
        fastdelegate::MakeDelegate(this, &CGrabFromDevCtrl::SnapFromDeviceLater)) {
        snapshots_->crabPictureLater.clear();
    }
}

int CGrabFromDevCtrl::LastLogin() {
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty() ? deviceManager_->GetLastLoginResult() : 0;
}

std::string CGrabFromDevCtrl::SelectedViewPrefix() {
    // Goes from the selected window to its player and from there to device and channel; a step
    // that cannot be asked counts as 0. Address "host:80" with channel 2 gives
    // "host.80-channel3-", as channels are numbered from 1 in names.
    const int node = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    const int device = players_ && !players_->GetPlayDeviceID.empty() ? players_->GetPlayDeviceID(player) : 0;
    const int channel = players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(player) : 0;
    const char* address =
        deviceManager_ && !deviceManager_->GetDeviceAddress.empty() ? deviceManager_->GetDeviceAddress(device) : "";
    std::string text = address == nullptr ? "" : address;
    // Windows allows no colon in a file name, and an address with a port or an IPv6 address
    // contains one.
    for (char& c : text) {
        if (c == ':') {
            c = '.';
        }
    }
    // A view without a device address names the channel alone, not a file beginning with "-".
    return (text.empty() ? "" : text + "-") + "channel" + std::to_string(channel + 1) + "-";
}

std::string CGrabFromDevCtrl::MakeDevSnapshotName(const FileNameTime& time) {
    // Uses the view selected at this moment, whereas a delivery uses the prefix that BeginRequest
    // stored.
    return SelectedViewPrefix() + TimeStamp(time);
}

// Fixes what the deliveries of one request use: the folder, the name of the selected view, the count.
bool CGrabFromDevCtrl::BeginRequest(const std::string& folder, int count, bool open) {
    // Checked before any state changes: when the folder cannot be made, the former request keeps
    // its folder, counts and number.
    if (!files_ || files_->CreateDirectoryPath.empty() || !files_->CreateDirectoryPath("", folder.c_str())) {
        return false;
    }
    {
        // OnDevSnapshot copies these strings under the same lock, so a delivery never mixes the
        // folder of one request with the prefix of another.
        std::lock_guard<std::mutex> lock(requestMutex_);
        snapFolder_ = folder;
        namePrefix_ = SelectedViewPrefix();
        const char* root = files_->GetRootPath.empty() ? nullptr : files_->GetRootPath();
        rootPath_ = root == nullptr ? "" : root;
    }
    savedCount_.store(0);
    wantedCount_.store(count);
    openViewer_.store(open);
    // Completion tasks of the former request carry the old number, and from here on they leave the
    // subscription alone.
    requestSerial_.fetch_add(1);
    return true;
}

// Keeps at most one subscription: the same login and channel are reused, another pair first
// releases what is held. Callers must have checked snapManager_ and AttachSnap, which are used
// here unchecked; a result of 0 from the attach is a failure and leaves held_ empty.
bool CGrabFromDevCtrl::HoldSubscription(int login, int channel) {
    if (held_ && held_->login == login && held_->channel == channel) {
        return true;
    }
    ReleaseSubscription();
    const Partsdeck::ISnapManagerSet::SnapConsumer consumer(this, &CGrabFromDevCtrl::OnDevSnapshot);
    if (snapManager_->AttachSnap(login, channel, kSnapProc, 0, &consumer) == 0) {
        return false;
    }
    held_ = HeldSubscription{login, channel};
    return true;
}

void CGrabFromDevCtrl::ReleaseSubscription() {
    if (!held_) {
        return;
    }
    const HeldSubscription held = *held_;
    // Emptied before the detach, so a repeated call finds nothing to undo and one attach is never
    // detached twice.
    held_.reset();
    if (snapManager_ && !snapManager_->DetachSnap.empty()) {
        snapManager_->DetachSnap(held.login, held.channel, kSnapProc);
    }
}

// Returns once the device has accepted the request, without waiting for pictures. The subscription
// then stays held until the last picture's task releases it or a later request takes it over.
bool CGrabFromDevCtrl::CatchPictureFromDev(int num, int nChannel, bool bOpen) {
    const char* stored = customerInfo_ && !customerInfo_->GetStoragePath.empty()
                             ? customerInfo_->GetStoragePath("LiveSnapshot")
                             : nullptr;
    if (!BeginRequest(stored == nullptr ? "" : stored, num, bOpen) || !snapManager_ ||
        snapManager_->AttachSnap.empty() || snapManager_->Snapshot.empty()) {
        return false;
    }
    const int login = LastLogin();
    if (!HoldSubscription(login, nChannel)) {
        return false;
    }
    if (snapManager_->Snapshot(login, nChannel, num)) {
        return true;
    }
    ReleaseSubscription();
    return false;
}

bool CGrabFromDevCtrl::StartSnap(int playerId, int count, const char* keyOrPath, int& login) {
    // On success the subscription is held and the caller has to see to its release; on failure it
    // is already released. `login` is set only once the request has begun.
    if (keyOrPath == nullptr || std::strlen(keyOrPath) >= kMaxKeyOrPath) {
        return false;
    }
    const bool canRead = customerInfo_ && !customerInfo_->GetStoragePath.empty();
    // An empty text means the "LiveSnapshot" folder, a known storage key means that key's folder,
    // and other text is taken as the folder itself.
    const char* folder = keyOrPath;
    if (keyOrPath[0] == '\0') {
        folder = canRead ? customerInfo_->GetStoragePath("LiveSnapshot") : nullptr;
    } else if (canRead && !customerInfo_->HasStoragePath.empty() && customerInfo_->HasStoragePath(keyOrPath)) {
        folder = customerInfo_->GetStoragePath(keyOrPath);
    }
    // The viewer setting of the last page request carries over, because the `open` argument of the
    // snapshot source is not used.
    if (folder == nullptr || !BeginRequest(folder, count, openViewer_.load()) || !snapManager_ ||
        snapManager_->AttachSnap.empty() || snapManager_->Snapshot.empty()) {
        return false;
    }
    const int channel = players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    login = LastLogin();
    // A release left over from an earlier request must not end this wait.
    snapDone_.Wait(0);
    // Whatever a delivery reads is set by now, since pictures may arrive before Snapshot returns.
    if (HoldSubscription(login, channel) && snapManager_->Snapshot(login, channel, count)) {
        return true;
    }
    ReleaseSubscription();
    return false;
}

// Blocks the calling thread for up to snapWaitMs_. With 3 pictures wanted, the third one saved
// ends the wait with success; a failed write ends it early with savedCount_ below 3, which gives
// false.
bool CGrabFromDevCtrl::SnapFromDevice(int playerId, int count, int /*format*/, const char* keyOrPath,
                                      bool /*open*/) {
    int login = 0;
    if (!StartSnap(playerId, count, keyOrPath, login)) {
        return false;
    }
    // A device that never delivers within the bound is a failure.
    const bool ok = snapDone_.Wait(snapWaitMs_) && savedCount_.load() >= wantedCount_.load();
    ReleaseSubscription();
    return ok;
}

bool CGrabFromDevCtrl::SnapFromDeviceLater(int playerId, int count, int /*format*/, const char* keyOrPath,
                                           bool /*open*/, const Partsdeck::LaterAnswer* answer) {
    // True only means that the request was queued; its result comes through the answer, so without
    // one it is refused.
    if (answer == nullptr) {
        return false;
    }
    // An empty text already means "LiveSnapshot", so a null pointer is kept as a single zero byte,
    // which StartNextSnap refuses just as StartSnap refuses null.
    queuedSnaps_.push_back(
        LaterSnap{playerId, count, keyOrPath == nullptr ? std::string(1, '\0') : keyOrPath, *answer});
    StartNextSnap();
    return true;
}

// Starts queued requests until one is waiting or the queue is empty. They run one at a time
// because the folder, counts and subscription exist once.
void CGrabFromDevCtrl::StartNextSnap() {
    while (!waitingSnap_ && !queuedSnaps_.empty()) {
        // Off the queue before its answer is called, so a callback that queues another snapshot
        // does not meet this entry again.
        LaterSnap next = std::move(queuedSnaps_.front());
        queuedSnaps_.pop_front();
        if (!next.answer.Wanted()) {
            continue;
        }
        // A path with a zero byte in it is no path.
        const bool usable = next.keyOrPath.find('\0') == std::string::npos;
        int login = 0;
        if (!usable || !StartSnap(next.playerId, next.count, next.keyOrPath.c_str(), login)) {
            next.answer.done(0, nullptr);
            // The loop condition is tested afresh, as the answer just given may itself have
            // started a request.
            continue;
        }
        WaitingSnap waiting;
        // The number BeginRequest has just given out; FinishSnap uses it to recognise this
        // request.
        waiting.request = requestSerial_.load();
        waiting.login = login;
        waiting.answer = next.answer;
        if (timers_ && !timers_->AddTimer.empty()) {
            // Without a timer the request ends only through its last picture, a failed write or
            // the end of its login.
            waiting.timer = timers_->AddTimer(snapWaitMs_, &timeoutHandler_);
        }
        // The last picture's completion is a task: it comes after this.
        waitingSnap_ = std::move(waiting);
    }
}

// The last picture, a failed write, the timeout and the end of the login all lead here. The first
// one ends the request; the others find no waiting request or a different number and do nothing.
void CGrabFromDevCtrl::FinishSnap(uint64_t request, bool ok) {
    if (!waitingSnap_ || waitingSnap_->request != request) {
        return;
    }
    const WaitingSnap done = std::move(*waitingSnap_);
    // Cleared before the answer is called, so that its callback can already start the next
    // request.
    waitingSnap_.reset();
    if (done.timer != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(done.timer);
    }
    // A page request may have begun during the wait: if 5 was waiting and the serial is now 6, the
    // subscription belongs to request 6 and stays.
    if (requestSerial_.load() == request) {
        ReleaseSubscription();
    }
    if (done.answer.Wanted()) {
        done.answer.done(ok ? 1 : 0, nullptr);
    }
    // Does nothing if the answer's callback has already started a request.
    StartNextSnap();
}

void CGrabFromDevCtrl::PostFinishSnap(uint64_t request, bool ok) {
    // The waiting request and the queue have no lock, so a delivery hands the end of a request to
    // the component thread instead of touching them.
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, request, ok] { FinishSnap(request, ok); });
}

int CGrabFromDevCtrl::OnSnapTimeout(uint64_t timerID) {
    if (waitingSnap_ && waitingSnap_->timer == timerID) {
        // With 0 here FinishSnap does not kill the timer from inside its own callback.
        waitingSnap_->timer = 0;
        FinishSnap(waitingSnap_->request, false);
    }
    return -1;
}

void CGrabFromDevCtrl::OnLoginEnds(unsigned int deviceID) {
    // The signal gives the login as unsigned while it is stored signed, hence the cast. The
    // request fails now rather than at its timeout.
    if (waitingSnap_ && waitingSnap_->login == static_cast<int>(deviceID)) {
        FinishSnap(waitingSnap_->request, false);
    }
}

int CGrabFromDevCtrl::OnDevSnapshot(void* /*source*/, int /*type*/, void* time, unsigned char* picture, int length,
                                    int, int) {
    // Pictures beyond the count are ignored: with 3 wanted, a fourth finds savedCount_ at 3 and
    // leaves no file and no event.
    if (savedCount_.load() >= wantedCount_.load()) {
        return 0;
    }
    FileNameTime when{};
    // A null time leaves the zeroed stamp. Otherwise the pointer must lead to at least the size of
    // a FileNameTime laid out like it.
    if (time != nullptr) {
        std::memcpy(&when, time, sizeof(when));
    }
    std::string folder;
    std::string name;
    std::string root;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        folder = snapFolder_;
        const std::string first = namePrefix_ + TimeStamp(when);
        // Three pictures in one second get the counts 1, 2 and 3, so the plain name, "-2" and
        // "-3". The name without a number is remembered, because a numbered one would not match
        // the next picture's. BeginRequest does not reset this, so a second request within the
        // same second goes on counting.
        sameNameCount_ = first == lastFirstName_ ? sameNameCount_ + 1 : 1;
        lastFirstName_ = first;
        name = sameNameCount_ > 1 ? namePrefix_ + TimeStamp(when, sameNameCount_) : first;
        root = rootPath_;
    }
    // Joined without adding a separator, which has to come from the folder or the root text.
    const std::string path = folder + root + name;
    // Written whole or not at all: a picture cut short by a full disk leaves no file and ends the
    // request as a file that does not open does.
    const std::size_t size = picture == nullptr || length <= 0 ? 0 : static_cast<std::size_t>(length);
    if (!files_ || !WriteBytesWholeThroughHost(*files_, path, picture, size)) {
        // Both kinds of waiter are told: the post wakes SnapFromDevice, whose count falls short,
        // and the task fails a queued request.
        snapDone_.Post();
        PostFinishSnap(requestSerial_.load(), false);
        return -1;
    }
    // fetch_add returns the value before the addition, so this is the picture's own number. Even
    // if deliveries overlap, just one of them sees the wanted count and completes the request.
    const int saved = savedCount_.fetch_add(1) + 1;
    SendCatchPicture(path);
    if (openViewer_.load()) {
        // The picture viewer gets the path as one argument.
        platform::Shell::execute("open", path);
    }
    // Comes after the page event, so the last picture is announced before its request is ended.
    if (saved == wantedCount_.load()) {
        snapDone_.Post();
        // Not from inside the device client's callback: the component thread undoes the
        // subscription, unless a later request has taken it over meanwhile.
        const uint64_t request = requestSerial_.load();
        PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, request] {
            if (requestSerial_.load() == request) {
                ReleaseSubscription();
            }
        });
        // For a queued request FinishSnap releases once more, which is harmless with nothing held.
        // For a page or blocking request no waiting entry has this number, and the task does
        // nothing.
        PostFinishSnap(request, true);
    }
    return 0;
}

void CGrabFromDevCtrl::SendCatchPicture(const std::string& path) {
    Json::Value params;
    params["name"] = path;
    // Called from the delivery, so the event goes out with the flag that the destructor lowers.
    FirePageEventWhileAlive(context_, alive_, "CatchPicture", params);
}

}  // namespace Avcore
