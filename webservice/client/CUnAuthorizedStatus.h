#pragma once
// State 1: connected again after a challenge or a redirect. On the first writable event the client
// builds what it resends (the Authorization is added here); then the bytes go out in state 2.
#include "webservice/client/CConnectedStatus.h"

namespace HttpServer {

class CUnAuthorizedStatus final : public CConnectedStatus {
  public:
    using CConnectedStatus::CConnectedStatus;

  private:
    int prepareRequest() override;
};

}  // namespace HttpServer
