#pragma once
// Abstract socket address: a kind code and the family data that the subclass allocates.
#include <sys/socket.h>

namespace General {
namespace NetFramework {

class CSockAddr {
  public:
    enum Kind : int {
        SOCKADDR_TYPE_NONE = 0,
        SOCKADDR_TYPE_IPV4 = 1,
        SOCKADDR_TYPE_IPV6 = 2,
        SOCKADDR_TYPE_STORAGE = 3
    };

    CSockAddr() = default;
    virtual ~CSockAddr() = default;
    CSockAddr(const CSockAddr&) = delete;
    CSockAddr& operator=(const CSockAddr&) = delete;

    virtual sockaddr* GetAddr(sockaddr* out) const = 0;
    virtual int GetAddrLen() const = 0;
    virtual bool IsValid() const = 0;

    int GetType() const { return m_type; }
    // The family a socket operation uses: the kind for kinds 1 and 2, the stored family for kind 3.
    int GetSockFamily() const;

  protected:
    explicit CSockAddr(int type) : m_type(type) {}

    int m_type = SOCKADDR_TYPE_NONE;
    void* m_data = nullptr;
};

}  // namespace NetFramework
}  // namespace General
