#pragma once
// The live player of one video window: a real-time stream port of the play library playing into the
// window, fed with every block of the device's live stream. It notices the first picture, reports
// its state to the page, and measures the stream's bit rate and silence for its manager.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "interfaces/IPromptDisplaySet.h"
#include "interfaces/IRealtimeStreamMgrSet.h"
#include "media/core/PendingStart.h"
#include "media/players/BitRateMeter.h"
#include "media/players/CPlayer.h"
#include "media/players/SessionTask.h"

namespace Avcore {

class CRealtimeStreamPlayer : public CPlayer {
  public:
    // (window id, device id, channel, stream, protocol), called when an open player closes.
    using CloseNotification = fastdelegate::FastDelegate5<int, int, int, int, int>;
    enum PlayState : int { Closed = 0, Connecting = 1, Playing = 2 };

    CRealtimeStreamPlayer(const ComponentContext* context, const Partsdeck::IRealtimeStreamMgrSet* streams,
                          int playerId, int windowId, HWND window, HWND overlay);
    ~CRealtimeStreamPlayer();

    // 0 opened; -3 no play port; -4 the device stream did not start.
    int Open(int deviceId, int channel, int stream, int protocol);
    // Open with the device stream started on the device's worker: opened(the same codes) once the
    // start is known; -4 also when the player closes (a close, a logout, a drop) while it waits.
    using Opened = std::function<void(int)>;
    void OpenLater(int deviceId, int channel, int stream, int protocol, Opened opened);
    // The device whose stream start the player waits for, 0 when none.
    int StartingDeviceId() const { return starting_ ? startingDevice_ : 0; }
    bool Close();
    bool Pause();
    bool Resume();
    bool SetCacheLevel(int* level);
    bool SetColor(int* values);
    bool ResetDecodeType(int type);
    int GetDeviceId() { return deviceId_; }
    int GetStreamType() { return stream_; }
    int GetChannel() { return channel_; }
    int GetProtocol() const { return protocol_; }
    bool IsOpened() const { return opened_.load(); }
    // Once a second, by the manager: false while closed.
    bool GetFluencyState(int* noData, int* sinceStall, int* kbps);

    void SetCloseNotification(const CloseNotification& notification) { closeNotification_ = notification; }
    void SetNoWindow(bool noWindow) { noWindow_ = noWindow; }

    // The device stream's data delegate; runs on the device library's thread.
    void OnStreamData(int kind, int dataType, unsigned char* buffer, int length);

  private:
    bool OpenPort();
    void ClosePort();
    void ReleasePort(int port);
    bool StartDeviceStream(int deviceId, int channel, int stream, int protocol);
    // The device stream is known; the rest of an open, or its failure.
    int FinishOpen(int handle);
    void OnDeviceStreamStarted(int handle, int deviceId, int channel, int stream, int protocol,
                               const Opened& opened);
    bool StopDeviceStream();
    bool Reset();
    void NotifyOpenState(bool closed);
    void FireStateChanged(int state);
    void OnFirstPicture(uint64_t session);
    bool ApplyCacheMode();
    bool SetDeviceCacheLevel(int level);
    bool ApplyColor();
    // Decoded frames cost the library a picture conversion each: it is asked for them only while
    // somebody subscribes to the player's decoded frames. Component thread.
    void OnDecodedFramesWanted(bool wanted);
    void HookDecodedFrames(int port);
    uint64_t ComputeBitRate();

    int channel_ = -1;
    int stream_ = -1;
    int protocol_ = 0;
    Partsdeck::IRealtimeStreamMgrSet streams_{};
    int deviceId_ = 0;
    BitRateMeter bitRate_;
    int noDataTicks_ = 0;
    bool stallNoted_ = false;
    int stallStart_ = 0;
    std::atomic<bool> dataFlag_{false};
    int threshold_ = 10;
    Partsdeck::IPromptDisplaySet prompts_{};
    int cacheLevel_ = 1;
    int color_[5] = {0, 64, 64, 64, 64};
    CloseNotification closeNotification_;
    bool noWindow_ = false;
    // Each open starts a new session; work handed to the component thread for an older session (or
    // for a player that went) finds another number and does nothing.
    SessionCounter session_ = MakeSessionCounter();
    // Held while the device thread feeds the port and while the port is swapped under a running stream.
    std::mutex portLock_;
    bool decodedFramesWanted_ = false;  // component thread
    int startingDevice_ = 0;
    std::unique_ptr<PendingStart> starting_;  // a device stream start on its way
};

}  // namespace Avcore
