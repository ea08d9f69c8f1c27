/*
 * Holds an IPv6 endpoint in a heap-allocated sockaddr_in6, filled from text or from a raw
 * structure. SetIp first reads the text as a numeric literal, which needs no network, and falls
 * back to a blocking host lookup. A literal that starts with fe80 then gets the index of the local
 * interface that owns the address, because a link-local address is ambiguous without one. The
 * address is stored before that step, so a missing scope does not make SetIp fail.
 */
#include "infra/net/CSockAddrIPv6.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <strings.h>

#include <cstring>

#include "infra/net/CGetHostByName.h"
#include "infra/net/InetNtop.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

// A numeric IPv6 literal, with an optional "%scope", into a whole sockaddr_in6.
bool parseLiteral(const char* text, sockaddr_in6& out) {
    // AI_NUMERICHOST keeps getaddrinfo from resolving names, so this cannot wait on DNS. Unlike
    // inet_pton, it understands the "%scope" suffix and fills the scope id.
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* answer = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &answer) != 0 || answer == nullptr) {
        return false;
    }
    bool ok = answer->ai_addrlen == sizeof(sockaddr_in6);
    if (ok) {
        std::memcpy(&out, answer->ai_addr, sizeof(sockaddr_in6));
    }
    freeaddrinfo(answer);
    return ok;
}

}  // namespace

CSockAddrIPv6::CSockAddrIPv6() : CSockAddr(SOCKADDR_TYPE_IPV6) {
    m_data = new sockaddr_in6{};
}

// The port has to follow SetIp, because a literal replaces the whole structure, including its
// port.
CSockAddrIPv6::CSockAddrIPv6(const char* text, int port) : CSockAddrIPv6() {
    if (SetIp(text) == 0) {
        addr().sin6_family = AF_INET6;
        addr().sin6_port = htons(static_cast<uint16_t>(port));
    }
}

CSockAddrIPv6::~CSockAddrIPv6() {
    delete static_cast<sockaddr_in6*>(m_data);
}

int CSockAddrIPv6::SetIp(const char* text) {
    if (text == nullptr) {
        NET_LOG(3, "this:%p %s : SetIp failed! Invalid parameter, ipstr :%s\n", static_cast<void*>(this),
                NET_FN, "(null)");
        return -1;
    }
    sockaddr_in6 parsed{};
    if (!parseLiteral(text, parsed)) {
        // The lookup result overwrites the whole structure, so the current port is saved and put
        // back, already in network order.
        uint16_t savedPort = addr().sin6_port;
        sockaddr_in6 found{};
        if (!CGetHostByName::LookupIPv6OrMapped(text, found, CGetHostByName::kLimitMs)) {
            return -1;
        }
        addr() = found;
        addr().sin6_port = savedPort;
        return 0;
    }
    addr() = parsed;
    if (std::strlen(text) >= 4 && strncasecmp(text, "fe80", 4) == 0) {
        int scope = getIFScopeID(text);
        // Without a match, the scope id that the literal itself named, or 0, stays in place and
        // SetIp still succeeds.
        if (scope > 0) {
            addr().sin6_scope_id = static_cast<uint32_t>(scope);
        } else {
            NET_LOG(3, "this:%p %s : getIFScopeID failed! Invalid scope_id :%d, ipstr: %s\n",
                    static_cast<void*>(this), NET_FN, scope, text);
        }
    }
    return 0;
}

// Finds the owner by writing each local IPv6 address as text and comparing. Null text gives -1,
// while a failed interface listing gives 0, the same as no match.
int CSockAddrIPv6::getIFScopeID(const char* text) const {
    if (text == nullptr) {
        NET_LOG(3, "this:%p %s : getIFScopeID failed! Invalid parameter, ipstr :%s\n",
                static_cast<const void*>(this), NET_FN, "(null)");
        return -1;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        netTakeErrno();
        NET_LOG(3, "this:%p %s, Call to GetAdaptersAddresses failed, Error: %s\n",
                static_cast<const void*>(this), NET_FN, netErrorText(netGetLastError()).c_str());
        return 0;
    }
    int result = 0;
    size_t length = std::strlen(text);
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may list interfaces without an address, so the null test must come before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET6) {
            continue;
        }
        const auto* six = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
        // The longest IPv6 text is 45 characters, so 48 bytes also hold the terminator.
        char buffer[48];
        if (inet_ntop_b(NET_AF_INET6, six->sin6_addr.s6_addr, buffer, sizeof(buffer)) == nullptr) {
            continue;
        }
        // Apart from letter case, the text must be spelled exactly as inet_ntop_b writes it. The
        // loop goes on after a match, so the last interface listed wins if several hold the
        // address.
        if (std::strlen(buffer) == length && strncasecmp(buffer, text, length) == 0) {
            result = static_cast<int>(if_nametoindex(entry->ifa_name));
        }
    }
    freeifaddrs(list);
    return result;
}

// A raw structure of another family is refused before the copy, leaving the stored address as it
// was.
int CSockAddrIPv6::SetAddr(const sockaddr_in6* raw) {
    if (raw == nullptr || raw->sin6_family != AF_INET6) {
        return -1;
    }
    std::memcpy(&addr(), raw, sizeof(sockaddr_in6));
    return 0;
}

sockaddr_in6* CSockAddrIPv6::GetAddr(sockaddr_in6* out) const {
    if (out == nullptr) {
        NET_LOG(3, "%s : GetAddr failed! Invalid parameter, data:%p\n", NET_FN, static_cast<void*>(out));
        return nullptr;
    }
    std::memcpy(out, &addr(), sizeof(sockaddr_in6));
    return out;
}

sockaddr* CSockAddrIPv6::GetAddr(sockaddr* out) const {
    return reinterpret_cast<sockaddr*>(GetAddr(reinterpret_cast<sockaddr_in6*>(out)));
}

int CSockAddrIPv6::GetPort() const {
    return ntohs(addr().sin6_port);
}

bool CSockAddrIPv6::IsValid() const {
    // Needs both a nonzero port and a nonzero address: the any address with port 80 is invalid,
    // and so is a real address with port 0.
    static const in6_addr kZero{};
    if (addr().sin6_port != 0 && std::memcmp(&addr().sin6_addr, &kZero, sizeof(kZero)) != 0) {
        return true;
    }
    NET_LOG(2, "this:%p %s :Invalid addr: m_addr.sin6_port:%u \n", static_cast<const void*>(this), NET_FN,
            static_cast<unsigned>(ntohs(addr().sin6_port)));
    return false;
}

}  // namespace NetFramework
}  // namespace General
