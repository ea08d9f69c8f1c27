/*
 * Holds an IPv4 endpoint in a heap-allocated sockaddr_in, filled from text or from a raw
 * structure. Text goes through ParseIp, which tries literals before a blocking host lookup, and
 * its result reaches the stored structure only once parsing has succeeded. Address and port are
 * kept in network byte order. The destructor frees the structure through its real type, since the
 * base knows it only as a void pointer.
 */
#include "infra/net/CSockAddrIPv4.h"

#include <arpa/inet.h>

#include <cstring>

#include "infra/net/CGetHostByName.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {
constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
}  // namespace

CSockAddrIPv4::CSockAddrIPv4() : CSockAddr(SOCKADDR_TYPE_IPV4) {
    m_data = new sockaddr_in{};
}

// Cannot report a bad text: the structure then stays zeroed, with family and port 0.
CSockAddrIPv4::CSockAddrIPv4(const char* text, int port) : CSockAddrIPv4() {
    if (SetIp(text) == 0) {
        addr().sin_port = htons(static_cast<uint16_t>(port));
    }
}

CSockAddrIPv4::~CSockAddrIPv4() {
    delete static_cast<sockaddr_in*>(m_data);
}

int CSockAddrIPv4::ParseIp(const char* text, in_addr& address) {
    if (text == nullptr || text[0] == '\0') {
        address.s_addr = htonl(INADDR_ANY);
        return 0;
    }
    in6_addr six{};
    // Only a mapped literal carries an IPv4 address, in the last 4 of its 16 bytes; any other IPv6
    // literal fails here without a host lookup.
    if (inet_pton(AF_INET6, text, &six) == 1) {
        if (std::memcmp(six.s6_addr, kMappedPrefix, sizeof(kMappedPrefix)) != 0) {
            return -1;
        }
        std::memcpy(&address, six.s6_addr + 12, 4);
        return 0;
    }
    if (inet_pton(AF_INET, text, &address) == 1) {
        return 0;
    }
    CGetHostByName::Request request{text, NET_AF_INET, 0};
    sockaddr_in found{};
    if (!CGetHostByName::Lookup(request, &found, sizeof(found), CGetHostByName::kLimitMs)) {
        return -1;
    }
    address = found.sin_addr;
    return 0;
}

int CSockAddrIPv4::SetIp(const char* text) {
    in_addr address{};
    if (ParseIp(text, address) != 0) {
        return -1;
    }
    addr().sin_family = AF_INET;
    addr().sin_addr = address;
    return 0;
}

int CSockAddrIPv4::SetIpPort(const char* text, int port) {
    m_type = SOCKADDR_TYPE_IPV4;
    if (SetIp(text) != 0) {
        return -1;
    }
    addr().sin_port = htons(static_cast<uint16_t>(port));
    return 0;
}

// A null raw keeps the stored address and still returns 0; otherwise family, address and port are
// replaced together.
int CSockAddrIPv4::SetAddr(const sockaddr_in* raw) {
    m_type = SOCKADDR_TYPE_IPV4;
    if (raw != nullptr) {
        std::memcpy(&addr(), raw, sizeof(sockaddr_in));
    }
    return 0;
}

sockaddr_in* CSockAddrIPv4::GetAddr(sockaddr_in* out) const {
    if (out == nullptr) {
        NET_LOG(3, "%s : GetAddr failed! Invalid parameter, addr:%p\n", NET_FN, static_cast<void*>(out));
        return nullptr;
    }
    std::memcpy(out, &addr(), sizeof(sockaddr_in));
    return out;
}

sockaddr* CSockAddrIPv4::GetAddr(sockaddr* out) const {
    return reinterpret_cast<sockaddr*>(GetAddr(reinterpret_cast<sockaddr_in*>(out)));
}

int CSockAddrIPv4::GetPort() const {
    return ntohs(addr().sin_port);
}

bool CSockAddrIPv4::IsValid() const {
    // INADDR_NONE is all ones, so it needs no byte swap. Both conditions must hold: that address
    // with port 80 passes.
    if (addr().sin_addr.s_addr == INADDR_NONE && addr().sin_port == 0) {
        NET_LOG(2, "this:%p %s :Invalid addr, m_addrin.sin_port:%u \n", static_cast<const void*>(this),
                NET_FN, static_cast<unsigned>(addr().sin_port));
        return false;
    }
    return true;
}

}  // namespace NetFramework
}  // namespace General
