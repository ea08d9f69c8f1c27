/*
 * Binds an object and one of its member functions into a delegate that can be called, compared and
 * cloned.
 */
#pragma once

#include <new>

#include "interfaces/Ruledraw/CDelegate.h"

// Calls a member function on an object.
template <typename T, typename P1, typename P2>
class CMemberMethodDelegate : public CDelegate<P1, P2> {
  public:
    using Method = void (T::*)(P1, P2);

    CMemberMethodDelegate(T* object, Method method) : object_(object), method_(method) {}

    int GetType() const override { return 1; }
    void Invoke(P1 first, P2 second) override { (object_->*method_)(first, second); }
    bool Equals(const CDelegate<P1, P2>& other) const override {
        if (other.GetType() != 1) {
            return false;
        }
        // Type 1 covers every T, so the cast also checks that the class matches before the fields
        // are compared.
        const auto* same = dynamic_cast<const CMemberMethodDelegate*>(&other);
        return same != nullptr && same->object_ == object_ && same->method_ == method_;
    }
    CDelegate<P1, P2>* Clone() const override {
        return new (std::nothrow) CMemberMethodDelegate(object_, method_);
    }

  private:
    // Not owned: the object must outlive this delegate and its clones.
    T* object_;
    Method method_;
};
