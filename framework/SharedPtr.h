#pragma once
// Foundation::CSharedPtr: the reference-counted pointer that holds every registered component object
// and interface set. Count blocks are released through their virtual operations, so a pointer made
// in one library can be released in another.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace Foundation {
namespace Detail {

class CSPCountedBase {
public:
    CSPCountedBase() = default;
    CSPCountedBase(const CSPCountedBase&) = delete;
    CSPCountedBase& operator=(const CSPCountedBase&) = delete;
    virtual ~CSPCountedBase() = default;
    virtual void dispose() = 0;  // destroys the pointee
    virtual void destroy() { delete this; }  // deletes the count block

    void AddRef() { useCount_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (useCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            dispose();
            destroy();
        }
    }
    int32_t UseCount() const { return useCount_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> useCount_{1};
};

// Count block with a plain deleter function taking the pointer.
template <class T, class D>
class CSPCountedImp_pd final : public CSPCountedBase {
public:
    CSPCountedImp_pd(T* pointer, D deleter) : pointer_(pointer), deleter_(deleter) {}
    void dispose() override {
        if (deleter_) {
            deleter_(pointer_);
        }
    }

private:
    T* pointer_;
    D deleter_;
};

template <class T>
void DeleteObject(T* pointer) {
    delete pointer;
}

// Interface sets are plain zero-filled blocks: freed without running any destructor.
template <class T>
void FreeBlock(T* pointer) {
    std::free(static_cast<void*>(pointer));
}

}  // namespace Detail

template <class T>
class CSharedPtr {
public:
    using Deleter = void (*)(T*);

    CSharedPtr() noexcept = default;
    explicit CSharedPtr(T* pointer, Deleter deleter = &Detail::DeleteObject<T>)
        : pointer_(pointer), count_(new Detail::CSPCountedImp_pd<T, Deleter>(pointer, deleter)) {}
    CSharedPtr(const CSharedPtr& other) noexcept : pointer_(other.pointer_), count_(other.count_) {
        if (count_) {
            count_->AddRef();
        }
    }
    CSharedPtr(CSharedPtr&& other) noexcept
        : pointer_(std::exchange(other.pointer_, nullptr)), count_(std::exchange(other.count_, nullptr)) {}
    CSharedPtr& operator=(const CSharedPtr& other) noexcept {
        CSharedPtr(other).swap(*this);
        return *this;
    }
    CSharedPtr& operator=(CSharedPtr&& other) noexcept {
        CSharedPtr(std::move(other)).swap(*this);
        return *this;
    }
    ~CSharedPtr() { reset(); }

    void reset() noexcept {
        if (count_) {
            count_->Release();
        }
        pointer_ = nullptr;
        count_ = nullptr;
    }
    void swap(CSharedPtr& other) noexcept {
        std::swap(pointer_, other.pointer_);
        std::swap(count_, other.count_);
    }

    T* get() const noexcept { return pointer_; }
    T* operator->() const noexcept { return pointer_; }
    T& operator*() const noexcept { return *pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }
    int32_t use_count() const noexcept { return count_ ? count_->UseCount() : 0; }

private:
    T* pointer_ = nullptr;
    Detail::CSPCountedBase* count_ = nullptr;
};
static_assert(sizeof(CSharedPtr<int>) == 2 * sizeof(void*));

// A zero-filled block of T with a deleter that frees it as plain memory.
template <class T>
CSharedPtr<T> MakeZeroFilledShared() {
    static_assert(std::is_trivially_copyable_v<T>, "only plain records are allocated as zeroed blocks");
    void* block = std::calloc(1, sizeof(T));
    return CSharedPtr<T>(static_cast<T*>(block), &Detail::FreeBlock<T>);
}

}  // namespace Foundation
