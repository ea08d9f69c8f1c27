#pragma once
// A task that deletes one object on the component thread. Handed over when no loop is left to run it
// (the host releases it unrun as it shuts down), it still deletes the object, on the thread that
// releases it: an object whose deletion was handed over is never lost.
#include <memory>
#include <utility>

#include "framework/CHeapTask.h"

namespace Foundation {

template <class T>
class CDeleteTask final : public CHeapTask {
  public:
    explicit CDeleteTask(T* object) : object_(object) {}
    bool Run() override {
        object_.reset();
        return true;
    }

  private:
    std::unique_ptr<T> object_;
};

template <class T>
ITask* MakeDeleteTask(T* object) {
    return new CDeleteTask<T>(object);
}

}  // namespace Foundation
