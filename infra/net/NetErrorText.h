#pragma once
// Error texts for log lines: the current socket error and the TLS library's error queue.
#include <string>

namespace General {
namespace NetFramework {

// Message text of the calling thread's current socket error.
std::string getErrString();
// Every entry of the TLS error queue, oldest first, joined with "; " (the queue is emptied).
std::string getSslErrString();

}  // namespace NetFramework
}  // namespace General
