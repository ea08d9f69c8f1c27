/*
 * Buffers window events in a growing ring and hands them to handlers through the host's task
 * runner. QueueWinEvent copies the event, moves the write index and posts dispatchTask_; a run of
 * that task calls DispatchOne, which takes out one record and passes it to handlers_. Other
 * components reach these methods through the interface set that OnInterfaceInstantiation fills and
 * Unbind empties.
 */
#include "media/players/CWinEventManager.h"

#include <cstring>

#include "framework/ComponentHelpers.h"

namespace Avcore {

CWinEventManager::CWinEventManager(const ComponentContext* context) : records_(kGrowthStep) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    std::memset(records_.data(), 0, records_.size() * sizeof(WinEventArgs));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CWinEventManager::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CWinEventManager::OnImplComLoaded));
}

CWinEventManager::~CWinEventManager() {
    bindings_.Release();
    Unbind();
}

void CWinEventManager::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IWinEventManagerSet>(&context_, "");
    if (!set) {
        return;
    }
    set->RegisterWinEventHandler.bind(this, &CWinEventManager::RegisterWinEventHandler);
    set->UnregisterWinEventHandler.bind(this, &CWinEventManager::UnregisterWinEventHandler);
    set->QueueWinEvent.bind(this, &CWinEventManager::QueueWinEvent);
    set_ = set;
}

void CWinEventManager::Unbind() {
    if (!set_) {
        return;
    }
    using Set = Partsdeck::IWinEventManagerSet;
    if (set_->RegisterWinEventHandler ==
        decltype(Set::RegisterWinEventHandler)(this, &CWinEventManager::RegisterWinEventHandler)) {
        set_->RegisterWinEventHandler.clear();
    }
    if (set_->UnregisterWinEventHandler ==
        decltype(Set::UnregisterWinEventHandler)(this, &CWinEventManager::UnregisterWinEventHandler)) {
        set_->UnregisterWinEventHandler.clear();
    }
    if (set_->QueueWinEvent == decltype(Set::QueueWinEvent)(this, &CWinEventManager::QueueWinEvent)) {
        set_->QueueWinEvent.clear();
    }
    set_.reset();
}

bool CWinEventManager::RegisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler) {
    return handlers_.Add(windowId, handler);
}

bool CWinEventManager::UnregisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler) {
    return handlers_.Remove(windowId, handler);
}

// Adding the capacity keeps the difference from going negative after a wrap: read 1020, write 4
// and capacity 1024 give 8.
int CWinEventManager::Pending() const {
    const int read = readIndex_.load();
    const int write = writeIndex_.load();
    return (write - read + capacity_) % capacity_;
}

// Pending is taken while capacity_ still has its old value. Records move oldest first to the start
// of the new buffer, which straightens a wrapped ring: 1023 events end up in slots 0 to 1022 of
// 2048, with read 0 and write 1023.
void CWinEventManager::Grow() {
    const int pending = Pending();
    const int read = readIndex_.load();
    std::vector<WinEventArgs> grown(static_cast<size_t>(capacity_) + kGrowthStep);
    std::memset(grown.data(), 0, grown.size() * sizeof(WinEventArgs));
    for (int i = 0; i < pending; ++i) {
        grown[static_cast<size_t>(i)] = records_[static_cast<size_t>((read + i) % capacity_)];
    }
    records_.swap(grown);
    capacity_ += kGrowthStep;
    readIndex_.store(0);
    writeIndex_.store(pending);
}

bool CWinEventManager::QueueWinEvent(WinEventArgs* event) {
    if (event == nullptr) {
        return false;
    }
    // One slot stays empty so that equal indexes mean an empty ring: 1024 slots hold 1023 events,
    // and the next one makes the ring grow.
    if (readIndex_.load() == (writeIndex_.load() + 1) % capacity_) {
        Grow();
    }
    // Loaded only now, because Grow moves the write index.
    const int write = writeIndex_.load();
    records_[static_cast<size_t>(write)] = *event;
    writeIndex_.exchange((write + 1) % capacity_);
    // The index has moved before the post, since the host may run the task at once. Without a task
    // runner the event stays queued and the answer is still true.
    if (!context_.RunAndReleaseTask.empty()) {
        context_.RunAndReleaseTask(&dispatchTask_);
    }
    return true;
}

bool CWinEventManager::DispatchOne() {
    const int read = readIndex_.load();
    if (read == writeIndex_.load()) {
        return true;
    }
    // The record is taken out before the handlers run: a handler that queues an event runs the
    // task again at once, and must find the next record, not this one.
    WinEventArgs event = records_[static_cast<size_t>(read)];
    readIndex_.exchange((read + 1) % capacity_);
    handlers_.Dispatch(event);
    return true;
}

}  // namespace Avcore
