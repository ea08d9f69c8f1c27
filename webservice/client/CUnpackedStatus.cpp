#include "webservice/client/CUnpackedStatus.h"

#include "webservice/client/CHttpClient.h"

namespace HttpServer {

void CUnpackedStatus::enter() {
    ran_ = false;
    code_ = CHttpClient::kCodeOk;
    client_.sending().reset();
}

int CUnpackedStatus::onInput() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

int CUnpackedStatus::onException() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

int CUnpackedStatus::onTimeout() {
    return code_ = 2;
}

int CUnpackedStatus::onOutput() {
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
    if (client_.runPrepare() < 0) {
        return code_ = CHttpClient::kCodeBuildFailed;
    }
    client_.goToState(CHttpClient::kSendingData);
    return CHttpClient::kCodeOk;
}

void CUnpackedStatus::reportResult(int progress) {
    client_.report(progress, code_, "");
}

}  // namespace HttpServer
