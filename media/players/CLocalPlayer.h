#pragma once
// A window player that plays a recording file from the local disk through a file port of the play
// library: open, pause, resume, speed steps, single frames, seeking and close. The file-end callback
// of the library tells the owner, on the component thread, that the whole file has played.
#include "framework/FastDelegate.h"
#include "media/players/CPlayer.h"
#include "media/players/SessionTask.h"
#include "platform/Mutex.h"

namespace Avcore {

class CLocalPlayer : public CPlayer {
  public:
    enum State : int { Closed = 0, Paused = 1, Playing = 2, Speeded = 3, Stepping = 4 };
    // (window id): the player closed.
    using ClosedDelegate = fastdelegate::FastDelegate1<int>;
    // (window id, play time, total time, open): the play position to report.
    using StateDelegate = fastdelegate::FastDelegate4<int, int, int, int>;

    static constexpr float kHighestSpeed = 64.0f;
    static constexpr float kLowestSpeed = 1.0f / 64.0f;

    CLocalPlayer(const ComponentContext* context, int playerId, int windowId, HWND window);
    ~CLocalPlayer();

    void SetClosedDelegate(const ClosedDelegate& closed) { closed_ = closed; }
    void SetStateDelegate(const StateDelegate& report) { stateReport_ = report; }

    bool Open(const char* path);
    // The close operation, also reached through the player manager.
    bool Close();
    bool Pause();
    bool Resume();
    bool Fast();
    bool Slow();
    bool SingleFrame();
    // Seeks to offset / total of the file; false for a total that gives no fraction.
    bool SetPlayTime(int offset, int total);

    int GetState() const { return state_; }
    float GetSpeed() const { return speed_; }
    int GetFileTime();
    int GetPlayedTime();
    // Detaches the library's callbacks and gives the port back, telling nobody.
    void ReleaseQuietly();

  private:
    bool SetSpeed(float speed);
    void FireSpeedChange();
    static void OnFileEnd(int port, void* user);

    float speed_ = 1.0f;
    int state_ = Closed;
    platform::Mutex lock_;
    ClosedDelegate closed_;
    StateDelegate stateReport_;
    // Raised at every open and release: a file end handed to the component thread for an earlier
    // file, or for a player that went, finds another number and reports nothing.
    SessionCounter session_ = MakeSessionCounter();
};

}  // namespace Avcore
