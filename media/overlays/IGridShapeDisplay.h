#pragma once
// The aiming grid's own interface: the show mode of the selected window.
namespace Avcore {

class IGridShapeDisplay {
  public:
    virtual ~IGridShapeDisplay() = default;
    // Reserved; answers true.
    virtual bool Reserved(int value) = 0;
    // 1 centre marker, 2 grid, 3 both: shown on the selected window; any other value hides it there.
    virtual bool SetShowMode(int mode) = 0;
};

}  // namespace Avcore
