/*
 * Stores TLS sessions by key and owns one OpenSSL reference to each. Save and Find both drop
 * expired sessions first, so no timer is needed, and all access to the map and the counter after
 * construction goes through one mutex. The caller's references stay separate from the cache's.
 */
#include "infra/net/SessionCache.h"

#include <ctime>

namespace General {
namespace NetFramework {

SessionCache::~SessionCache() {
    for (auto& [key, session] : m_sessions) {
        SSL_SESSION_free(session);
    }
    m_sessions.clear();
}

SessionCache& SessionCache::CacheA() {
    static SessionCache* cache = new SessionCache();
    return *cache;
}

SessionCache& SessionCache::CacheB() {
    static SessionCache* cache = new SessionCache();
    return *cache;
}

unsigned SessionCache::NextNumber() {
    m_mutex.enter();
    unsigned number = m_counter;
    ++m_counter;
    // Zero is skipped on wraparound: after 4294967295, with a 32-bit unsigned, the next number is
    // 1.
    if (m_counter == 0) {
        m_counter = 1;
    }
    m_mutex.leave();
    return number;
}

void SessionCache::setCounter(unsigned value) {
    m_mutex.enter();
    m_counter = value == 0 ? 1 : value;
    m_mutex.leave();
}

// The caller must hold m_mutex.
void SessionCache::purgeNoLock() {
    long now = static_cast<long>(std::time(nullptr));
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        SSL_SESSION* session = it->second;
        // A session created at 1000 with a timeout of 300 is kept at 1300 and dropped at 1301.
        if (now - SSL_SESSION_get_time(session) > SSL_SESSION_get_timeout(session)) {
            SSL_SESSION_free(session);
            it = m_sessions.erase(it);
            continue;
        }
        ++it;
    }
}

void SessionCache::Save(SSL_SESSION* session, const std::string& key) {
    if (session == nullptr) {
        return;
    }
    m_mutex.enter();
    purgeNoLock();
    auto it = m_sessions.find(key);
    if (it != m_sessions.end()) {
        // The cache already holds its reference to this very session, so the count must not rise
        // again.
        if (it->second == session) {
            m_mutex.leave();
            return;
        }
        SSL_SESSION_free(it->second);
        m_sessions.erase(it);
    }
    // The cache takes a reference of its own; the caller still has to release the one it came
    // with.
    SSL_SESSION_up_ref(session);
    m_sessions[key] = session;
    m_mutex.leave();
}

SSL_SESSION* SessionCache::Find(const std::string& key) {
    m_mutex.enter();
    purgeNoLock();
    auto it = m_sessions.find(key);
    SSL_SESSION* session = nullptr;
    if (it != m_sessions.end()) {
        session = it->second;
        // Taken under the lock, so that a purge or a replacing Save on another thread cannot free
        // the session before the caller has it. The caller must release it with SSL_SESSION_free.
        SSL_SESSION_up_ref(session);
    }
    m_mutex.leave();
    return session;
}

size_t SessionCache::size() {
    m_mutex.enter();
    size_t count = m_sessions.size();
    m_mutex.leave();
    return count;
}

}  // namespace NetFramework
}  // namespace General
