#pragma once
// States 0 and 1: connected, waiting for the first writable event. Then the request is made
// (prepareRequest) once, and the bytes go out in state 2.
#include "webservice/client/CRequestStatus.h"

namespace HttpServer {

class CConnectedStatus : public CRequestStatus {
  public:
    using CRequestStatus::CRequestStatus;

    void enter() override;
    int onOutput() override;
    int onTimeout() override;

  protected:
    // Fills what state 2 sends; negative when it cannot be made.
    virtual int prepareRequest() = 0;

  private:
    bool ran_ = false;
};

}  // namespace HttpServer
