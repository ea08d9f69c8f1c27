/*
 * Pushes a whole buffer through a stream that may take it in pieces, polling the socket whenever
 * nothing could be sent.
 */
#include "webservice/StreamSend.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "webservice/IHttpSteam.h"

namespace HttpServer {

bool SendAll(IHttpSteam& stream, const char* data, size_t length, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so progress does not extend it. The clock is compared only after a send of 0: a
    // stream that keeps taking bytes is not cut off.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < length) {
        const int chunk = static_cast<int>(std::min<size_t>(length - done, INT_MAX));
        const int sent = stream.send(data + done, chunk);
        if (sent < 0) {
            return false;
        }
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd waiting{stream.getHandle(), POLLOUT, 0};
        // A poll that times out returns 0 and is no error here: the loop tries one more send
        // before the deadline check ends it.
        if (waiting.fd < 0 || poll(&waiting, 1, static_cast<int>(left)) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace HttpServer
