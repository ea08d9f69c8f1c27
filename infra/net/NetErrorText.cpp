/*
 * Turns the socket error of the calling thread and the queued OpenSSL errors into text.
 */
#include "infra/net/NetErrorText.h"

#include <openssl/err.h>

#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

std::string getErrString() {
    return netErrorText(netGetLastError());
}

std::string getSslErrString() {
    std::string text;
    // ERR_get_error removes the entry it returns, and 0 means that the queue is empty, which ends
    // the loop.
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        char buffer[512];
        ERR_error_string_n(code, buffer, sizeof(buffer));
        if (!text.empty()) {
            text += "; ";
        }
        text += buffer;
    }
    return text;
}

}  // namespace NetFramework
}  // namespace General
