#include "infra/base/Singleton.h"

#include "infra/base/PrintLog.h"

namespace General::Infra {

void reportAtexitFailure() {
    INFRA_INFO("atexit failed!\n");
}

CMutex& singletonCreationMutex() {
    // Kept for the whole process: singletons may still be made while others are destroyed at exit.
    static CMutex* mutex = new CMutex();
    return *mutex;
}

}  // namespace General::Infra
