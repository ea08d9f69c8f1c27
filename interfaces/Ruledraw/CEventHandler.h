/*
 * Wraps a polymorphic call target as a value that can be stored in containers. Calls and
 * comparisons are passed on to the delegate, and each copy holds a clone of its own.
 */
#pragma once

#include "interfaces/Ruledraw/CDelegate.h"
#include "interfaces/Ruledraw/CMemberMethodDelegate.h"

// Owns one delegate; copying a handler clones it.
template <typename P1, typename P2>
class CEventHandler {
  public:
    template <typename T>
    CEventHandler(T* object, void (T::*method)(P1, P2))
        : delegate_(new (std::nothrow) CMemberMethodDelegate<T, P1, P2>(object, method)) {}
    // Takes ownership of the delegate.
    explicit CEventHandler(CDelegate<P1, P2>* delegate) : delegate_(delegate) {}
    // Clone may answer null when memory is exhausted, so a copy can be empty although its source
    // is not.
    CEventHandler(const CEventHandler& other)
        : delegate_(other.delegate_ ? other.delegate_->Clone() : nullptr) {}
    CEventHandler& operator=(const CEventHandler& other) {
        if (this != &other) {
            // Cloned before the old delegate is deleted, in case the source depends on it.
            CDelegate<P1, P2>* copy = other.delegate_ ? other.delegate_->Clone() : nullptr;
            delete delegate_;
            delegate_ = copy;
        }
        return *this;
    }
    virtual ~CEventHandler() { delete delegate_; }

    CDelegate<P1, P2>* GetDelegate() const { return delegate_; }
    void Invoke(P1 first, P2 second) const {
        if (delegate_ != nullptr) {
            delegate_->Invoke(first, second);
        }
    }
    // Two empty handlers are not equal, so CEvent::Remove never erases an empty one.
    bool Equals(const CEventHandler& other) const {
        return delegate_ != nullptr && other.delegate_ != nullptr && delegate_->Equals(*other.delegate_);
    }

  private:
    CDelegate<P1, P2>* delegate_;
};
