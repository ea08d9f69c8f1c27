/*
 * Shares one heap object among copies of a pointer. The first TSharedPtr makes a count block,
 * copies add to its count, and the release that brings it to zero disposes of the object and then
 * of the block. A null pointer has no block. The two members are plain fields, so an instance that
 * several threads change needs the caller's lock.
 */
#pragma once
// The small reference-counted pointer of the socket registry: {object, count block}.
#include "infra/base/CAtomicCount.h"
#include "infra/base/CustomAbort.h"

namespace General {
namespace Memory {
namespace Detail {

class sp_counted_base {
  public:
    // Counts the creating TSharedPtr already, which therefore does not call addRef.
    sp_counted_base() : m_useCount(1) {}
    virtual ~sp_counted_base() = default;
    virtual void dispose() = 0;
    virtual void destroy() { delete this; }
    virtual void* get_deleter() { return nullptr; }

    void addRef() { m_useCount.increment(); }
    void release() {
        if (m_useCount.decrement() == 0) {
            // dispose comes first because destroy deletes this block; no member may be touched
            // after it.
            dispose();
            destroy();
        }
    }
    int useCount() const { return m_useCount.value(); }

  private:
    Infra::CAtomicCount m_useCount;
};

// Records that want a reset before deletion provide reset(); others are deleted as they are.
template <class T>
concept Resettable = requires(T& t) {
    t.reset();
};

template <class T>
class sp_counted_impl_p : public sp_counted_base {
  public:
    explicit sp_counted_impl_p(T* p) : m_p(p) {}
    void dispose() override {
        if constexpr (Resettable<T>) {
            if (m_p != nullptr) {
                m_p->reset();
            }
        }
        delete m_p;
        m_p = nullptr;
    }

  private:
    T* m_p;
};

}  // namespace Detail

template <class T>
class TSharedPtr {
  public:
    TSharedPtr() noexcept = default;
    // Takes ownership of p. A second TSharedPtr made from the same raw pointer would get its own
    // block and delete p again; copy the first one instead.
    explicit TSharedPtr(T* p) : m_px(p) {
        if (p == nullptr) {
            return;
        }
        try {
            m_pn = new Detail::sp_counted_impl_p<T>(p);
        } catch (...) {
            // The object is gone when the exception leaves, so the caller must not delete it too.
            delete p;
            throw;
        }
    }
    TSharedPtr(const TSharedPtr& other) noexcept : m_px(other.m_px), m_pn(other.m_pn) {
        if (m_pn != nullptr) {
            m_pn->addRef();
        }
    }
    TSharedPtr& operator=(const TSharedPtr& other) noexcept {
        // Covers self-assignment and two empty pointers, where the count is already right.
        if (m_pn == other.m_pn) {
            m_px = other.m_px;
            return *this;
        }
        // The old reference is released when copy leaves scope, after this pointer holds its new
        // value.
        TSharedPtr copy(other);
        swap(copy);
        return *this;
    }
    ~TSharedPtr() {
        if (m_pn != nullptr) {
            m_pn->release();
        }
    }

    void reset() noexcept {
        // The destructor of empty drops the old reference, by which time this pointer already
        // reads as null.
        TSharedPtr empty;
        swap(empty);
    }
    void swap(TSharedPtr& other) noexcept {
        T* px = m_px;
        m_px = other.m_px;
        other.m_px = px;
        Detail::sp_counted_base* pn = m_pn;
        m_pn = other.m_pn;
        other.m_pn = pn;
    }

    T* get() const noexcept { return m_px; }
    T& operator*() const {
        INFRA_ASSERT(m_px != 0);
        return *m_px;
    }
    T* operator->() const {
        INFRA_ASSERT(m_px != 0);
        return m_px;
    }
    explicit operator bool() const noexcept { return m_px != nullptr; }
    int use_count() const noexcept { return m_pn ? m_pn->useCount() : 0; }

  private:
    T* m_px = nullptr;
    Detail::sp_counted_base* m_pn = nullptr;
};

}  // namespace Memory
}  // namespace General
