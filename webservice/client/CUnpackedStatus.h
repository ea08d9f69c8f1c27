#pragma once
// State 0: connected with the caller's request. On the first writable event the caller prepares its
// request; then the bytes go out in state 2.
#include "webservice/client/CConnectedStatus.h"

namespace HttpServer {

class CUnpackedStatus final : public CConnectedStatus {
  public:
    using CConnectedStatus::CConnectedStatus;

  private:
    int prepareRequest() override;
};

}  // namespace HttpServer
