/*
 * Keeps the linked list of thread records and finds a thread's name by its id. Records go in at
 * the head, and list changes and searches hold the list mutex from start to end.
 */
#include "infra/base/ThreadManagerInternal.h"

#include "infra/base/CGuard.h"
#include "infra/base/Singleton.h"

namespace General::Infra {

ThreadManagerInternal* ThreadManagerInternal::instance() {
    return Singleton<ThreadManagerInternal>::instance([] { return new ThreadManagerInternal(); });
}

void ThreadManagerInternal::insert(CThread::ThreadInternal* record) {
    CGuard guard(m_mutex);
    record->prev = nullptr;
    record->next = m_head;
    if (m_head != nullptr) {
        m_head->prev = record;
    }
    m_head = record;
}

void ThreadManagerInternal::remove(CThread::ThreadInternal* record) {
    CGuard guard(m_mutex);
    if (record->prev != nullptr) {
        record->prev->next = record->next;
    } else if (m_head == record) {
        // A record without neighbours that is not the head is in no list, so removing it again
        // changes nothing.
        m_head = record->next;
    }
    if (record->next != nullptr) {
        record->next->prev = record->prev;
    }
    record->prev = nullptr;
    record->next = nullptr;
}

bool ThreadManagerInternal::getThreadName(int threadId, std::string& name) {
    CGuard guard(m_mutex);
    for (auto* record = m_head; record != nullptr; record = record->next) {
        // The record's mutex is taken inside the list mutex; taking them in the opposite order
        // elsewhere could deadlock.
        CGuard recordGuard(record->mutex);
        if (record->threadId == threadId) {
            name = record->name;
            return true;
        }
    }
    return false;
}

}  // namespace General::Infra
