/*
 * Holds a byte block of fixed size that is freed with the object, so a pointer from Data() must
 * not outlive it. Size 0 allocates nothing and Data() is then null.
 */
#pragma once
// A zero-filled block of bytes owned by its buffer.
#include <cstddef>
#include <cstring>

class CByteBuffer {
  public:
    explicit CByteBuffer(size_t size) : m_data(size != 0 ? new unsigned char[size] : nullptr), m_size(size) {
        if (m_data != nullptr) {
            std::memset(m_data, 0, m_size);
        }
    }
    ~CByteBuffer() {
        if (m_size != 0) {
            delete[] m_data;
        }
        m_data = nullptr;
        m_size = 0;
    }
    // A copied pointer would be freed twice, so copying is barred.
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    unsigned char* Data() { return m_data; }
    const unsigned char* Data() const { return m_data; }
    size_t Size() const { return m_size; }

  private:
    unsigned char* m_data;
    size_t m_size;
};
