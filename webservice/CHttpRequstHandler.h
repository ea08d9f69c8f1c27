#pragma once
// One plain HTTP connection: the session hands it one whole request at a time (head and body), in
// the order they arrived, and each is answered with one reply queued on the connection's outbound
// queue. The connection is never closed from here; the peer decides.
#include <string>

#include "webservice/COutboundQueue.h"
#include "webservice/CPictureService.h"
#include "webservice/CScreenService.h"
#include "webservice/IRequestHandler.h"

namespace HttpServer {

struct CServiceConfig;

class CHttpRequstHandler final : public IRequestHandler {
  public:
    // servicePort: the port the service listens on, which the Host header of screen requests names.
    CHttpRequstHandler(COutboundQueue& outbound, const CServiceConfig& config, int servicePort = 0);

    bool handshake(const char* key) override { return true; }
    void sendMsg(int flag, const char* data, int* length) override;
    int handleMsg(const char* data, int* length) override;
    bool setRootPath(const char* folder) override;

    // Queues a whole reply; -1 when the queue takes no more, else its length.
    int sendData(const char* reply, int length);

  private:
    COutboundQueue& outbound_;
    CPictureService pictures_;
    CScreenService screen_;
};

}  // namespace HttpServer
