#include "webservice/client/CUnAuthorizedStatus.h"

#include "webservice/client/CHttpClient.h"

namespace HttpServer {

void CUnAuthorizedStatus::enter() {
    ran_ = false;
    code_ = CHttpClient::kCodeOk;
    client_.sending().reset();
}

int CUnAuthorizedStatus::onInput() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

int CUnAuthorizedStatus::onException() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

int CUnAuthorizedStatus::onTimeout() {
    return code_ = 2;
}

int CUnAuthorizedStatus::onOutput() {
    if (ran_) {
        return code_ = CHttpClient::kCodeReceiveFailed;
    }
    const int status = client_.connectStatus();
    if (status == -1) {
        return CHttpClient::kCodeOk;
    }
    if (status == -2) {
        return code_ = CHttpClient::kCodeConnectFailed;
    }
    ran_ = true;
    client_.sending().reset();
    if (client_.buildResendRequest() < 0) {
        return code_ = CHttpClient::kCodeBuildFailed;
    }
    client_.goToState(CHttpClient::kSendingData);
    return CHttpClient::kCodeOk;
}

void CUnAuthorizedStatus::reportResult(int progress) {
    client_.report(progress, code_, "");
}

}  // namespace HttpServer
