// A stand-in for the web service library in launcher tests: StartHttpSvr binds and listens on a real
// loopback socket, StopHttpSvr closes it, and both append a line to the file named by
// FAKE_SERVER_LOG ("<library> start <port> <result>", "<library> stop <port>").
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"

namespace {

// Guards listeners and keeps the log lines in the order of the calls.
std::mutex lock;
// Port to listening socket; the entry owns the descriptor until StopHttpSvr closes it.
std::map<int, int> listeners;

// Asks the loader which file contains this very function, so copies of the library under different
// names sign their own log lines. A path such as "/tmp/libA.so" gives "libA": the folder goes,
// then everything from the first dot.
std::string LibraryName() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LibraryName), &info) == 0 || info.dli_fname == nullptr) {
        return "?";
    }
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.find('.'));
}

void Note(const std::string& line) {
    const char* path = std::getenv("FAKE_SERVER_LOG");
    if (path == nullptr) {
        return;
    }
    // Opened for appending and closed again for each line, so several libraries can share the log
    // and a test can read a line as soon as the call returns.
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "%s %s\n", LibraryName().c_str(), line.c_str());
    std::fclose(file);
}

int Listen(const char* address, int port) {
    // Port 0 has to be refused here, because bind would take it as a request for any free port;
    // larger values would be cut by the 16-bit cast.
    if (port < 1 || port > 65535) {
        return -1;
    }
    // Close-on-exec keeps programs started by the process from inheriting the socket and holding
    // the port.
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return -1;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &where.sin_addr);
    // A port already in use fails here, and the descriptor is closed before reporting it, so a
    // failed start leaks nothing.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 || ::listen(socket, 4) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

}  // namespace

PP_EXPORT int StartHttpSvr(const char* address, int port, int tls) {
    std::lock_guard<std::mutex> guard(lock);
    int socket = address == nullptr ? -1 : Listen(address, port);
    Note("start " + std::to_string(port) + " " + std::to_string(socket >= 0 ? 1 : 0) + " " + address + " " +
         std::to_string(tls));
    // Failure is 0 and success is the port itself, which cannot be 0 after the range check.
    if (socket < 0) {
        return 0;
    }
    listeners[port] = socket;
    return port;
}

PP_EXPORT bool StopHttpSvr(int port) {
    std::lock_guard<std::mutex> guard(lock);
    Note("stop " + std::to_string(port));
    auto found = listeners.find(port);
    if (found == listeners.end()) {
        // Stopping a port that is not listening counts as success, so a repeated stop does no
        // harm.
        return true;
    }
    ::close(found->second);
    listeners.erase(found);
    return true;
}
