#pragma once
// Holds one reference on an object and releases it when done.
#include <utility>

namespace platform::com {

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* object) {
        ComPtr holder;
        holder.object_ = object;
        return holder;
    }
    // Takes a reference of its own.
    static ComPtr Share(T* object) {
        if (object != nullptr) {
            object->AddRef();
        }
        return Adopt(object);
    }
    ComPtr(const ComPtr& other) : object_(other.object_) {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset() {
        T* object = std::exchange(object_, nullptr);
        if (object != nullptr) {
            object->Release();
        }
    }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // For out-parameters: releases what is held and gives the slot to fill.
    void** Out() {
        Reset();
        return reinterpret_cast<void**>(&object_);
    }

  private:
    T* object_ = nullptr;
};

}  // namespace platform::com
