#pragma once
// Pieces the component test hosts share: the texts a component sent to the page, page calls through
// the dispatcher, a component thread that is the test's own, and empty interface sets to fill.
#include <json/json.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/Any.h"
#include "framework/CHostRegistries.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "platform/DynamicLibrary.h"
#include "platform/Windows.h"

namespace HostTesting {

// A visible top-level window of `width` x `height` of a plain class registered once under
// `className`, standing in for a window the host or the page gives a component.
inline HWND CreateTestWindow(const char* className, int width, int height) {
    if (!platform::Windows::classExists(className)) {
        platform::WindowClass windowClass;
        windowClass.name = className;
        windowClass.procedure = &platform::Windows::defaultProcedure;
        platform::Windows::registerClass(windowClass);
    }
    platform::WindowSpec spec;
    spec.className = className;
    spec.style = platform::WS_POPUP | platform::WS_VISIBLE;
    spec.width = width;
    spec.height = height;
    return platform::Windows::create(spec);
}

// The install folder the build gave the test (PP_OUT_DIR), else the working folder.
inline std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return dir == nullptr ? "." : dir;
}

// A component library of the install folder loaded as a host loads it, with its module entries.
// Tests keep it for the whole run (a function-local static): the objects it made are released before
// the process ends.
struct ComponentLibrary {
    explicit ComponentLibrary(const std::string& fileName)
        : library(platform::DynamicLibrary::load(OutDir() + "/" + fileName)),
          init(library.function<InitModuleFn>("InitModule")),
          load(library.function<LoadImplObjectsFn>("LoadImplObjects")),
          clear(library.function<ClearModuleFn>("ClearModule")) {}

    // Loaded, marked as a component (`CheckModule`) and with all three entries.
    bool Complete() const {
        return library.loaded() && library.symbol("CheckModule") != nullptr && init && load && clear;
    }

    platform::DynamicLibrary library;
    InitModuleFn init;
    LoadImplObjectsFn load;
    ClearModuleFn clear;
};

// One module manager on the install folder for the whole test program, so that a library it loads
// stays loaded.
inline ModuleManager& ProgramModules() {
    static ModuleManager* modules = [] {
        auto* manager = new ModuleManager();
        manager->SetHostFolder(OutDir());
        return manager;
    }();
    return *modules;
}

// Every text sent to the page, from any thread, in order.
class PageTexts {
  public:
    void Add(const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(text == nullptr ? "" : text);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.clear();
    }
    std::vector<std::string> Strings() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    // Each text parsed (null where it is no JSON).
    std::vector<Json::Value> Parsed() const {
        std::vector<Json::Value> parsed;
        for (const std::string& text : Strings()) {
            Json::Value value;
            Foundation::ParseJson(text, value);
            parsed.push_back(value);
        }
        return parsed;
    }
    // The reply to call `id`; null when nothing answered it.
    Json::Value Reply(int id) const {
        for (const Json::Value& text : Parsed()) {
            if (text.isObject() && text["id"] == id) {
                return text;
            }
        }
        return Json::Value();
    }
    // The params of the page events named `name`, in order.
    std::vector<Json::Value> EventParams(const std::string& name) const {
        std::vector<Json::Value> found;
        for (const Json::Value& text : Parsed()) {
            if (text.isObject() && text["event"] == name) {
                found.push_back(text["params"]);
            }
        }
        return found;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// Sends one page call, as the page's connection hands it to the dispatcher.
inline void DispatchCall(Foundation::CHostRegistries& registries, int id, const std::string& method,
                         const Json::Value& params) {
    Json::Value request;
    request["method"] = method;
    request["params"] = params;
    request["id"] = id;
    registries.Dispatcher().DispatchRequest(Foundation::WriteFastJson(request));
}

// The component thread of a test: a task handed over on the thread that made the queue runs at once
// (unless every task waits), one from another thread waits until Pump runs it.
class TaskQueue {
  public:
    enum class Mode { RunOnOwnerThread, QueueAll };
    explicit TaskQueue(Mode mode = Mode::RunOnOwnerThread) : mode_(mode) {}
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    bool RunAndRelease(Foundation::ITask* task) {
        if (task == nullptr) {
            return false;
        }
        if (mode_ == Mode::RunOnOwnerThread && std::this_thread::get_id() == owner_) {
            task->Run();
            task->Release();
            return true;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(task);
        return true;
    }
    int Run(Foundation::ITask* task) { return RunAndRelease(task) ? 1 : 0; }
    // Runs what waits, oldest first, and what those tasks hand over meanwhile.
    void Pump() {
        for (;;) {
            Foundation::ITask* task = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty()) {
                    return;
                }
                task = tasks_.front();
                tasks_.pop_front();
            }
            task->Run();
            task->Release();
        }
    }
    size_t Pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tasks_.size();
    }
    // Releases what waits without running it, as a host does whose loop has ended.
    void ReleaseUnrun() {
        std::deque<Foundation::ITask*> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropped.swap(tasks_);
        }
        for (Foundation::ITask* task : dropped) {
            task->Release();
        }
    }

  private:
    const Mode mode_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::deque<Foundation::ITask*> tasks_;
};

// An interface set of zeroes registered under `objectName`, for the test to fill.
template <class Set>
Foundation::CSharedPtr<Set> RegisterEmptySet(Foundation::CHostRegistries& registries, const char* objectName = "") {
    auto set = Foundation::MakeZeroFilledShared<Set>();
    Foundation::Any holder(set);
    registries.Interfaces().RegisterInterface(objectName, Foundation::TypeNameKey<Set>(), &holder);
    return set;
}

// Registers `object` (the registry shares it from now on); answers it.
template <class T>
T* RegisterShared(Foundation::CHostRegistries& registries, T* object) {
    Foundation::CSharedPtr<T> shared(object);
    Foundation::Any holder(shared);
    registries.Interfaces().RegisterInterface("", Foundation::TypeNameKey<T>(), &holder);
    return object;
}

}  // namespace HostTesting
