#pragma once
// State 3: reads the reply. The head is collected until it ends, within kHeadSize bytes and one time
// limit, and read as HTTP is (ReplyHead): a 200 goes to the sink from its status line on, in the
// usual spelling of its names; a 401 or 302 is handed back to the client; any other status, and a
// head that is refused, ends the request at once with the reason as its text.
#include <cstdint>
#include <string>
#include <vector>

#include "webservice/client/IHttpStatus.h"

namespace HttpServer {

class CHttpClient;

class CReceivingDataStatus final : public IHttpStatus {
  public:
    static constexpr int kReceiveSize = 524288;
    static constexpr int kReadSize = 204800;
    static constexpr int kHeadSize = 65536;
    static constexpr int64_t kHeadTimeLimitUs = 10000000;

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
    // Fails the request with `why` as the result's text.
    int refuse(const std::string& why);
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
