/*
 * Locks and unlocks one heap-held recursive mutex; tryEnter returns false instead of blocking
 * while another thread holds it.
 */
#include "infra/base/CMutex.h"

namespace General::Infra {

CMutex::CMutex() : m_section(std::make_unique<std::recursive_mutex>()) {}

CMutex::~CMutex() = default;

bool CMutex::enter() {
    m_section->lock();
    return true;
}

bool CMutex::tryEnter() {
    return m_section->try_lock();
}

bool CMutex::leave() {
    m_section->unlock();
    return true;
}

}  // namespace General::Infra
