#pragma once
// Local recording of live video: the page's "OpenVideoRecording", "ControlRecordingVideo" and their
// kin, slot 3 of Partsdeck::IAVOperationSet. For each recording one transcoder made by format name
// records the play port of the window's active player; the player's frame-data signal owns it from
// the start on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/ISignal.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "media/core/LivenessFlag.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"
#include "media/players/SessionTask.h"
#include "media/recording/IRecordTranscoder.h"

namespace Avcore {

class CRecordVideoCtrl {
  public:
    // Who holds a transcoder: the control until the player's signal took it, then the signal, which
    // deletes it when the connection goes.
    enum class Holder : int { Control = 0, Signal = 1, Deleted = 2 };
    using HolderState = std::shared_ptr<std::atomic<Holder>>;

    // The owner the player's frame-data signal keeps; it deletes the transcoder when notified.
    class CDestructor final : public Foundation::ISignal::IDestructor {
      public:
        CDestructor(IRecordTranscoder* transcoder, HolderState holder);
        ~CDestructor() override;
        void Notify() override;

      private:
        IRecordTranscoder* transcoder_;
        HolderState holder_;
    };

    explicit CRecordVideoCtrl(const ComponentContext* context);
    CRecordVideoCtrl(const CRecordVideoCtrl&) = delete;
    CRecordVideoCtrl& operator=(const CRecordVideoCtrl&) = delete;
    ~CRecordVideoCtrl();

    // A recording starts only with this much free in its folder, and stops when less is left: the
    // play library writes the file itself and drops what the disk refuses.
    static constexpr uint64_t kMinFreeBytes = uint64_t{64} << 20;
    static constexpr uint64_t kDiskWatchMs = 2000;
    // The free bytes of a folder's file system; a test sets its own.
    using FreeSpaceProbe = std::function<uint64_t(const std::string&)>;
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { freeSpace_ = std::move(probe); }

    // 0 started, -1 rejected, failed or too little free space, -2 the directory could not be made.
    int StartRecording(int formatIndex, int playerId, const char* path);
    // True, also for a player that was not recording and for a recording the disk cut short (its
    // frames up to the refused one are kept, and the page hears "RecordDiskFull"); false when nothing
    // of the recording could be kept.
    bool StopRecording(int playerId);
    bool IsRecording(int playerId) const { return recordings_.count(playerId) != 0; }

    // Page methods.
    bool OpenVideoRecording(const Foundation::NamePart& format, const char* path);
    bool CloseVideoRecording();
    bool ControlRecordingVideo(int format, bool enable);
    bool ControlRecordingVideoIn(const char* path, int format, bool enable);
    bool ControlRecordingOfAllVideo(bool enable, int format, const char* path);

    // Slot 3 of IAVOperationSet.
    bool ControlLiveRecord(int nodeIndex, int viewIndex, const char* pathKey, int formatIndex, bool enable);

    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    // The "LocalRecord" tool-bar button of every window.
    void OnUserCreatingButton(int nodeIndex, int viewIndex);
    int OnButtonClick(int buttonId, int value, int state);

  private:
    // How a recording ended: its file kept whole, kept up to the frame the disk refused, or lost.
    enum class Ending { Kept, CutShort, Lost };
    struct Recording {
        IRecordTranscoder* transcoder;
        HolderState holder;
        std::string path;      // the recording's name, held in the writing registry until the stop
        std::string partPath;  // the file written until then
        std::string folder;
        uint64_t serial;  // tells this recording from a later one of the same player
    };
    struct Button {
        int nodeIndex;
        int viewIndex;
        Panekit::IButton* button;
    };

    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnLocalFuncExit();
    void RegisterMethods();
    int Start(const char* format, int playerId, const char* path);
    std::string RecordingFolder(const std::string& path);
    int ResolveDirectory(const std::string& path, std::string& directory);
    bool QueryPictureTime(int playerId, FileNameTime& time);
    void RequestKeyFrame(int playerId);
    int SelectedPlayer();
    int PlayerOf(int nodeIndex, int viewIndex);
    const char* StoragePath(const char* key);
    static void Release(const Recording& recording);
    // The recording's end without a word to the page.
    Ending EndRecording(int playerId);
    Ending KeepRecordedFile(const Recording& recording, bool whole);
    void DeleteRecordedFile(const std::string& path);
    bool HasRecordingSpace(const std::string& folder);
    // The play library refused a frame of the player's recording `serial`: it ends as a full disk
    // ends it, at once, whatever the free room says by now.
    void OnFrameRefused(int playerId, uint64_t serial);
    void StopForFullDisk(const std::vector<int>& players, const std::set<std::string>& folders);
    void WatchDiskSpace();
    int OnDiskWatch(uint64_t timerId);
    void KillDiskWatch();
    // Ends a player's recording and sets the record button of its window back; the window's node.
    int StopAndResetButton(int playerId, Ending& ending);
    // "RecordDiskFull" once for each folder.
    void TellDiskFull(const std::set<std::string>& folders);
    void FireRecordVideoEvent(int nodeIndex, int buttonStatus);
    const char* ButtonTip();
    bool IsProductField(const char* field);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> livePlayers_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Partsdeck::ITimerSet::Handler diskWatch_;
    uint64_t diskTimer_ = 0;
    FreeSpaceProbe freeSpace_;
    std::map<int, Recording> recordings_;
    std::map<int, Button> buttons_;
    std::map<int, int> windowButtons_;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    LivenessFlag deviceCallsAlive_ = MakeLivenessFlag();  // the key-frame requests' completions
    std::string lastPath_;
    uint64_t nextSerial_ = 0;
    // News of a refused frame that reaches the component thread after the control went is dropped.
    SessionCounter alive_ = MakeSessionCounter();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRecordVideoCtrl);
