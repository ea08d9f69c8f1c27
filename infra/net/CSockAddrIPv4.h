#pragma once
#include <netinet/in.h>

#include "infra/net/CSockAddr.h"

namespace General {
namespace NetFramework {

class CSockAddrIPv4 : public CSockAddr {
  public:
    CSockAddrIPv4();
    CSockAddrIPv4(const char* text, int port);
    ~CSockAddrIPv4() override;

    // Numeric IPv4, an IPv4-mapped IPv6 literal, or a host name resolved within 3000 ms.
    int SetIp(const char* text);
    int SetIpPort(const char* text, int port);
    int SetAddr(const sockaddr_in* raw);
    sockaddr_in* GetAddr(sockaddr_in* out) const;
    sockaddr* GetAddr(sockaddr* out) const override;
    int GetAddrLen() const override { return static_cast<int>(sizeof(sockaddr_in)); }
    int GetPort() const;
    bool IsValid() const override;

    // The parsing step alone, shared with the address store: fills address on success.
    static int ParseIp(const char* text, in_addr& address);

  private:
    sockaddr_in& addr() const { return *static_cast<sockaddr_in*>(m_data); }
};

}  // namespace NetFramework
}  // namespace General
