#include "infra/tools/CSslDgram.h"

#include <openssl/rand.h>

#include "infra/base/CGuard.h"
#include "infra/base/CMutex.h"
#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

namespace {

struct TicketKeys {
    Infra::CMutex mutex;
    unsigned char name[16] = {0};
    unsigned char hmac[16] = {0};
    unsigned char aes[16] = {0};
    bool done = false;
};

TicketKeys& ticketKeys() {
    static TicketKeys* keys = new TicketKeys();
    return *keys;
}

}  // namespace

int CSslDgram::Init() {
    TicketKeys& keys = ticketKeys();
    Infra::CGuard hold(keys.mutex);
    if (keys.done) {
        return 0;
    }
    // The first key once came from the library's pseudo-random source, which the TLS library of
    // this generation serves from its strong generator as well.
    if (RAND_bytes(keys.name, sizeof(keys.name)) != 1 || RAND_bytes(keys.hmac, sizeof(keys.hmac)) != 1 ||
        RAND_bytes(keys.aes, sizeof(keys.aes)) != 1) {
        NET_LOG(2, "%s : Generate SESSION TICKET KEY  failed\n", "General::NetFramework::CSslDgram::Init");
        return -1;
    }
    keys.done = true;
    return 0;
}

bool CSslDgram::KeysReady() {
    TicketKeys& keys = ticketKeys();
    Infra::CGuard hold(keys.mutex);
    return keys.done;
}

}  // namespace NetFramework
}  // namespace General
