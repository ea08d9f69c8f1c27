#pragma once
// The process-wide table from state number to the creator of that state, filled at library load:
// 0 CUnpackedStatus, 1 CUnAuthorizedStatus, 2 CSendingDataStatus, 3 CReceivingDataStatus.
#include "webservice/client/IHttpStatus.h"

namespace HttpServer {

class CHttpClient;

using StatusCreator = IHttpStatus* (*)(CHttpClient& client);

// A later registration for the same number replaces the earlier one; always true.
bool RegisterStatusCreator(int number, StatusCreator creator);
// A new state bound to the client; null for an unknown number.
IHttpStatus* CreateStatusObject(int number, CHttpClient& client);

}  // namespace HttpServer
