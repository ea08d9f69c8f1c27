#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/Raster.h"
#include "platform/ScreenInput.h"

namespace platform {

// One composed picture of the screen; `number` grows with each new composition.
struct ScreenPicture {
    std::shared_ptr<const Raster> raster;
    std::uint64_t number = 0;
};

// The simulated screen: nothing on this machine shows windows, so the platform paints them. Every
// visible top-level window and its visible children, in Z order, make one raster of the screen's
// size; a child shows only inside its parent. Windows of other programs have no pixels of ours and
// show as plain surfaces. Any thread may call these.
class Screen {
  public:
    static constexpr ColorRef kDesktopColour = rgb(58, 110, 165);
    static constexpr ColorRef kForeignFrameColour = rgb(128, 134, 145);
    static constexpr ColorRef kForeignSurfaceColour = rgb(200, 214, 232);

    // Composes the screen now.
    static Raster compose();

    // The newest picture. A new one is composed only when the screen changed since the last one
    // and that one is at least 1/picturesPerSecond old; otherwise the last one is answered again,
    // so nothing is composed while nothing changes or nobody asks.
    static ScreenPicture newest(int picturesPerSecond,
                                std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    // Hands the input to the window that takes it, as the system delivers mouse and keys: a mouse
    // message to the capture window or else the topmost visible window at the point (in its client
    // coordinates), a key to the focus window or else the window at the point. False when no
    // window of ours took it (or the input is malformed: see ScreenInput).
    static bool deliver(const ScreenInput& input);
};

}  // namespace platform
