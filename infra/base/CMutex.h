#pragma once
// A critical section: a thread that holds it may enter it again (each enter needs its leave).
#include <memory>
#include <mutex>

namespace General::Infra {

class CMutex {
  public:
    CMutex();
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    bool enter();
    bool tryEnter();
    bool leave();

  private:
    std::unique_ptr<std::recursive_mutex> m_section;
};

}  // namespace General::Infra
