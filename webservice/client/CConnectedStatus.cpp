/*
 * Waits for a pending connect to settle, then has the subclass build the request once and moves
 * the client on to sending.
 */
#include "webservice/client/CConnectedStatus.h"

#include "webservice/client/CHttpClient.h"

namespace HttpServer {

void CConnectedStatus::enter() {
    ran_ = false;
    code_ = CHttpClient::kCodeOk;
    client_.sending().reset();
}

int CConnectedStatus::onTimeout() {
    return code_ = 2;
}

int CConnectedStatus::onOutput() {
    if (ran_) {
        return code_ = CHttpClient::kCodeReceiveFailed;
    }
    const int status = client_.connectStatus();
    // -1 is taken as still pending: ran_ and code_ stay as they are, so the next writable event
    // asks again.
    if (status == -1) {
        return CHttpClient::kCodeOk;
    }
    if (status == -2) {
        return code_ = CHttpClient::kCodeConnectFailed;
    }
    ran_ = true;
    client_.sending().reset();
    if (prepareRequest() < 0) {
        return code_ = CHttpClient::kCodeBuildFailed;
    }
    client_.goToState(CHttpClient::kSendingData);
    return CHttpClient::kCodeOk;
}

}  // namespace HttpServer
