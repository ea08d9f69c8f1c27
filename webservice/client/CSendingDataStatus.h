#pragma once
// State 2: sends the request, one send per writable event, taking the bytes from the request source
// in pieces of up to 524,288 bytes; when the source has no more, the client waits for the reply.
#include "webservice/client/IHttpStatus.h"

namespace HttpServer {

class CHttpClient;

class CSendingDataStatus final : public IHttpStatus {
  public:
    explicit CSendingDataStatus(CHttpClient& client) : client_(client) {}

    void enter() override { code_ = 0; }
    int onInput() override;
    int onException() override;
    int onOutput() override;
    int onTimeout() override;
    bool isFinished() override { return false; }
    void reportResult(int progress) override;

  private:
    CHttpClient& client_;
    int code_ = 0;
};

}  // namespace HttpServer
