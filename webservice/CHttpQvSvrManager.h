#pragma once
// The sessions of one listening server. An accepted connection is pending until its first request
// head is whole: the manager reads it, within the request-head time limit counted from the accept,
// and keeps at most the pending-connection limit of such connections (a new one closes the
// oldest). A whole head makes the connection a session, which answers it. At most 20 WebSocket
// sessions live at once: while they do, new connections are refused, and a handshake that finds
// every slot taken meanwhile gets 503. Picture connections and pending ones take no slot. A
// session leaves the list once its message reached the manager.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "framework/SharedPtr.h"
#include "infra/net/CNetHandler.h"
#include "webservice/CSessionSlots.h"
#include "webservice/IHttpSteam.h"

namespace HttpServer {

class CHttpQvSession;

class CHttpQvSvrManager final : public General::NetFramework::CNetHandler {
  public:
    static constexpr size_t kSessionLimit = 20;

    explicit CHttpQvSvrManager(int serverId);

    // 0 when the stream waits for its first request head; -1 when it is refused (the caller's last
    // reference then closes it).
    int addStream(Foundation::CSharedPtr<IHttpSteam> stream);
    // Closes every pending stream and every session; afterwards every stream is refused.
    void closeAll();

    void setRootPath(const std::string& folder);
    void setServicePort(int port) { servicePort_.store(port); }
    // The listed sessions, closed ones whose message is still on its way included.
    size_t sessionCount();
    // Connections whose first request head has not come whole yet.
    size_t pendingCount();

    int handle_input(int fd) override;
    int handle_exception(int fd) override;
    int handle_input_timeout(int fd) override;
    int handle_message(int senderId, int messageType, int attachment) override;
    int handle_close(General::NetFramework::CNetHandler* handler) override;

  private:
    struct PendingConnection {
        Foundation::CSharedPtr<IHttpSteam> stream;
        std::string received;  // the first request so far, blank lines before it left out
        int64_t deadlineMs = 0;  // monotonic: the head must be whole by then
    };
    // In accept order, the oldest first.
    using PendingList = std::list<PendingConnection>;

    ~CHttpQvSvrManager() override = default;
    int makeSession(Foundation::CSharedPtr<IHttpSteam> stream, std::string firstBytes);
    int dropStream(int fd);
    // Removes the socket from the reactor and forgets the connection (the last reference closes it).
    void dropPendingLocked(PendingList::iterator connection);
    // Reads what the socket holds, up to the head limit; false when the peer closed or failed.
    static bool readPending(PendingConnection& connection, size_t maxHeadBytes);
    static bool headArrived(const std::string& received, size_t maxHeadBytes);

    int serverId_;
    std::mutex listMutex_;
    // Each listed session carries one reference of the manager, so it stays alive while listed.
    std::list<std::pair<int, CHttpQvSession*>> sessions_;
    std::shared_ptr<CSessionSlots> slots_ = std::make_shared<CSessionSlots>(kSessionLimit);
    std::mutex pendingMutex_;
    PendingList pending_;
    std::unordered_map<int, PendingList::iterator> pendingByFd_;
    std::atomic<bool> closing_{false};
    std::mutex rootMutex_;
    std::string rootFolder_;
    std::atomic<int> servicePort_{0};
};

}  // namespace HttpServer
