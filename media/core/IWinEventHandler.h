#pragma once
// Everything that reacts to the mouse in a video window. Tests get (0, event, &bid, &rank) and
// answer whether the handler wants the event; actions get (event, the taker's rank). Defaults:
// tests false, actions 0, IsActive true, OnEventTaken false.
struct WinEventArgs;

namespace Foundation {

class IWinEventHandler {
  public:
    virtual ~IWinEventHandler() = default;

    virtual bool AcceptLButtonDown(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptLButtonUp(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptRButtonDown(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptRButtonUp(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptMouseWheel(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptKind11(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptMouseMove(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptLButtonDblClk(int, WinEventArgs*, int*, int*) { return false; }
    virtual bool AcceptKind14(int, WinEventArgs*, int*, int*) { return false; }

    virtual int OnLButtonDown(WinEventArgs*, int) { return 0; }
    virtual int OnLButtonUp(WinEventArgs*, int) { return 0; }
    virtual int OnRButtonDown(WinEventArgs*, int) { return 0; }
    virtual int OnRButtonUp(WinEventArgs*, int) { return 0; }
    virtual int OnMouseWheel(WinEventArgs*, int) { return 0; }
    virtual int OnKind11(WinEventArgs*, int) { return 0; }
    virtual int OnMouseMove(WinEventArgs*, int) { return 0; }
    virtual int OnLButtonDblClk(WinEventArgs*, int) { return 0; }
    virtual int OnKind14(WinEventArgs*, int) { return 0; }

    virtual void Reserved19() {}
    virtual void Reserved20() {}
    virtual bool IsActive() { return true; }
    virtual bool OnEventTaken(IWinEventHandler* /*taker*/, WinEventArgs*, int, int) { return false; }
    virtual void Reserved23() {}
};

}  // namespace Foundation
