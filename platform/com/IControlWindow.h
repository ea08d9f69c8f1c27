#pragma once
// In-place activation of a control, reduced to what a container does with the control's window:
// it has the control make its window inside the container's window and later take it down.
#include "platform/Types.h"
#include "platform/WindowTypes.h"
#include "platform/com/IUnknown.h"

namespace platform::com {

inline constexpr Guid IID_IControlWindow{
    0x29EEF49E, 0x2EC9, 0x4AC4, {0xB2, 0x20, 0x72, 0x04, 0x0D, 0xC7, 0x02, 0xD4}};

class IControlWindow : public IUnknown {
  public:
    // Makes the control's child window of `parent` at `rect` (parent's client coordinates), on the
    // calling thread; E_UNEXPECTED when the control has a window already.
    virtual HRESULT CreateControlWindow(HWND parent, const Rect& rect, HWND* window) = 0;
    // Destroys the control's window; S_FALSE when it has none.
    virtual HRESULT DestroyControlWindow() = 0;

  protected:
    ~IControlWindow() = default;
};

}  // namespace platform::com
