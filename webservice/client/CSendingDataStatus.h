#pragma once
// State 2: sends the request, one send per writable event, taking the bytes from the request source
// in pieces of up to 524,288 bytes; when the source has no more, the client waits for the reply.
#include "webservice/client/CRequestStatus.h"

namespace HttpServer {

class CSendingDataStatus final : public CRequestStatus {
  public:
    using CRequestStatus::CRequestStatus;

    void enter() override { code_ = 0; }
    int onOutput() override;
    int onTimeout() override;
};

}  // namespace HttpServer
