#include "webservice/client/HttpClientStreams.h"

#include "webservice/CHttpStream.h"
#include "webservice/client/CClientSslStream.h"

namespace HttpServer {

using CClientTlsHttpStream = CHttpStream<CClientSslStream, 1>;

IHttpSteam* CreateHttpClientStream(int socketType) {
    IHttpSteam* stream = CreateClientStream(socketType);
    if (stream == nullptr && socketType == 1) {
        // The shared factory offers no TLS stream: the client brings its own. The peer's certificate
        // is not verified (devices present their own self-made ones) and no client certificate is sent.
        stream = new CClientTlsHttpStream;
    }
    return stream;
}

}  // namespace HttpServer
