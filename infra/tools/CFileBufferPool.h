#pragma once
// The free list of 128 KiB buffers of the file streams; it keeps at most 257 buffers.
#include <vector>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

class CFileBufferPool {
  public:
    static constexpr unsigned kBufferSize = 131072;
    static constexpr unsigned kMaxKept = 257;

    static CFileBufferPool& instance();

    CFileBufferPool() = default;
    ~CFileBufferPool();
    CFileBufferPool(const CFileBufferPool&) = delete;
    CFileBufferPool& operator=(const CFileBufferPool&) = delete;

    char* Get();
    // Keeps the buffer while fewer than 257 are kept; frees it otherwise.
    void Put(char* buffer);
    unsigned Count();

  private:
    Infra::CMutex m_mutex;
    std::vector<char*> m_free;
};

}  // namespace NetFramework
}  // namespace General
