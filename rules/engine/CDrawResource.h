#pragma once
#include <atomic>

class CDrawContext;

namespace Ruledraw {

// Something the engine draws into every frame.
class CDrawResource {
  public:
    virtual void Draw(CDrawContext* context) = 0;
    virtual ~CDrawResource() = default;

  protected:
    std::atomic<bool> drawFlag_{false};  // read by the drawing thread
};

}  // namespace Ruledraw
