#pragma once
// One plain HTTP connection: every read is taken as one whole request for a picture file and
// answered with one reply. The connection is never closed from here; the peer decides.
#include <string>

#include "framework/SharedPtr.h"
#include "webservice/CPictureService.h"
#include "webservice/CScreenService.h"
#include "webservice/IHttpSteam.h"
#include "webservice/IRequestHandler.h"

namespace HttpServer {

struct CServiceConfig;

class CHttpRequstHandler final : public IRequestHandler {
  public:
    // servicePort: the port the service listens on, which the Host header of screen requests names.
    CHttpRequstHandler(Foundation::CSharedPtr<IHttpSteam> stream, const CServiceConfig& config,
                       int servicePort = 0);

    bool handshake(const char* key) override { return true; }
    void sendMsg(int flag, const char* data, int* length) override;
    int handleMsg(const char* data, int* length) override;
    bool setRootPath(const char* folder) override;

    // Sends a whole reply; -1 without a stream or when it could not go out, else its length.
    int sendData(const char* reply, int length);

  private:
    Foundation::CSharedPtr<IHttpSteam> stream_;
    CPictureService pictures_;
    CScreenService screen_;
    int sendTimeoutMs_;
};

}  // namespace HttpServer
