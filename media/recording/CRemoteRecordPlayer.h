#pragma once
// The playback player of one display window: a file-mode stream port of the play library fed with
// a device recording's playback stream. Pause, resume, speed and single frames go through its five
// playback states; the player manager reaches them through the delegates the player lends it.
#include <json/json.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "media/core/PendingStart.h"
#include "media/players/CPlayer.h"
#include "media/players/SessionTask.h"
#include "media/recording/CPlaybackStatus.h"
#include "media/recording/PositionRing.h"

namespace Avcore {

class CRemoteRecordPlayer : public CPlayer {
  public:
    enum PlayState : int { Closed = 0, Waiting = 1, Flowing = 2 };
    static constexpr const char* kKind = "netPlayback";

    CRemoteRecordPlayer(const ComponentContext* context, const Partsdeck::IRemoteFileStreamMgrSet& streams,
                        int playerId, int windowId, HWND window, HWND overlay);
    ~CRemoteRecordPlayer();

    bool Open(unsigned int deviceId, const Json::Value& record, const char* locateTime);
    // Open with the device stream started on the device's worker: opened(the same answer) once the
    // start is known; false also when the player closes (a close, a logout, a drop) while it waits.
    using Opened = std::function<void(bool)>;
    void OpenLater(unsigned int deviceId, const Json::Value& record, const char* locateTime, Opened opened);
    bool Close();
    bool IsOpened() const { return opened_.load(); }
    // The device whose stream start the player waits for, 0 when none.
    unsigned int StartingDeviceId() const { return starting_ ? startingDevice_ : 0; }
    unsigned int GetDeviceId() const { return deviceId_; }
    // True once the device reported the end of the record and the library's buffers ran empty.
    bool HasEnded();

    // Control operations: false while closed, else the current state's answer.
    bool Pause();
    bool Resume();
    bool Faster();
    bool Slower();
    bool StepForward();
    int GetStatusID() { return current_->GetStatusID(); }
    int GetSpeedLevel() { return current_->GetSpeedLevel(); }
    bool GetDisplayFlag() const { return displayFlag_ != 0; }
    bool SetDisplayFlag(bool flag);
    int GetDeviceSpeedStep() const { return deviceSpeedStep_; }
    // A new decode type reopens the port of an open player under the same device stream.
    bool ChangeDecodeType(int type);

    // The device's playback stream (device library threads).
    bool OnData(int dataType, int reserved, unsigned char* buffer, int length);
    void OnPosition(int total, int position, int reserved);

  private:
    bool OpenPort();
    void ClosePort();
    bool StartDeviceStream(unsigned int deviceId, const Json::Value& record, const char* locateTime);
    void FinishOpen(unsigned int deviceId, const Json::Value& record);
    void OnDeviceStreamStarted(int handle, unsigned int deviceId, const Json::Value& record,
                               const Opened& opened);
    void ResetAfterClose();
    void OnFirstData(uint64_t session);
    bool NoticeSpeed(int step);
    CPlaybackStatus* SwitchState(int id);
    int GetDeviceIdValue() { return static_cast<int>(deviceId_); }
    int GetChannel() { return channel_; }
    uint8_t GetPlayDirection();
    float GetGroupSpeed();
    bool Control(bool (CPlaybackStatus::*operation)());
    void ReportStatus(int status, int subState);
    static void OnEncodeChange(int port, void* user, int width, int height);

    int channel_ = 0;
    unsigned int deviceId_ = 0;
    Json::Value record_;
    Partsdeck::IRemoteFileStreamMgrSet streams_{};
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Partsdeck::IRemoteFileStreamMgrSet::DataHandler dataHandler_;
    Partsdeck::IRemoteFileStreamMgrSet::PositionHandler positionHandler_;
    PositionRing positions_;
    uint8_t displayFlag_ = 0;
    int endStage_ = 0;
    std::array<std::unique_ptr<CPlaybackStatus>, CPlaybackStatus::kStatusCount> states_;
    CPlaybackStatus* current_ = nullptr;
    int deviceSpeedStep_ = 1;
    // Each open is a session; the first-data report handed to the component thread for an older
    // session, or for a player that went, does nothing.
    SessionCounter session_ = MakeSessionCounter();
    unsigned int startingDevice_ = 0;
    std::unique_ptr<PendingStart> starting_;  // a device stream start on its way
};

}  // namespace Avcore
