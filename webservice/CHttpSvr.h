#pragma once
// The listening server: accepts connections on a loopback port and hands them to its session
// manager. Ended by close(); its handle_close deletes it once the reactor is done with it.
#include <memory>
#include <mutex>

#include "infra/net/CNetHandler.h"
#include "infra/net/CSockAcceptor.h"
#include "webservice/IHttpSvr.h"

namespace HttpServer {

class CHttpQvSvrManager;

class CHttpSvr final : public General::NetFramework::CNetHandler, public IHttpSvr {
  public:
    CHttpSvr();

    int open(const char* ip, int port, bool tls) override;
    bool close() override;
    bool setRootPath(const char* folder) override;

    int handle_input(int fd) override;
    int handle_close(General::NetFramework::CNetHandler* handler) override;

  private:
    ~CHttpSvr() override;

    // Guards the acceptor and the manager pointer between accepting (pool thread) and closing.
    std::mutex mutex_;
    std::unique_ptr<General::NetFramework::CSockAcceptor> acceptor_;
    CHttpQvSvrManager* manager_ = nullptr;
    bool tls_ = false;
    bool open_ = false;
};

}  // namespace HttpServer
