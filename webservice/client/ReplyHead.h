#pragma once
// The head of a device's HTTP reply, read as HTTP is: a status line "HTTP/1.x NNN", header lines
// whose names count without regard to case, the body's length from its one Content-Length, no
// transfer or content encoding (the client asks for none). The head goes to the caller with the
// names it reads in their usual spelling, so that every caller reads what the client read.
#include <cstdint>
#include <string>
#include <string_view>

namespace HttpServer {

struct ReplyHead {
    int status = 0;
    int64_t contentLength = -1;  // -1 without one
    std::string normalized;      // the head in the usual spelling, its blank line included
    std::string error;           // why the head is refused; "" when it is taken
};

// `head` runs to and with its blank line ("\r\n\r\n"). A 200 must say its body's length.
ReplyHead ReadReplyHead(std::string_view head);

}  // namespace HttpServer
