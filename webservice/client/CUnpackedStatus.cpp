/*
 * Fills the connected state's preparation step with the caller's own.
 */
#include "webservice/client/CUnpackedStatus.h"

#include "webservice/client/CHttpClient.h"

namespace HttpServer {

int CUnpackedStatus::prepareRequest() {
    return client_.runPrepare();
}

}  // namespace HttpServer
