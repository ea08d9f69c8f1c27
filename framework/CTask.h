#pragma once
// Foundation::CTask: a member-function call with copies of its arguments, made on one thread and run
// on another. Whoever runs it releases it; a task dropped without running is only released.
#include <tuple>
#include <utility>

#include "framework/FastDelegate.h"
#include "framework/ITask.h"
#include "framework/Tuple.h"

namespace Foundation {

namespace Detail {
inline void DeleteTask(ITask* task) {
    delete task;
}
}  // namespace Detail

template <class Class, class MemberFunction, class Args>
class CTask;

template <class Class, class MemberFunction, class... A>
class CTask<Class, MemberFunction, Tuple<A...>> final : public ITask {
  public:
    template <class... V>
    CTask(Class* object, MemberFunction function, V&&... values)
        : object_(object), function_(function), arguments_{{std::forward<V>(values)...}} {
        release_.bind(&Detail::DeleteTask);
    }

    // The member function's result is dropped.
    bool Run() override {
        RunWith(std::index_sequence_for<A...>());
        return true;
    }

    bool Release() override {
        if (!release_.empty()) {
            release_(this);  // deletes this task
        }
        return true;
    }

  private:
    template <size_t... I>
    void RunWith(std::index_sequence<I...>) {
        (object_->*function_)(Detail::PassStored<A>(std::get<I>(arguments_.values))...);
    }

    Class* object_;
    MemberFunction function_;
    Tuple<A...> arguments_;
    fastdelegate::FastDelegate1<ITask*> release_;
};

// MakeTask(this, &CPlugin::DispatchRequest, std::string(text)): a new task owning its arguments.
template <class Class, class Object, class Ret, class... A, class... V>
ITask* MakeTask(Object* object, Ret (Class::*function)(A...), V&&... values) {
    static_assert(sizeof...(A) == sizeof...(V), "one value per argument");
    using Task = CTask<Class, Ret (Class::*)(A...), Tuple<A...>>;
    return new Task(object, function, std::forward<V>(values)...);
}

}  // namespace Foundation
