#include "infra/base/CTimerManager.h"

#include "infra/base/PrintLog.h"
#include "infra/base/Singleton.h"
#include "infra/base/TimerManagerInternal.h"

namespace General::Infra {

CTimerManager::CTimerManager() {
    INFRA_TRACE("this:%p CTimerManager::CTimerManager()>>>>>>>>>\n", static_cast<void*>(this));
    // Makes the print log's shared state first, so that it outlives the timer manager at exit.
    addLogHook(LogHook());
    removeLogHook(nullptr, nullptr, Delegate::KindEmpty);
    m_internal = TimerManagerInternal::instance();
}

CTimerManager* CTimerManager::instance() {
    return Singleton<CTimerManager>::instance([] { return new CTimerManager(); });
}

}  // namespace General::Infra
