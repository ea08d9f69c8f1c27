#pragma once
// CHeapTask: a task made with new and handed over; its runner's Release deletes it.
#include "framework/ITask.h"

namespace Foundation {

class CHeapTask : public ITask {
  public:
    bool Release() override {
        delete this;
        return true;
    }
};

}  // namespace Foundation
