/*
 * Hands name lookups on to the internal thread registry through one shared object. Its constructor
 * asks for that registry first, so the registry exists before the manager does.
 */
#include "infra/base/CThreadManager.h"

#include "infra/base/Singleton.h"
#include "infra/base/ThreadManagerInternal.h"

namespace General::Infra {

CThreadManager::CThreadManager() {
    ThreadManagerInternal::instance();
}

CThreadManager* CThreadManager::instance() {
    return Singleton<CThreadManager>::instance([] { return new CThreadManager(); });
}

bool CThreadManager::getThreadName(int threadId, std::string& name) {
    return ThreadManagerInternal::instance()->getThreadName(threadId, name);
}

}  // namespace General::Infra
