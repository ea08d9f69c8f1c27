#pragma once
// The rubber-band rectangle of one video window as its owner sees it: switch it on and off, show or
// hide the last rectangle, and which window it belongs to.
namespace Avcore {

class IRectAreaSelOP {
  public:
    virtual ~IRectAreaSelOP() = default;
    // Joins the window (true) or leaves it; always true.
    virtual bool Enable(bool enable) = 0;
    // Hands the current rectangle to the draw side, shown or hidden; true.
    virtual bool PublishRect(bool visible) = 0;
    // The window id given at construction.
    virtual int GetWindowId() = 0;
};

}  // namespace Avcore
