#pragma once
#include <netinet/in.h>

#include "infra/net/CSockAddr.h"

namespace General {
namespace NetFramework {

class CSockAddrIPv6 : public CSockAddr {
  public:
    CSockAddrIPv6();
    CSockAddrIPv6(const char* text, int port);
    ~CSockAddrIPv6() override;

    // An IPv6 literal (link-local ones get the adapter's scope id), or a host name resolved for
    // IPv6 and then for IPv4 (as ::ffff:a.b.c.d), each within 3000 ms.
    int SetIp(const char* text);
    int SetAddr(const sockaddr_in6* raw);
    sockaddr_in6* GetAddr(sockaddr_in6* out) const;
    sockaddr* GetAddr(sockaddr* out) const override;
    int GetAddrLen() const override { return static_cast<int>(sizeof(sockaddr_in6)); }
    int GetPort() const;
    bool IsValid() const override;

    // Interface index of the adapter that holds the IPv6 address text; 0 when none, -1 on error.
    int getIFScopeID(const char* text) const;

  private:
    sockaddr_in6& addr() const { return *static_cast<sockaddr_in6*>(m_data); }
};

}  // namespace NetFramework
}  // namespace General
