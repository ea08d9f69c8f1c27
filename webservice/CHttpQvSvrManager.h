#pragma once
// The sessions of one listening server: accepted streams wait here for their first data (at most
// the request-head time limit, 10 s by default), then become sessions; at most 20 sessions live at
// once. A session stops counting against that limit when it closes; it leaves the list once its
// message reached the manager.
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "framework/SharedPtr.h"
#include "infra/net/CNetHandler.h"
#include "webservice/IHttpSteam.h"

namespace HttpServer {

class CHttpQvSession;

class CHttpQvSvrManager final : public General::NetFramework::CNetHandler {
  public:
    static constexpr size_t kSessionLimit = 20;

    explicit CHttpQvSvrManager(int serverId);

    // 0 when the stream waits for its first data; -1 when it is refused (the caller's last
    // reference then closes it).
    int addStream(Foundation::CSharedPtr<IHttpSteam> stream);
    // Closes every pending stream and every session; afterwards every stream is refused.
    void closeAll();

    void setRootPath(const std::string& folder);
    void setServicePort(int port) { servicePort_.store(port); }
    // The listed sessions, closed ones whose message is still on its way included.
    size_t sessionCount();

    int handle_input(int fd) override;
    int handle_exception(int fd) override;
    int handle_input_timeout(int fd) override;
    int handle_message(int senderId, int messageType, int attachment) override;
    int handle_close(General::NetFramework::CNetHandler* handler) override;

  private:
    ~CHttpQvSvrManager() override = default;
    int makeSession(Foundation::CSharedPtr<IHttpSteam> stream);
    int dropStream(int fd);

    int serverId_;
    std::mutex listMutex_;
    // Each listed session carries one reference of the manager, so it stays alive while listed.
    std::list<std::pair<int, CHttpQvSession*>> sessions_;
    // Sessions made and not closed yet; each session takes itself off when it closes.
    std::shared_ptr<std::atomic<size_t>> openSessions_ = std::make_shared<std::atomic<size_t>>(0);
    std::mutex pendingMutex_;
    std::map<int, Foundation::CSharedPtr<IHttpSteam>> pending_;
    std::atomic<bool> closing_{false};
    std::mutex rootMutex_;
    std::string rootFolder_;
    std::atomic<int> servicePort_{0};
};

}  // namespace HttpServer
