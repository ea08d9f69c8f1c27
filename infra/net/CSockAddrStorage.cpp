/*
 * Keeps an address of either family together with the text it came from. SetIp is the central
 * step: it chooses the family, fills the matching structure and applies the remembered port, while
 * SetAddr turns a raw structure into text and goes the same way. The family field decides which
 * structure GetAddr and GetAddrLen use. The port lives in host order in the store and in network
 * order in the structures, so it can be set before or after the text.
 */
#include "infra/net/CSockAddrStorage.h"

#include <arpa/inet.h>

#include <cstring>

#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrIPv6.h"
#include "infra/net/InetNtop.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

CSockAddrStorage::CSockAddrStorage() : CSockAddr(SOCKADDR_TYPE_STORAGE) {
    m_data = new Store{};
}

CSockAddrStorage::CSockAddrStorage(const char* text, int port) : CSockAddrStorage() {
    if (SetIp(text) == 0) {
        SetPort(port);
    }
}

CSockAddrStorage::~CSockAddrStorage() {
    delete static_cast<Store*>(m_data);
}

int CSockAddrStorage::SetIp(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    Store& s = store();
    // strncpy does not terminate a text that fills the buffer, hence the explicit zero; at most
    // 127 characters are kept.
    std::strncpy(s.text, text, sizeof(s.text) - 1);
    s.text[sizeof(s.text) - 1] = '\0';
    bool hasColon = std::strchr(text, ':') != nullptr;
    // Without a colon the text cannot be an IPv6 literal, so IPv4 goes first and a host name with
    // both families ends up as IPv4.
    if (!hasColon) {
        in_addr four{};
        if (CSockAddrIPv4::ParseIp(text, four) == 0) {
            s.setKind = kIPv4Text;
            s.family = kFamilyIPv4;
            s.addr4 = sockaddr_in{};
            s.addr4.sin_family = AF_INET;
            s.addr4.sin_addr = four;
            s.addr4.sin_port = htons(s.port);
            return 0;
        }
    }
    // Reached by texts with a colon and by names that gave no IPv4 address; such a name may wait
    // through further lookups.
    CSockAddrIPv6 six;
    if (six.SetIp(text) != 0) {
        // A failed text leaves nothing that could pass for the old address.
        s.setKind = kUnset;
        s.family = kFamilyUnset;
        return -1;
    }
    six.GetAddr(&s.addr6);
    s.addr6.sin6_family = AF_INET6;
    s.addr6.sin6_port = htons(s.port);
    s.family = kFamilyIPv6;
    in_addr mapped{};
    // The kind describes the text, not the structure in use: ::ffff:a.b.c.d gets kIPv4Text with
    // family 2, and other IPv6 literals get kIPv6Text with family 2.
    s.setKind = hasColon && CSockAddrIPv4::ParseIp(text, mapped) == 0 ? kIPv4Text : kIPv6Text;
    return 0;
}

int CSockAddrStorage::SetPort(int port) {
    Store& s = store();
    // With no family yet, the port is only remembered and a later SetIp writes it into the
    // structure.
    s.port = static_cast<uint16_t>(port);
    if (s.family == kFamilyIPv4) {
        s.addr4.sin_port = htons(s.port);
    } else if (s.family == kFamilyIPv6) {
        s.addr6.sin6_port = htons(s.port);
    }
    return 0;
}

// Only address bytes and port are taken over; a scope id in raw is not read, and SetIp works it
// out again for fe80 addresses.
int CSockAddrStorage::SetAddr(const sockaddr* raw) {
    if (raw == nullptr) {
        return -1;
    }
    char text[128];
    const unsigned char* bytes = nullptr;
    int family = 0;
    int port = 0;
    if (raw->sa_family == AF_INET) {
        const auto* four = reinterpret_cast<const sockaddr_in*>(raw);
        bytes = reinterpret_cast<const unsigned char*>(&four->sin_addr);
        family = NET_AF_INET;
        port = ntohs(four->sin_port);
    } else if (raw->sa_family == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(raw);
        bytes = six->sin6_addr.s6_addr;
        family = NET_AF_INET6;
        port = ntohs(six->sin6_port);
    } else {
        return -1;
    }
    store().port = static_cast<uint16_t>(port);
    if (inet_ntop_b(family, bytes, text, sizeof(text)) == nullptr) {
        NET_LOG(3, "this:%p inet_ntop_b error:%d, %s\n", static_cast<void*>(this), netGetLastError(),
                netErrorText(netGetLastError()).c_str());
        return -1;
    }
    if (SetIp(text) != 0) {
        return -1;
    }
    return SetPort(port);
}

char* CSockAddrStorage::GetIpString(char* buffer, unsigned size) const {
    const Store& s = store();
    // A 9-character text needs a size of at least 10. Size 0 also fails here, so size - 1 below
    // cannot wrap. The result is the text as given, so a host name stays a name.
    if (buffer == nullptr || s.setKind == kUnset || std::strlen(s.text) >= size) {
        return nullptr;
    }
    std::strncpy(buffer, s.text, size - 1);
    buffer[size - 1] = '\0';
    return buffer;
}

int CSockAddrStorage::GetPort() const {
    return IsValid() ? store().port : 0;
}

int CSockAddrStorage::GetFamily() const {
    return IsValid() ? store().family : kFamilyUnset;
}

// The buffer behind out must have room for a sockaddr_in6, which is larger than a plain sockaddr.
sockaddr* CSockAddrStorage::GetAddr(sockaddr* out) const {
    if (out == nullptr) {
        return nullptr;
    }
    const Store& s = store();
    if (s.family == kFamilyIPv4) {
        std::memcpy(out, &s.addr4, sizeof(s.addr4));
        return out;
    }
    if (s.family == kFamilyIPv6) {
        std::memcpy(out, &s.addr6, sizeof(s.addr6));
        return out;
    }
    return nullptr;
}

int CSockAddrStorage::GetAddrLen() const {
    if (store().family == kFamilyIPv4) {
        return static_cast<int>(sizeof(sockaddr_in));
    }
    if (store().family == kFamilyIPv6) {
        return static_cast<int>(sizeof(sockaddr_in6));
    }
    return 0;
}

bool CSockAddrStorage::IsValid() const {
    const Store& s = store();
    return (s.family == kFamilyIPv4 || s.family == kFamilyIPv6) && s.text[0] != '\0';
}

}  // namespace NetFramework
}  // namespace General
