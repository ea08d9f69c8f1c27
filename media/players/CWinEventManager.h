#pragma once
// Mouse events of the video windows, queued in a ring and dispatched one per run of a task to the
// handlers registered for the event's window, by their priority. Provides IWinEventManagerSet.
#include <atomic>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/ITask.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IWinEventManagerSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/HostBindings.h"
#include "media/core/WinEventHandlerTable.h"

namespace Avcore {

class CWinEventManager {
  public:
    static constexpr int kGrowthStep = 1024;

    explicit CWinEventManager(const ComponentContext* context);
    CWinEventManager(const CWinEventManager&) = delete;
    CWinEventManager& operator=(const CWinEventManager&) = delete;
    ~CWinEventManager();

    bool RegisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler);
    bool UnregisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler);
    bool QueueWinEvent(WinEventArgs* event);

    // One run of the dispatch task: the oldest queued event goes to its window's handlers.
    bool DispatchOne();

    int Capacity() const { return capacity_; }
    int Pending() const;

  private:
    // The task handed to the host for every queued event; its runners never free it.
    class DispatchTask final : public Foundation::ITask {
      public:
        explicit DispatchTask(CWinEventManager& owner) : owner_(owner) {}
        bool Run() override { return owner_.DispatchOne(); }
        bool Release() override { return true; }

      private:
        CWinEventManager& owner_;
    };

    void OnInterfaceInstantiation();
    void OnImplComLoaded() {}
    // Empties the set's functions that are still this manager's own: a component released after it
    // (the registry frees the newest first) then finds none instead of a dangling one.
    void Unbind();
    void Grow();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IWinEventManagerSet> set_;
    std::atomic<int> readIndex_{0};
    std::atomic<int> writeIndex_{0};
    int capacity_ = kGrowthStep;
    std::vector<WinEventArgs> records_;
    WinEventHandlerTable handlers_;
    DispatchTask dispatchTask_{*this};
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CWinEventManager);
