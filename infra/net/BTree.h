#pragma once
// Map from signed 64-bit keys to records: socket registrations (keys 0 and above) and handler
// entries (object ids below -101). A top-down B-tree of even order under a read-write mutex.
#include <cstdint>
#include <functional>

#include "infra/base/CReadWriteMutex.h"

namespace General {
namespace NetFramework {

class BTree {
  public:
    // Visits a record; returning false ends the walk.
    using Visitor = std::function<bool(int64_t key, void* record)>;

    explicit BTree(int order = 8);
    ~BTree();
    BTree(const BTree&) = delete;
    BTree& operator=(const BTree&) = delete;

    // Found records are handed out held: a handler entry with its use count raised, a socket record
    // with its own mutex entered.
    void* Find(int64_t key);
    void Insert(int64_t key, void* record);
    void* Remove(int64_t key);

    void LockWrite();
    void LockRead();
    void Unlock();
    void* FindNoLock(int64_t key);
    void InsertNoLock(int64_t key, void* record);
    void* RemoveNoLock(int64_t key);
    // Visits every record once under the read lock.
    void Walk(const Visitor& visitor);
    // The same for a caller that holds a lock already.
    void WalkNoLock(const Visitor& visitor);

    int order() const { return m_order; }
    int size() const { return m_size; }
    // Checks the balance rules (key counts, ordering, equal leaf depth); for tests.
    bool checkInvariants() const;

    struct Node;

  private:
    void* lookup(int64_t key) const;
    static void hold(int64_t key, void* record);

    Node* m_root = nullptr;
    int m_order;
    int m_size = 0;
    Infra::CReadWriteMutex m_lock;
};

}  // namespace NetFramework
}  // namespace General
