/*
 * Wraps one pthread key, and every access is refused if creating the key failed. The key has no
 * destructor function, so values left in the slot are not freed at thread exit.
 */
#include "infra/base/CThreadSpecific.h"

namespace General::Infra {

CThreadSpecific::CThreadSpecific() {
    m_allocated = pthread_key_create(&m_key, nullptr) == 0;
}

CThreadSpecific::~CThreadSpecific() {
    if (m_allocated) {
        pthread_key_delete(m_key);
    }
}

bool CThreadSpecific::setValue(const void* value) {
    if (!m_allocated) {
        return false;
    }
    return pthread_setspecific(m_key, value) == 0;
}

bool CThreadSpecific::getValue(void** value) const {
    if (!m_allocated) {
        return false;
    }
    *value = pthread_getspecific(m_key);
    return true;
}

}  // namespace General::Infra
