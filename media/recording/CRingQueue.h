#pragma once
// A ring of pointers between one producer and one consumer that grows instead of refusing: empty
// when read equals write, full one slot early; growing keeps the items in their order. One lock
// serialises every operation, and Take does Front and Pop in one step, so two readers never get
// the same item.
#include <mutex>
#include <vector>

namespace Avcore {

template <class T>
class CRingQueue {
  public:
    CRingQueue(size_t capacity, size_t growthStep)
        : capacity_(capacity < 2 ? 2 : capacity), storage_(capacity_, nullptr), growthStep_(growthStep) {}

    bool Push(T* item) {
        std::lock_guard<std::mutex> lock(mutex_);
        if ((write_ + 1) % capacity_ == read_) {
            Grow();
        }
        storage_[write_] = item;
        write_ = (write_ + 1) % capacity_;
        return true;
    }
    bool Front(T*& item) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (read_ == write_) {
            return false;
        }
        item = storage_[read_];
        return true;
    }
    bool Pop() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (read_ == write_) {
            return false;
        }
        read_ = (read_ + 1) % capacity_;
        return true;
    }
    // Front and Pop at once; false when empty.
    bool Take(T*& item) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (read_ == write_) {
            return false;
        }
        item = storage_[read_];
        storage_[read_] = nullptr;
        read_ = (read_ + 1) % capacity_;
        return true;
    }
    size_t Capacity() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return capacity_;
    }

  private:
    void Grow() {
        std::vector<T*> grown(capacity_ + growthStep_, nullptr);
        size_t count = 0;
        for (size_t i = read_; i != write_; i = (i + 1) % capacity_) {
            grown[count++] = storage_[i];
        }
        storage_.swap(grown);
        capacity_ += growthStep_;
        read_ = 0;
        write_ = count;
    }

    mutable std::mutex mutex_;
    size_t read_ = 0;
    size_t write_ = 0;
    size_t capacity_;
    std::vector<T*> storage_;
    size_t growthStep_;
};

}  // namespace Avcore
