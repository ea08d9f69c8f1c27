/*
 * Declares the one registry through which socket code finds the status record behind a descriptor
 * or an object. Records are shared, so a found one outlives its removal from a map.
 */
#pragma once
// The process-wide registry of socket descriptors, socket objects and listening sockets.
#include <map>

#include "infra/base/CMutex.h"
#include "infra/base/CReadWriteMutex.h"
#include "infra/net/CListenSocketStatus.h"
#include "infra/net/CSocketStatus.h"
#include "infra/net/TSharedPtr.h"

namespace General {
namespace NetFramework {

class CSock;

class CSockManager {
  public:
    using StatusPtr = Memory::TSharedPtr<CSocketStatus>;
    using ListenStatusPtr = Memory::TSharedPtr<CListenSocketStatus>;

    static CSockManager& instance();

    int insertValueByFD(int fd, const StatusPtr& status);
    int insertValueBySock(const CSock* sock, const StatusPtr& status);
    int insertValueByListenFD(int fd, const ListenStatusPtr& status);
    int findValueByFD(int fd, StatusPtr& out);
    int findValueBySock(const CSock* sock, StatusPtr& out);
    int findValueByListenFD(int fd, ListenStatusPtr& out);
    int setValueBySock(const CSock* sock, const StatusPtr& status);
    int eraseValueByFD(int fd);
    int eraseValueBySock(const CSock* sock);
    int eraseValueByListenFD(int fd);

  private:
    CSockManager() = default;

    // Guards m_fdStatus; this is a plain mutex, so even lookups by descriptor exclude each other.
    Infra::CMutex m_fdMutex;
    Infra::CReadWriteMutex m_sockMutex;
    Infra::CReadWriteMutex m_listenMutex;
    std::map<int, StatusPtr> m_fdStatus;
    // Keys are bare pointers that own nothing. An object has to be erased before it dies, or a new
    // one at the same address would find the old status.
    std::map<const CSock*, StatusPtr> m_sockStatus;
    std::map<int, ListenStatusPtr> m_listenStatus;
};

}  // namespace NetFramework
}  // namespace General
