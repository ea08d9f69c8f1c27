/*
 * Ordered map from 64-bit keys to record pointers, kept as a B-tree behind one read-write lock.
 * Insertion splits full nodes and removal refills minimal ones on the way down, so neither has to
 * climb back up. The sign of a key tells the type of its record: SObjectEntry for negative keys,
 * SEvent for the others. Finding a record also takes a reference or its lock, which the caller has
 * to give back. The NoLock methods leave the tree's lock to the caller, who can group several of
 * them between LockRead or LockWrite and Unlock.
 */
#include "infra/net/BTree.h"

#include <vector>

#include "infra/net/CNetHandler.h"
#include "infra/net/SEvent.h"
#include "infra/net/SEventPool.h"

namespace General {
namespace NetFramework {

// The vectors get their full size at once and are not resized; n says how many keys are in use,
// and slots beyond it may hold old values. An inner node uses n + 1 children. Deleting a node does
// not delete its children.
struct BTree::Node {
    explicit Node(int order, bool isLeaf)
        : keys(static_cast<size_t>(order - 1)),
          records(static_cast<size_t>(order - 1)),
          children(static_cast<size_t>(order), nullptr),
          leaf(isLeaf) {}

    int n = 0;
    std::vector<int64_t> keys;
    std::vector<void*> records;
    std::vector<Node*> children;
    bool leaf;
};

namespace {

using Node = BTree::Node;

// Deletes the subtree from the bottom up. Records with keys of 0 and above are handed back for the
// caller to dispose of; those with negative keys are not touched.
void freeNodes(Node* node, std::vector<void*>& socketRecords) {
    if (node == nullptr) {
        return;
    }
    for (int i = 0; i < node->n; ++i) {
        if (node->keys[i] >= 0) {
            socketRecords.push_back(node->records[i]);
        }
    }
    if (!node->leaf) {
        for (int i = 0; i <= node->n; ++i) {
            freeNodes(node->children[i], socketRecords);
        }
    }
    delete node;
}

// Splits the full child i of parent; its median key moves up.
void splitChild(Node* parent, int i, int t, int order) {
    // The child must hold 2t - 1 keys and the parent must have room for one more. With t = 2, a
    // child of 10 20 30 keeps 10, sends 20 up and gives 30 to the new right node.
    Node* full = parent->children[i];
    Node* right = new Node(order, full->leaf);
    right->n = t - 1;
    for (int j = 0; j < t - 1; ++j) {
        right->keys[j] = full->keys[j + t];
        right->records[j] = full->records[j + t];
    }
    if (!full->leaf) {
        for (int j = 0; j < t; ++j) {
            right->children[j] = full->children[j + t];
            full->children[j + t] = nullptr;
        }
    }
    full->n = t - 1;
    // Runs from the end, so that each pointer is moved before its slot is overwritten; the keys
    // below do the same.
    for (int j = parent->n; j > i; --j) {
        parent->children[j + 1] = parent->children[j];
    }
    parent->children[i + 1] = right;
    for (int j = parent->n - 1; j >= i; --j) {
        parent->keys[j + 1] = parent->keys[j];
        parent->records[j + 1] = parent->records[j];
    }
    parent->keys[i] = full->keys[t - 1];
    parent->records[i] = full->records[t - 1];
    ++parent->n;
}

// The node passed in must not be full. A full child is split before the step into it, so the leaf
// reached has a free slot. The key must not be in the tree yet: no equal one is looked for, and
// checkNode accepts only strictly rising keys.
void insertNonFull(Node* node, int64_t key, void* record, int t, int order) {
    while (true) {
        int i = node->n - 1;
        if (node->leaf) {
            while (i >= 0 && node->keys[i] > key) {
                node->keys[i + 1] = node->keys[i];
                node->records[i + 1] = node->records[i];
                --i;
            }
            node->keys[i + 1] = key;
            node->records[i + 1] = record;
            ++node->n;
            return;
        }
        while (i >= 0 && node->keys[i] > key) {
            --i;
        }
        ++i;
        if (node->children[i]->n == order - 1) {
            splitChild(node, i, t, order);
            // The split has moved a median up to position i; a larger key belongs in the new right
            // half.
            if (key > node->keys[i]) {
                ++i;
            }
        }
        node = node->children[i];
    }
}

// Merges child i+1 and the key i of node into child i.
void mergeChildren(Node* node, int i, int t) {
    // Both children must hold t - 1 keys, so that with the separator they fill one node exactly.
    // With t = 2, the children 10 and 30 around 20 become 10 20 30. The node itself loses a key,
    // which can leave a root with none; RemoveNoLock deals with that.
    Node* left = node->children[i];
    Node* right = node->children[i + 1];
    left->keys[t - 1] = node->keys[i];
    left->records[t - 1] = node->records[i];
    for (int j = 0; j < right->n; ++j) {
        left->keys[j + t] = right->keys[j];
        left->records[j + t] = right->records[j];
    }
    if (!left->leaf) {
        for (int j = 0; j <= right->n; ++j) {
            left->children[j + t] = right->children[j];
        }
    }
    left->n += right->n + 1;
    for (int j = i + 1; j < node->n; ++j) {
        node->keys[j - 1] = node->keys[j];
        node->records[j - 1] = node->records[j];
    }
    for (int j = i + 2; j <= node->n; ++j) {
        node->children[j - 1] = node->children[j];
    }
    node->children[node->n] = nullptr;
    --node->n;
    delete right;
}

// Moves one key through the parent, which keeps the order: with t = 2, 10 20 | 30 | 40 becomes 10
// | 20 | 30 40. The sibling must have at least t keys to spare one.
void borrowFromLeft(Node* node, int i) {
    Node* child = node->children[i];
    Node* sibling = node->children[i - 1];
    for (int j = child->n - 1; j >= 0; --j) {
        child->keys[j + 1] = child->keys[j];
        child->records[j + 1] = child->records[j];
    }
    if (!child->leaf) {
        for (int j = child->n; j >= 0; --j) {
            child->children[j + 1] = child->children[j];
        }
        // The sibling's last subtree lies between the two keys that moved, so it becomes the
        // child's first.
        child->children[0] = sibling->children[sibling->n];
        sibling->children[sibling->n] = nullptr;
    }
    child->keys[0] = node->keys[i - 1];
    child->records[0] = node->records[i - 1];
    node->keys[i - 1] = sibling->keys[sibling->n - 1];
    node->records[i - 1] = sibling->records[sibling->n - 1];
    ++child->n;
    --sibling->n;
}

// Mirror of borrowFromLeft: 10 | 20 | 30 40 becomes 10 20 | 30 | 40. The sibling gives from its
// front, so the rest of it has to close up.
void borrowFromRight(Node* node, int i) {
    Node* child = node->children[i];
    Node* sibling = node->children[i + 1];
    child->keys[child->n] = node->keys[i];
    child->records[child->n] = node->records[i];
    if (!child->leaf) {
        child->children[child->n + 1] = sibling->children[0];
    }
    node->keys[i] = sibling->keys[0];
    node->records[i] = sibling->records[0];
    for (int j = 1; j < sibling->n; ++j) {
        sibling->keys[j - 1] = sibling->keys[j];
        sibling->records[j - 1] = sibling->records[j];
    }
    if (!sibling->leaf) {
        for (int j = 1; j <= sibling->n; ++j) {
            sibling->children[j - 1] = sibling->children[j];
        }
        sibling->children[sibling->n] = nullptr;
    }
    ++child->n;
    --sibling->n;
}

// Takes the key out and returns its record, or null if the key is missing. A node below the root
// is entered with at least t keys, so it can lose one and still keep the minimum of t - 1. Nodes
// may have been rearranged even when the key is not found.
void* removeFrom(Node* node, int64_t key, int t) {
    while (true) {
        int i = 0;
        while (i < node->n && node->keys[i] < key) {
            ++i;
        }
        if (i < node->n && node->keys[i] == key) {
            if (node->leaf) {
                void* record = node->records[i];
                for (int j = i + 1; j < node->n; ++j) {
                    node->keys[j - 1] = node->keys[j];
                    node->records[j - 1] = node->records[j];
                }
                --node->n;
                return record;
            }
            Node* left = node->children[i];
            Node* right = node->children[i + 1];
            // A key in an inner node is replaced by its nearest neighbour in order, taken from a
            // leaf of a child that can spare a key. That key and record are copied first, because
            // the recursive call may move or delete the leaf they are in.
            if (left->n >= t) {
                Node* p = left;
                while (!p->leaf) {
                    p = p->children[p->n];
                }
                void* record = node->records[i];
                int64_t predecessor = p->keys[p->n - 1];
                void* predecessorRecord = p->records[p->n - 1];
                removeFrom(left, predecessor, t);
                node->keys[i] = predecessor;
                node->records[i] = predecessorRecord;
                return record;
            }
            if (right->n >= t) {
                Node* p = right;
                while (!p->leaf) {
                    p = p->children[0];
                }
                void* record = node->records[i];
                int64_t successor = p->keys[0];
                void* successorRecord = p->records[0];
                removeFrom(right, successor, t);
                node->keys[i] = successor;
                node->records[i] = successorRecord;
                return record;
            }
            // Neither child can spare a key. Merging pulls the wanted key down into the left
            // child, and the search goes on there.
            mergeChildren(node, i, t);
            node = left;
            continue;
        }
        if (node->leaf) {
            return nullptr;
        }
        // The child is at its minimum, so it is topped up before the descent. The wanted key stays
        // within the range of the child in each of these cases.
        if (node->children[i]->n == t - 1) {
            if (i > 0 && node->children[i - 1]->n >= t) {
                borrowFromLeft(node, i);
            } else if (i < node->n && node->children[i + 1]->n >= t) {
                borrowFromRight(node, i);
            } else if (i < node->n) {
                mergeChildren(node, i, t);
            } else {
                mergeChildren(node, i - 1, t);
                // The last child was merged into its left neighbour, so the path now leads through
                // that one.
                --i;
            }
        }
        node = node->children[i];
    }
}

// Visits the records in rising key order. A false from the visitor ends the whole walk, as it is
// passed up through all levels.
bool walkNode(Node* node, const BTree::Visitor& visitor) {
    if (node == nullptr) {
        return true;
    }
    for (int i = 0; i < node->n; ++i) {
        if (!node->leaf && !walkNode(node->children[i], visitor)) {
            return false;
        }
        if (!visitor(node->keys[i], node->records[i])) {
            return false;
        }
    }
    return node->leaf || walkNode(node->children[node->n], visitor);
}

// Checks the key counts, the order and the depth of the leaves. The first leaf reached sets
// leafDepth, which starts below 0, and later leaves must match it. The bounds have separate flags
// because any 64-bit value may be a real key. The root is excused from the minimum count.
bool checkNode(const Node* node, bool isRoot, int t, int depth, int& leafDepth, int64_t low, int64_t high,
               bool hasLow, bool hasHigh) {
    if (!isRoot && (node->n < t - 1 || node->n > 2 * t - 1)) {
        return false;
    }
    for (int i = 0; i < node->n; ++i) {
        if ((hasLow && node->keys[i] <= low) || (hasHigh && node->keys[i] >= high)) {
            return false;
        }
        if (i > 0 && node->keys[i - 1] >= node->keys[i]) {
            return false;
        }
    }
    if (node->leaf) {
        if (leafDepth < 0) {
            leafDepth = depth;
        }
        return leafDepth == depth;
    }
    for (int i = 0; i <= node->n; ++i) {
        bool childHasLow = i > 0 || hasLow;
        bool childHasHigh = i < node->n || hasHigh;
        int64_t childLow = i > 0 ? node->keys[i - 1] : low;
        int64_t childHigh = i < node->n ? node->keys[i] : high;
        if (node->children[i] == nullptr || !checkNode(node->children[i], false, t, depth + 1, leafDepth,
                                                       childLow, childHigh, childHasLow, childHasHigh)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The order is at least 4 and is rounded up to an even number, so 5 becomes 6. The code relies on
// that: a full node has order - 1 keys, and splitChild needs this to be 2t - 1 with t = order / 2.
BTree::BTree(int order) : m_order(order < 4 ? 4 : order + (order & 1)) {}

// Takes no lock, so no other thread may still be using the tree. Events go back to the pool once
// the nodes are gone; entries under negative keys are not released here.
BTree::~BTree() {
    std::vector<void*> socketRecords;
    freeNodes(m_root, socketRecords);
    m_root = nullptr;
    for (void* record : socketRecords) {
        SEventPool::instance().Put(static_cast<SEvent*>(record));
    }
}

// Secures a found record for the caller: a reference on the owner for a negative key, otherwise
// the event's own lock, which may have to be waited for.
void BTree::hold(int64_t key, void* record) {
    if (record == nullptr) {
        return;
    }
    if (key < 0) {
        static_cast<SObjectEntry*>(record)->owner->AddRef();
        return;
    }
    static_cast<SEvent*>(record)->lock.enter();
}

void* BTree::lookup(int64_t key) const {
    Node* node = m_root;
    while (node != nullptr) {
        int i = 0;
        while (i < node->n && node->keys[i] < key) {
            ++i;
        }
        if (i < node->n && node->keys[i] == key) {
            return node->records[i];
        }
        if (node->leaf) {
            return nullptr;
        }
        node = node->children[i];
    }
    return nullptr;
}

void* BTree::Find(int64_t key) {
    m_lock.enterReading();
    void* record = lookup(key);
    // Must come before the tree's lock is left; otherwise another thread could remove the record
    // between the lookup and the hold.
    hold(key, record);
    m_lock.leave();
    return record;
}

void BTree::Insert(int64_t key, void* record) {
    m_lock.enterWriting();
    InsertNoLock(key, record);
    m_lock.leave();
}

// The record comes back without a new reference or lock, unlike with Find.
void* BTree::Remove(int64_t key) {
    m_lock.enterWriting();
    void* record = RemoveNoLock(key);
    m_lock.leave();
    return record;
}

void BTree::LockWrite() {
    m_lock.enterWriting();
}

void BTree::LockRead() {
    m_lock.enterReading();
}

void BTree::Unlock() {
    m_lock.leave();
}

void* BTree::FindNoLock(int64_t key) {
    void* record = lookup(key);
    hold(key, record);
    return record;
}

void BTree::InsertNoLock(int64_t key, void* record) {
    int t = m_order / 2;
    if (m_root == nullptr) {
        m_root = new Node(m_order, true);
    }
    // The tree grows in height only here: the old root becomes the single child of a new one and
    // is split at once. All leaves move down together and stay at equal depth.
    if (m_root->n == m_order - 1) {
        Node* root = new Node(m_order, false);
        root->children[0] = m_root;
        m_root = root;
        splitChild(root, 0, t, m_order);
    }
    insertNonFull(m_root, key, record, t, m_order);
    ++m_size;
}

void* BTree::RemoveNoLock(int64_t key) {
    if (m_root == nullptr) {
        return nullptr;
    }
    void* record = removeFrom(m_root, key, m_order / 2);
    // Null stands for a missing key, so the count stays as it is.
    if (record != nullptr) {
        --m_size;
    }
    // A merge can empty the root even if the key was not found. Its one remaining child then
    // becomes the root; an empty leaf means that the tree is empty.
    if (m_root->n == 0) {
        Node* old = m_root;
        m_root = old->leaf ? nullptr : old->children[0];
        delete old;
    }
    return record;
}

// The visitor runs under the reading lock and must not change the tree, since walkNode goes on
// using the node after each call. Records are passed without a hold.
void BTree::Walk(const Visitor& visitor) {
    m_lock.enterReading();
    walkNode(m_root, visitor);
    m_lock.leave();
}

void BTree::WalkNoLock(const Visitor& visitor) {
    walkNode(m_root, visitor);
}

// Takes no lock, so the caller must keep writers out meanwhile.
bool BTree::checkInvariants() const {
    if (m_root == nullptr) {
        return true;
    }
    int leafDepth = -1;
    return checkNode(m_root, true, m_order / 2, 0, leafDepth, 0, 0, false, false);
}

}  // namespace NetFramework
}  // namespace General
