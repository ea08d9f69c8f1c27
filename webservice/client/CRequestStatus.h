#pragma once
// What the states that send a request share: input or an exception before the reply fails the
// request, the state never finishes by itself, and its result is its own code.
#include "webservice/client/IHttpStatus.h"

namespace HttpServer {

class CHttpClient;

class CRequestStatus : public IHttpStatus {
  public:
    explicit CRequestStatus(CHttpClient& client) : client_(client) {}

    int onInput() override;
    int onException() override;
    bool isFinished() override { return false; }
    void reportResult(int progress) override;

  protected:
    CHttpClient& client_;
    int code_ = 0;
};

}  // namespace HttpServer
