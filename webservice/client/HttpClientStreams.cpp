#include "webservice/client/HttpClientStreams.h"

#include "webservice/CHttpStream.h"
#include "webservice/client/CClientSslStream.h"

namespace HttpServer {

using CClientTlsHttpStream = CHttpStream<CClientSslStream, 1>;

IHttpSteam* CreateHttpClientStream(int socketType) {
    IHttpSteam* stream = CreateClientStream(socketType);
    if (stream == nullptr && (socketType == 1 || socketType == 2)) {
        // The shared factory offers no TLS stream: the client brings its own. No client certificate
        // is sent; the peer's is verified only for type 2 (the client names the host it expects).
        stream = new CClientTlsHttpStream;
    }
    return stream;
}

}  // namespace HttpServer
