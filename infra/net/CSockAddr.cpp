/*
 * Picks the family from the kind code alone; the unchecked downcast relies on kind 3 belonging to
 * CSockAddrStorage, whose unset store yields 0.
 */
#include "infra/net/CSockAddr.h"

#include "infra/net/CSockAddrStorage.h"

namespace General {
namespace NetFramework {

int CSockAddr::GetSockFamily() const {
    if (m_type == SOCKADDR_TYPE_IPV4 || m_type == SOCKADDR_TYPE_IPV6) {
        return m_type;
    }
    if (m_type == SOCKADDR_TYPE_STORAGE) {
        return static_cast<const CSockAddrStorage*>(this)->GetFamily();
    }
    return SOCKADDR_TYPE_NONE;
}

}  // namespace NetFramework
}  // namespace General
