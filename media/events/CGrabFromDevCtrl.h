#pragma once
// Snapshots taken by the camera itself: asks the device for a number of snapshots of a channel,
// writes each one the device sends back into the live-snapshot folder, tells the page its path and
// can show it in the picture viewer. Takes over the media component's snapshot operation when the
// page chooses the device as snapshot source ("SetSnapSource" "DevSanp").
//
// A snapshot asked for later (SnapFromDeviceLater) does not wait for the pictures: it answers once the
// wanted count is saved, a picture failed, the wait ran out (a timer), or the login it goes through
// ends (false); one asked while another waits is queued behind it, since the requests share the folder
// and the count.
//
// Threads: page methods, signals and SnapFromDevice on the component thread; OnDevSnapshot on the
// device client's thread. The folder and the file-name prefix are fixed per request under a lock;
// "CatchPicture" reaches the page on the component thread.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ISerialCrabPicSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/types/FileNameTime.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CSemaphore.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CGrabFromDevCtrl {
  public:
    // The longest SnapFromDevice waits for the device's pictures.
    static constexpr unsigned kSnapWaitMs = 15000;

    explicit CGrabFromDevCtrl(const ComponentContext* context);
    CGrabFromDevCtrl(const CGrabFromDevCtrl&) = delete;
    CGrabFromDevCtrl& operator=(const CGrabFromDevCtrl&) = delete;
    ~CGrabFromDevCtrl();

    // Page method "CatchPictureFromDev".
    bool CatchPictureFromDev(int num, int nChannel, bool bOpen);
    // The device snapshot in the form of ISerialCrabPicSet::crabPicture.
    bool SnapFromDevice(int playerId, int count, int format, const char* keyOrPath, bool open);
    // The same in the form of ISerialCrabPicSet::crabPictureLater.
    bool SnapFromDeviceLater(int playerId, int count, int format, const char* keyOrPath, bool open,
                             const Partsdeck::LaterAnswer* answer);
    // The kind-517 callback (device client's thread).
    int OnDevSnapshot(void* source, int type, void* time, unsigned char* picture, int length, int, int);
    // "<address>-channel<n>-YYYYMMDD-HHMMSS.jpg" of the selected view's device and channel
    // ("channel<n>-..." when the view has no address). A saved picture whose name would repeat the one
    // before gets "-2", "-3", ... after the time.
    std::string MakeDevSnapshotName(const FileNameTime& time);

    void SetSnapWaitMs(unsigned waitMs) { snapWaitMs_ = waitMs; }

  private:
    void OnImplComLoaded();
    void OnSetSnapSource(const char* name);
    bool BeginRequest(const std::string& folder, int count, bool open);
    // Begins a request and asks the device for its pictures; false (its subscription let go) when it
    // could not; login: the login it goes through.
    bool StartSnap(int playerId, int count, const char* keyOrPath, int& login);
    // Starts the queued later requests until one waits.
    void StartNextSnap();
    // The waiting later request of that serial answers ok and the next one starts.
    void FinishSnap(uint64_t request, bool ok);
    void PostFinishSnap(uint64_t request, bool ok);
    int OnSnapTimeout(uint64_t timerID);
    void OnLoginEnds(unsigned int deviceID);
    std::string SelectedViewPrefix();
    int LastLogin();
    void SendCatchPicture(const std::string& path);
    // The one device subscription of the requests: made only when none is held (another device's
    // or channel's goes first); false when the device refused it.
    bool HoldSubscription(int login, int channel);
    void ReleaseSubscription();

    struct HeldSubscription {
        int login;
        int channel;
    };
    struct LaterSnap {
        int playerId = 0;
        int count = 0;
        std::string keyOrPath;
        Partsdeck::LaterAnswer answer;
    };
    // The later request whose pictures are awaited; component thread only.
    struct WaitingSnap {
        uint64_t request = 0;
        int login = 0;
        uint64_t timer = 0;
        Partsdeck::LaterAnswer answer;
    };

    ComponentContext context_{};
    HostBindings bindings_{context_};
    LivenessFlag alive_ = MakeLivenessFlag();
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapManager_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ISerialCrabPicSet> snapshots_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Partsdeck::ITimerSet::Handler timeoutHandler_;
    std::deque<LaterSnap> queuedSnaps_;       // component thread only
    std::optional<WaitingSnap> waitingSnap_;  // component thread only

    std::atomic<int> wantedCount_{1};
    std::atomic<bool> openViewer_{true};
    std::atomic<int> savedCount_{0};
    std::mutex requestMutex_;
    std::string snapFolder_;
    std::string namePrefix_;
    std::string rootPath_;
    // The name the last saved picture would have had without a sequence, and how many in a row had it.
    std::string lastFirstName_;
    int sameNameCount_ = 0;
    Foundation::CSemaphore snapDone_;
    std::optional<HeldSubscription> held_;  // component thread only
    // Raised by every request: a release handed over for a finished request leaves a later one's.
    std::atomic<uint64_t> requestSerial_{0};
    unsigned snapWaitMs_ = kSnapWaitMs;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CGrabFromDevCtrl);
