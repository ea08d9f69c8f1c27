#pragma once

class CDrawContext;

namespace Ruledraw {

// Something the engine draws into every frame.
class CDrawResource {
  public:
    virtual void Draw(CDrawContext* context) = 0;
    virtual ~CDrawResource() = default;

  protected:
    bool drawFlag_ = false;
};

}  // namespace Ruledraw
