#pragma once
// One socket descriptor with its status in the socket registry and its blocking mode.
#include "infra/net/CSockAddr.h"

namespace General {
namespace NetFramework {

class CNetHandler;

class CSock {
  public:
    enum Type : int {
        SOCK_TYPE_STREAM = 1,
        SOCK_TYPE_SSL_STREAM = 3,
        SOCK_TYPE_ACCEPTOR = 6,
        SOCK_TYPE_PLAIN = 7,
        SOCK_TYPE_SSL_ASYNC_STREAM = 8,
    };

    CSock();
    CSock(int fd, int type);
    virtual ~CSock();
    CSock(const CSock&) = delete;
    CSock& operator=(const CSock&) = delete;

    // Registration hooks: the reactor calls them only for sockets of type 8.
    virtual int registerHook(CNetHandler* handler, int mask, int timeout, int reserved) { return 0; }
    virtual int unregisterHook(CNetHandler* handler, int mask, int reserved) { return 0; }
    virtual int removeHook(CNetHandler* handler, int reserved) { return 0; }

    int GetHandle() const { return m_sockfd; }
    int GetType() const { return m_type; }
    bool GetBlockOpt() const { return m_block; }
    void SetBlockOpt(bool block);
    int Attach(int fd);
    int Detach();
    int Close();
    int GetLocalAddr(CSockAddr* out) const;
    int GetRemoteAddr(CSockAddr* out) const;

  protected:
    // Enters the object into the socket registry with an empty status (every subclass does).
    void registerObject();
    // Enters a new status {fd, open} for a descriptor this object created or accepted.
    void adoptNewDescriptor(int fd);
    int set_block_opt();
    int real_Close();
    // Closes the descriptor alone, without the registry (used before opening a new one).
    void closeRaw();

    int m_sockfd;
    int m_type;
    bool m_block = false;
};

}  // namespace NetFramework
}  // namespace General
