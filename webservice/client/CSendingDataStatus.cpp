/*
 * Moves the request from its source to the stream through the client's send buffer, whose counters
 * persist between writable events.
 */
#include "webservice/client/CSendingDataStatus.h"

#include <cstring>

#include "webservice/client/CHttpClient.h"

namespace HttpServer {

int CSendingDataStatus::onTimeout() {
    return code_ = CHttpClient::kCodeSendFailed;
}

int CSendingDataStatus::onOutput() {
    CHttpClient::SendBuffer& buffer = client_.sending();
    // Refills only when the last piece is fully sent. A source of 600000 bytes gives pieces of
    // 524288 and 75712, then 0, which ends the request.
    if (buffer.sent >= buffer.filled) {
        std::memset(buffer.bytes.data(), 0, buffer.bytes.size());
        const int taken =
            client_.readRequestBytes(buffer.taken, buffer.bytes.data(), CHttpClient::kBufferSize);
        if (taken < 0 || taken > CHttpClient::kBufferSize) {
            // A source that fails or claims more than it was given cannot make a request.
            return code_ = CHttpClient::kCodeBuildFailed;
        }
        buffer.taken += taken;
        buffer.filled = taken;
        buffer.sent = 0;
    }
    if (buffer.filled == 0) {
        // Write events stop before the switch, because state 3 sets its own watch on entry.
        client_.unwatch(CHttpClient::kMaskWriteExcept);
        client_.goToState(CHttpClient::kReceivingData);
        return CHttpClient::kCodeOk;
    }
    const int sent = client_.stream()->send(buffer.bytes.data() + buffer.sent, buffer.filled - buffer.sent);
    if (sent < 0) {
        return code_ = CHttpClient::kCodeSendFailed;
    }
    // A short send just advances the counter; the next writable event sends the rest.
    buffer.sent += sent;
    return CHttpClient::kCodeOk;
}

}  // namespace HttpServer
