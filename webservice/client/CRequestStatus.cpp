/*
 * Common failure answers of the sending states: each stores its code, which reportResult later
 * passes on with an empty text.
 */
#include "webservice/client/CRequestStatus.h"

#include "webservice/client/CHttpClient.h"

namespace HttpServer {

int CRequestStatus::onInput() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

int CRequestStatus::onException() {
    return code_ = CHttpClient::kCodeReceiveFailed;
}

void CRequestStatus::reportResult(int progress) {
    client_.report(progress, code_, "");
}

}  // namespace HttpServer
