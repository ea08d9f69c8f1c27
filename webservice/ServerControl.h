#pragma once
// The table of running servers, keyed by their real listening port.
namespace HttpServer {

// The port when a server runs there already or one was opened; 0 on failure.
int StartServerOnPort(const char* ip, int port, bool tls);
// Closes and forgets the server of the port, if any; always true.
bool StopServerOnPort(int port);
// 0 when no server runs on the port; else its root folder is set and 1.
int SetServerRootPath(int port, const char* folder);
// Whether no server is listed (the table is dropped then).
bool NoServerRuns();

}  // namespace HttpServer
