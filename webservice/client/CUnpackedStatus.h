#pragma once
// State 0: connected with the caller's request. On the first writable event the caller prepares its
// request; then the bytes go out in state 2.
#include "webservice/client/IHttpStatus.h"

namespace HttpServer {

class CHttpClient;

class CUnpackedStatus final : public IHttpStatus {
  public:
    explicit CUnpackedStatus(CHttpClient& client) : client_(client) {}

    void enter() override;
    int onInput() override;
    int onException() override;
    int onOutput() override;
    int onTimeout() override;
    bool isFinished() override { return false; }
    void reportResult(int progress) override;

  private:
    CHttpClient& client_;
    bool ran_ = false;
    int code_ = 0;
};

}  // namespace HttpServer
