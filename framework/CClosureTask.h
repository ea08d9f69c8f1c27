#pragma once
// A task that runs one callable once; made with new, released (deleted) by its runner. For work
// handed from a library thread to the component thread with copies of what it needs.
#include <utility>

#include "framework/CHeapTask.h"

namespace Foundation {

template <class F>
class CClosureTask final : public CHeapTask {
  public:
    explicit CClosureTask(F function) : function_(std::move(function)) {}
    bool Run() override {
        function_();
        return true;
    }

  private:
    F function_;
};

template <class F>
ITask* MakeClosureTask(F function) {
    return new CClosureTask<F>(std::move(function));
}

}  // namespace Foundation
