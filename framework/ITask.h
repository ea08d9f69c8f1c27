#pragma once
// Foundation::ITask: work handed to the component thread. Whoever runs a task releases it.

namespace Foundation {

class ITask {
public:
    virtual ~ITask() = default;
    virtual bool Run() = 0;
    virtual bool Release() = 0;  // the task must not be touched afterwards
};

}  // namespace Foundation
