/*
 * Declares an address that can hold either family behind one interface, so callers need not know
 * which one a text leads to.
 */
#pragma once
#include <netinet/in.h>

#include <cstdint>

#include "infra/net/CSockAddr.h"

namespace General {
namespace NetFramework {

// Either family, decided by the text it is given.
class CSockAddrStorage : public CSockAddr {
  public:
    enum SetKind : int { kUnset = 0, kIPv4Text = 1, kIPv6Text = 2 };
    // The values 1 and 2 match the IPv4 and IPv6 kinds of CSockAddr, so GetSockFamily can return
    // them unchanged.
    enum Family : int { kFamilyUnset = 0, kFamilyIPv4 = 1, kFamilyIPv6 = 2 };

    struct Store {
        int setKind;
        int family;
        char text[128];
        // Host byte order, unlike the ports inside the two structures.
        uint16_t port;
        // Only the structure that family names is current; the other may hold an earlier address.
        sockaddr_in6 addr6;
        sockaddr_in addr4;
    };

    CSockAddrStorage();
    CSockAddrStorage(const char* text, int port);
    ~CSockAddrStorage() override;

    int SetIp(const char* text);
    int SetPort(int port);
    int SetAddr(const sockaddr* raw);
    char* GetIpString(char* buffer, unsigned size) const;
    int GetPort() const;
    int GetFamily() const;
    sockaddr* GetAddr(sockaddr* out) const override;
    int GetAddrLen() const override;
    bool IsValid() const override;

  private:
    Store& store() const { return *static_cast<Store*>(m_data); }
};

}  // namespace NetFramework
}  // namespace General
