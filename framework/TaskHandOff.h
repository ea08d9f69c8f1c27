#pragma once
// How a host takes a task from a component: on the host's own thread it runs at once and is released;
// from any other thread it is handed to `post`, which owns it from then on (and releases what it
// cannot post). False for a null task, else what `post` answers.
#include "framework/ITask.h"

namespace Foundation {

template <class Post>
bool RunOrPost(ITask* task, bool onOwnThread, Post&& post) {
    if (task == nullptr) {
        return false;
    }
    if (onOwnThread) {
        task->Run();
        task->Release();
        return true;
    }
    return post(task);
}

}  // namespace Foundation
