#pragma once
// Foundation::CSignal0 .. CSignal6: a signal holding connected delegates, called in the order of
// their last connection. Connection, disconnection and the list steps of an emit take the signal's
// own mutex; handlers run outside it, on the emitting thread. An emit holds every entry it will call
// (use count), so a handler may disconnect itself or others while the emit runs.
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/Any.h"
#include "framework/CBigNumber.h"
#include "framework/CSignalSlotEntry.h"
#include "framework/FastDelegate.h"
#include "framework/ISignal.h"
#include "framework/SharedPtr.h"

namespace Foundation {

namespace Detail {

template <class T>
void DeleteDestructor(T* owner) {
    delete owner;
}

// Receives each handler's result; nothing for void signals.
template <class R>
struct SignalResultSink {
    using Type = fastdelegate::FastDelegate1<R>;
};
template <>
struct SignalResultSink<void> {
    using Type = fastdelegate::FastDelegate0<>;
};

}  // namespace Detail

template <class Signature>
class CSignal;

template <class R, class... A>
class CSignal<R(A...)> : public ISignal {
  public:
    using Delegate = fastdelegate::FastDelegate<R(A...)>;
    using Entry = CSignalSlotEntry<Delegate>;
    using ResultDelegate = typename Detail::SignalResultSink<R>::Type;

    CSignal() = default;
    CSignal(const CSignal&) = delete;
    CSignal& operator=(const CSignal&) = delete;
    // Owners still held are released without being told.
    ~CSignal() override {
        std::vector<Entry> slots;
        std::map<Delegate, CSharedPtr<IDestructor>> owners;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            slots.swap(slots_);
            owners.swap(owners_);
        }
    }

    // The handler Any must hold a Delegate of this signal's signature; an empty one or a delegate of
    // another signature raises std::bad_cast. The signal takes the
    // owner (deleted through its virtual destructor when no longer held).
    bool Connect(Any* handler, IDestructor* owner) override {
        Delegate delegate;
        try {
            delegate = TakeDelegate(handler);
        } catch (...) {
            delete owner;  // taken by the signal in every case
            throw;
        }
        return ConnectDelegate(delegate, owner);
    }
    bool Disconnect(Any* handler) override { return DisconnectDelegate(TakeDelegate(handler)); }

    bool ConnectDelegate(const Delegate& delegate, IDestructor* owner = nullptr) {
        IDestructor* unused = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            sequence_.Increment();
            Entry* existing = Find(delegate);
            if (existing != nullptr) {
                existing->sequence = sequence_;
                if (!existing->active) {
                    // A new connection of an entry that a running emit still holds.
                    ++existing->useCount;
                    existing->active = true;
                }
                unused = IsKeptOwner(delegate, owner) ? nullptr : owner;
            } else {
                Entry entry;
                entry.sequence = sequence_;
                entry.delegate = delegate;
                entry.identity = ++lastIdentity_;
                slots_.push_back(entry);
                if (owner != nullptr) {
                    owners_[delegate] =
                        CSharedPtr<IDestructor>(owner, &Detail::DeleteDestructor<IDestructor>);
                }
            }
            std::stable_sort(slots_.begin(), slots_.end(),
                             [](const Entry& a, const Entry& b) { return a.sequence.Less(b.sequence); });
        }
        // The signal took the owner; one given for a delegate already connected is not kept.
        delete unused;
        return true;
    }

    bool DisconnectDelegate(const Delegate& delegate) {
        CSharedPtr<IDestructor> released;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            auto it = FindIterator(delegate);
            // An entry already disconnected holds no connection share any more.
            if (it == slots_.end() || !it->active) {
                return true;
            }
            it->active = false;
            if (--it->useCount == 0) {
                released = EraseEntry(it);
            }
        }
        NotifyOwner(released);
        return true;
    }

    // Calls every delegate connected when the emit began, with the arguments.
    void Emit(A... args) {
        std::vector<std::pair<Delegate, uint64_t>> snapshot;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            snapshot.reserve(slots_.size());
            for (Entry& entry : slots_) {
                ++entry.useCount;
                snapshot.emplace_back(entry.delegate, entry.identity);
            }
        }
        for (const auto& [delegate, identity] : snapshot) {
            if (!delegate.empty()) {
                Call(delegate, args...);
            }
        }
        Release(snapshot);
    }
    void operator()(A... args) { Emit(args...); }

    void SetResultDelegate(const ResultDelegate& sink) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        resultDelegate_ = sink;
    }

    // Number of entries in the list (connected or held by an emit).
    size_t SlotCount() const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return slots_.size();
    }
    int32_t UseCountOf(const Delegate& delegate) const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (const Entry& entry : slots_) {
            if (entry.delegate == delegate) {
                return entry.useCount;
            }
        }
        return 0;
    }

  private:
    static Delegate TakeDelegate(Any* handler) {
        if (handler == nullptr) {
            throw bad_any_cast();
        }
        return any_cast<Delegate>(*handler);
    }

    void Call(const Delegate& delegate, A&... args) {
        if constexpr (std::is_void_v<R>) {
            delegate(args...);
        } else {
            R result = delegate(args...);
            ResultDelegate sink;
            {
                std::lock_guard<std::recursive_mutex> lock(mutex_);
                sink = resultDelegate_;
            }
            if (!sink.empty()) {
                sink(result);
            }
        }
    }

    // Lowers the entries that the snapshot raised, found by identity wherever they moved.
    void Release(const std::vector<std::pair<Delegate, uint64_t>>& snapshot) {
        std::vector<CSharedPtr<IDestructor>> released;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            size_t hint = 0;
            for (const auto& held : snapshot) {
                auto it = FindByIdentity(held.second, hint);
                if (it == slots_.end()) {
                    continue;
                }
                hint = static_cast<size_t>(it - slots_.begin());
                if (--it->useCount == 0) {
                    released.push_back(EraseEntry(it));
                }
            }
        }
        for (CSharedPtr<IDestructor>& owner : released) {
            NotifyOwner(owner);
        }
    }

    typename std::vector<Entry>::iterator FindByIdentity(uint64_t identity, size_t hint) {
        for (size_t i = hint; i < slots_.size(); ++i) {
            if (slots_[i].identity == identity) {
                return slots_.begin() + static_cast<std::ptrdiff_t>(i);
            }
        }
        for (size_t i = 0; i < hint && i < slots_.size(); ++i) {
            if (slots_[i].identity == identity) {
                return slots_.begin() + static_cast<std::ptrdiff_t>(i);
            }
        }
        return slots_.end();
    }

    typename std::vector<Entry>::iterator FindIterator(const Delegate& delegate) {
        return std::find_if(slots_.begin(), slots_.end(),
                            [&delegate](const Entry& entry) { return entry.delegate == delegate; });
    }
    Entry* Find(const Delegate& delegate) {
        auto it = FindIterator(delegate);
        return it == slots_.end() ? nullptr : &*it;
    }

    bool IsKeptOwner(const Delegate& delegate, IDestructor* owner) const {
        auto it = owners_.find(delegate);
        return it != owners_.end() && it->second.get() == owner;
    }

    // Erases the entry and hands back its owner, to be told outside the mutex.
    CSharedPtr<IDestructor> EraseEntry(typename std::vector<Entry>::iterator it) {
        CSharedPtr<IDestructor> owner;
        auto found = owners_.find(it->delegate);
        if (found != owners_.end()) {
            owner = found->second;
            owners_.erase(found);
        }
        slots_.erase(it);
        return owner;
    }

    static void NotifyOwner(CSharedPtr<IDestructor>& owner) {
        if (owner) {
            owner->Notify();
        }
        owner.reset();
    }

    std::map<Delegate, CSharedPtr<IDestructor>> owners_;
    std::vector<Entry> slots_;
    CBigNumber sequence_;
    ResultDelegate resultDelegate_;
    mutable std::recursive_mutex mutex_;
    uint64_t lastIdentity_ = 0;
};

template <class R = void>
using CSignal0 = CSignal<R()>;
template <class A1, class R = void>
using CSignal1 = CSignal<R(A1)>;
template <class A1, class A2, class R = void>
using CSignal2 = CSignal<R(A1, A2)>;
template <class A1, class A2, class A3, class R = void>
using CSignal3 = CSignal<R(A1, A2, A3)>;
template <class A1, class A2, class A3, class A4, class R = void>
using CSignal4 = CSignal<R(A1, A2, A3, A4)>;
template <class A1, class A2, class A3, class A4, class A5, class R = void>
using CSignal5 = CSignal<R(A1, A2, A3, A4, A5)>;
template <class A1, class A2, class A3, class A4, class A5, class A6, class R = void>
using CSignal6 = CSignal<R(A1, A2, A3, A4, A5, A6)>;

}  // namespace Foundation
