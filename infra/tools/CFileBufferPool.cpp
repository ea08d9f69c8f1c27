/*
 * Recycles fixed-size buffers through a mutex-guarded stack: Put pushes a returned buffer and Get
 * pops the one returned last, allocating a new one only when none is kept.
 */
#include "infra/tools/CFileBufferPool.h"

#include "infra/base/CGuard.h"

namespace General {
namespace NetFramework {

CFileBufferPool& CFileBufferPool::instance() {
    static CFileBufferPool* pool = new CFileBufferPool();
    return *pool;
}

CFileBufferPool::~CFileBufferPool() {
    for (char* buffer : m_free) {
        delete[] buffer;
    }
}

// The contents are uninitialised or left over from the last user. The caller owns the buffer until
// it hands it to Put.
char* CFileBufferPool::Get() {
    {
        Infra::CGuard hold(m_mutex);
        if (!m_free.empty()) {
            char* buffer = m_free.back();
            m_free.pop_back();
            return buffer;
        }
    }
    return new char[kBufferSize];
}

void CFileBufferPool::Put(char* buffer) {
    if (buffer == nullptr) {
        return;
    }
    {
        Infra::CGuard hold(m_mutex);
        if (m_free.size() < kMaxKept) {
            m_free.push_back(buffer);
            return;
        }
    }
    delete[] buffer;
}

unsigned CFileBufferPool::Count() {
    Infra::CGuard hold(m_mutex);
    return static_cast<unsigned>(m_free.size());
}

}  // namespace NetFramework
}  // namespace General
