#pragma once
// State 3: reads the reply. The header is collected until it ends; a 200 goes to the sink from its
// status line on, a 401 or 302 is handed back to the client, anything else accumulates until the
// peer closes or the buffer is full.
#include <vector>

#include "webservice/client/IHttpStatus.h"

namespace HttpServer {

class CHttpClient;

class CReceivingDataStatus final : public IHttpStatus {
  public:
    static constexpr int kReceiveSize = 524288;
    static constexpr int kReadSize = 204800;

    explicit CReceivingDataStatus(CHttpClient& client);

    void enter() override;
    int onInput() override;
    int onException() override;
    int onOutput() override;
    int onTimeout() override;
    bool isFinished() override { return done_; }
    void reportResult(int progress) override;

  private:
    enum Phase : int { kNew = 0, kHeader = 1, kBody = 2 };

    int readHeader();
    int readBody();
    int onHeaderComplete();
    void clear();

    CHttpClient& client_;
    // One byte more than is ever filled, so the text received so far always ends with a zero.
    std::vector<char> buffer_ = std::vector<char>(kReceiveSize + 1, 0);
    int count_ = 0;
    int phase_ = kNew;
    int code_ = 0;
    bool done_ = false;
};

}  // namespace HttpServer
