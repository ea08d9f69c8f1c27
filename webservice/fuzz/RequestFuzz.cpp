// Fuzz target: any first request text through the key parser, the header lookups and the picture
// service (rooted in a folder that does not exist, so nothing is ever read).
#include <cstddef>
#include <cstdint>
#include <string>

#include "webservice/CPictureService.h"
#include "webservice/HttpRequestHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string key = HttpServer::ParseWebSocketKey(text.c_str());
    if (key.find('\n') != std::string::npos) {
        __builtin_trap();
    }
    const auto host = HttpServer::FindHeaderValue(text, "Host");
    if (host) {
        HttpServer::IsLoopbackHostForPort(*host, 23400);
    }
    HttpServer::IsAllowedOrigin(HttpServer::FindHeaderValue(text, "Origin"), {"http://127.0.0.1:8000"});
    static HttpServer::CPictureService service = [] {
        HttpServer::CPictureService made;
        made.SetRootPath("/nonexistent-fuzz-root");
        return made;
    }();
    const std::string reply = service.Serve(text, 0);
    if (reply.rfind("HTTP/1.", 0) != 0 || reply.find("200 OK") != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
