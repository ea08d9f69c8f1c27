#pragma once
// The small component model of the infrastructure library: class ids, server descriptions and the
// error codes its look-ups leave as the thread's last error.
namespace General::Component {

// A class id; its name may carry a qualifier after a "." ("Local.Console"), which the client
// bookkeeping ignores.
struct ClassID {
    const char* name = nullptr;
};

// The server a client talks to. A missing text counts as "".
struct ServerInfo {
    const char* address = nullptr;
    int port = 0;
    const char* userName = nullptr;
    const char* password = nullptr;
    int flags = 0;
    const char* extra = nullptr;
};

// The local machine: a look-up with this very object never makes a client.
extern const ServerInfo localServerInfo;

constexpr int kErrorNoInterface = 0x10030000;
constexpr int kErrorNoClass = 0x10030001;
constexpr int kErrorNoClientFactory = 0x10030002;
constexpr int kErrorNoClientMade = 0x10030003;
constexpr int kErrorNullNewClient = 0x1003000D;
constexpr int kErrorNullFoundClient = 0x1003000E;

}  // namespace General::Component
