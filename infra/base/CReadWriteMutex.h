#pragma once
// Many readers at once, or one writer; a waiting writer holds back new readers.
#include <memory>

namespace General::Infra {

class CReadWriteMutex {
  public:
    CReadWriteMutex();
    ~CReadWriteMutex();
    CReadWriteMutex(const CReadWriteMutex&) = delete;
    CReadWriteMutex& operator=(const CReadWriteMutex&) = delete;

    bool enterReading();
    bool enterWriting();
    // Leaves as a reader while readers are inside, else as the writer; false when nobody holds it.
    bool leave();

    struct RWMutexInternal;

  private:
    std::unique_ptr<RWMutexInternal> m_internal;
};

}  // namespace General::Infra
