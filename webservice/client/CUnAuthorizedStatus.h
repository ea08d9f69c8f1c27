#pragma once
// State 1: connected again after a challenge or a redirect. On the first writable event the client
// builds what it resends (the Authorization is added here); then the bytes go out in state 2.
#include "webservice/client/IHttpStatus.h"

namespace HttpServer {

class CHttpClient;

class CUnAuthorizedStatus final : public IHttpStatus {
  public:
    explicit CUnAuthorizedStatus(CHttpClient& client) : client_(client) {}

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
