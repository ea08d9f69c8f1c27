#pragma once
// Client TLS sessions kept for reuse, keyed by "peer:port" or "#number".
#include <openssl/ssl.h>

#include <map>
#include <string>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

class SessionCache {
  public:
    SessionCache() = default;
    ~SessionCache();
    SessionCache(const SessionCache&) = delete;
    SessionCache& operator=(const SessionCache&) = delete;

    // The two caches of the TLS stream: A (option bit 0 set) and B.
    static SessionCache& CacheA();
    static SessionCache& CacheB();

    unsigned NextNumber();
    void Save(SSL_SESSION* session, const std::string& key);
    // The stored session with one extra reference for the caller, or null.
    SSL_SESSION* Find(const std::string& key);
    size_t size();

    // For tests: start the numbers at a given value.
    void setCounter(unsigned value);

  private:
    void purgeNoLock();

    Infra::CMutex m_mutex;
    std::map<std::string, SSL_SESSION*> m_sessions;
    unsigned m_counter = 1;
};

}  // namespace NetFramework
}  // namespace General
