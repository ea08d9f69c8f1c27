#pragma once
// Callers' view of the registry of running threads.
#include <string>

namespace General::Infra {

class CThreadManager {
  public:
    static CThreadManager* instance();

    // False when no running thread has that id.
    bool getThreadName(int threadId, std::string& name);

  private:
    CThreadManager();
};

}  // namespace General::Infra
