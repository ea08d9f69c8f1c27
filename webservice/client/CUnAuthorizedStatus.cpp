/*
 * Fills the connected state's preparation step with the client's rebuilt request.
 */
#include "webservice/client/CUnAuthorizedStatus.h"

#include "webservice/client/CHttpClient.h"

namespace HttpServer {

int CUnAuthorizedStatus::prepareRequest() {
    return client_.buildResendRequest();
}

}  // namespace HttpServer
