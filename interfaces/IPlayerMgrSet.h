#pragma once
// Players of the display windows: ids, active players, their operations and notifications.
// Registered empty under the object name "".

#include <cstdint>

#include "framework/FastDelegate.h"
#include "framework/ISignal.h"
#include "framework/TypeName.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"

namespace Avcore {
struct PlayerInfoDelegates;
struct PlayerControlDelegates;
}  // namespace Avcore

namespace Partsdeck {

struct IPlayerMgrSet {
    // Status values a player reports: 1 opened, 2 playing, 4 closed.
    enum PlayerStatus : int32_t { PlayerOpened = 1, PlayerPlaying = 2, PlayerClosed = 4 };
    // Playing sub-state of a remote-record player (0 none).
    enum PlayingSubState : int32_t { SubStateNone = 0 };

    using CloseHandler = fastdelegate::FastDelegate0<bool>;
    // (window id, player id, status, sub-state)
    using StatusHandler = fastdelegate::FastDelegate4<int, int, PlayerStatus, PlayingSubState, bool>;
    // (player id, window id, width, height)
    using ResolutionHandler = fastdelegate::FastDelegate4<int, int, int, int, bool>;
    // (window id, play port, device context)
    using DrawHandler = fastdelegate::FastDelegate3<int, long, HDC, bool>;
    // (player id, data, length)
    using FrameDataHandler = fastdelegate::FastDelegate3<int, unsigned char*, int, bool>;
    // (player id, buffer, three values of the play library, user)
    using DecodedFrameHandler = fastdelegate::FastDelegate6<int, char*, long, long, long, void*, bool>;
    // (player id, play port, decode information, reserved)
    using StreamDataHandler = fastdelegate::FastDelegate4<int, long, void*, long, bool>;
    using Destructor = Foundation::ISignal::IDestructor;

    // 0: (window id, kind)
    fastdelegate::FastDelegate2<int, const char*, int> AllocatePlayerID;
    // 1: 0 when none
    fastdelegate::FastDelegate2<int, const char*, int> GetPlayerID;
    // 2: (window id, player id)
    fastdelegate::FastDelegate2<int, int, bool> SetActivePlayer;
    // 3: (window id)
    fastdelegate::FastDelegate1<int, bool> RemoveActivePlayer;
    // 4: (window id) -> 0 when none
    fastdelegate::FastDelegate1<int, int> GetActivePlayer;
    // 5: (player id) -> window id, -1 when none
    fastdelegate::FastDelegate1<int, int> GetNodeOfPlayer;
    // 6
    fastdelegate::FastDelegate2<int, const CloseHandler*, bool> SetPlayerCloseHandler;
    // 7
    fastdelegate::FastDelegate1<int, bool> ClosePlayer;
    // 8
    fastdelegate::FastDelegate2<int, const Avcore::PlayerInfoDelegates*, bool> RegisterPlayerQueries;
    // 9
    fastdelegate::FastDelegate1<int, int> GetPlayDeviceID;
    // 10: -1 for an unknown player
    fastdelegate::FastDelegate1<int, int> GetPlayPort;
    // 11
    fastdelegate::FastDelegate1<int, int> GetPlayChannel;
    // 12: (player id, width, height)
    fastdelegate::FastDelegate3<int, int*, int*, int> GetPictureSize;
    // 13: (player id, six ints: date and time of the picture)
    fastdelegate::FastDelegate2<int, int32_t*, int> QueryPlayInfo;
    // 14
    fastdelegate::FastDelegate1<int, int> GetPlayState;
    // 15
    fastdelegate::FastDelegate1<int, HWND> GetPlayWindow;
    // 16
    fastdelegate::FastDelegate2<int, const Avcore::PlayerControlDelegates*, bool> RegisterPlayerControls;
    // 17: (player id, enable)
    fastdelegate::FastDelegate2<int, bool, bool> ControlPlayerAudio;
    // 18: (channel, enable) on the selected window
    fastdelegate::FastDelegate2<int, bool, bool> ControlAudioChannel;
    // 19: (player id, out)
    fastdelegate::FastDelegate2<int, StatusHandler*, bool> GetPlayerStatusPublisher;
    // 20
    fastdelegate::FastDelegate2<int, StatusHandler, bool> ConnectPlayerStatus;
    // 21
    fastdelegate::FastDelegate2<int, StatusHandler, bool> DisconnectPlayerStatus;
    // 22
    fastdelegate::FastDelegate1<StatusHandler, bool> ConnectAllPlayerStatus;
    // 23
    fastdelegate::FastDelegate2<int, ResolutionHandler, bool> ConnectResolutionChange;
    // 24
    fastdelegate::FastDelegate2<int, ResolutionHandler, bool> DisconnectResolutionChange;
    // 25
    fastdelegate::FastDelegate1<ResolutionHandler, bool> ConnectAllResolutionChange;
    // 26
    fastdelegate::FastDelegate1<ResolutionHandler, bool> DisconnectAllResolutionChange;
    // 27
    fastdelegate::FastDelegate2<int, ResolutionHandler*, bool> GetResolutionChangePublisher;
    // 28
    fastdelegate::FastDelegate2<int, DrawHandler*, bool> GetDrawPublisher;
    // 29: (player id, handler, owner or null)
    fastdelegate::FastDelegate3<int, DrawHandler, Destructor*, bool> ConnectDraw;
    // 30
    fastdelegate::FastDelegate2<int, DrawHandler, bool> DisconnectDraw;
    // 31
    fastdelegate::FastDelegate2<int, FrameDataHandler*, bool> GetFrameDataPublisher;
    // 32
    fastdelegate::FastDelegate3<int, FrameDataHandler, Destructor*, bool> ConnectFrameData;
    // 33
    fastdelegate::FastDelegate2<int, FrameDataHandler, bool> DisconnectFrameData;
    // 34
    fastdelegate::FastDelegate0<int> GetDecodeType;
    // 35
    fastdelegate::FastDelegate0<int> GetRenderType;
    // 36
    fastdelegate::FastDelegate2<int, DecodedFrameHandler*, bool> GetDecodedFramePublisher;
    // 37: (player id, handler)
    fastdelegate::FastDelegate2<int, DecodedFrameHandler, bool> ConnectDecodedFrame;
    // 38
    fastdelegate::FastDelegate2<int, DecodedFrameHandler, bool> DisconnectDecodedFrame;
    // 39
    fastdelegate::FastDelegate2<int, StreamDataHandler*, bool> GetStreamDataPublisher;
    // 40: (player id, handler)
    fastdelegate::FastDelegate2<int, StreamDataHandler, bool> ConnectStreamData;
    // 41
    fastdelegate::FastDelegate2<int, StreamDataHandler, bool> DisconnectStreamData;
    // 42
    fastdelegate::FastDelegate2<int, DrawHandler*, bool> GetOverlayDrawPublisher;
    // 43: (player id, handler)
    fastdelegate::FastDelegate2<int, DrawHandler, bool> ConnectOverlayDraw;
    // 44
    fastdelegate::FastDelegate2<int, DrawHandler, bool> DisconnectOverlayDraw;
    // 45: left empty
    fastdelegate::FastDelegate0<> Slot45;
    // 46: left empty
    fastdelegate::FastDelegate0<> Slot46;
    // 47: left empty
    fastdelegate::FastDelegate0<> Slot47;
    // 48: (channel, enable, player id)
    fastdelegate::FastDelegate3<int, bool, int, bool> ControlPlayerAudioChannel;
    // 49: (window id) -> enlarged region, or the whole grid
    fastdelegate::FastDelegate1<int, wpRect> GetLocalEnlargeRegion;
    // 50: (group handle, 0 = none)
    fastdelegate::FastDelegate1<int> SetPlayGroup;
    // 51
    fastdelegate::FastDelegate1<int> SetPlayGroupBasePlayer;
    // 52: (decode, render)
    fastdelegate::FastDelegate2<int, int, bool> SetDecodeRenderType;
    // 53
    fastdelegate::FastDelegate1<int, int> GetPlayStreamType;
};
static_assert(sizeof(IPlayerMgrSet) == 54 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IPlayerMgrSet);
