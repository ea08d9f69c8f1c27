/*
 * Makes plain TCP streams on the heap, owned by the caller; TLS and client types 1 and 2 get null.
 */
#include "webservice/CHttpStream.h"

namespace HttpServer {

IHttpSteam* CreateServerStream(bool tls) {
    if (tls) {
        return nullptr;
    }
    return new CPlainHttpStream;
}

IHttpSteam* CreateClientStream(int socketType) {
    if (socketType == 1 || socketType == 2) {
        return nullptr;
    }
    return new CPlainHttpStream;
}

}  // namespace HttpServer
