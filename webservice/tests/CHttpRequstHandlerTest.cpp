// The HTTP handler: one reply per read, over a fake stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "webservice/CHttpRequstHandler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/tests/FakeHttpStream.h"

namespace HttpServer {
namespace {

TEST(CHttpRequstHandlerTest, ServesFromTheRootAndIgnoresEmptyInput) {
    char pattern[] = "/tmp/http-handler-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    std::ofstream(root / "a.jpg", std::ios::binary) << "IMG";
    auto* raw = new FakeHttpStream;
    Foundation::CSharedPtr<IHttpSteam> stream(raw);
    CHttpRequstHandler handler(stream, CServiceConfig());
    EXPECT_TRUE(handler.handshake("ignored"));
    EXPECT_TRUE(handler.setRootPath(root.c_str()));

    const std::string request = "GET /a.jpg HTTP/1.1\r\n\r\n";
    int length = static_cast<int>(request.size());
    handler.handleMsg(request.c_str(), &length);
    const std::string reply = raw->Take();
    EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_EQ(reply.substr(reply.size() - 7), "\r\n\r\nIMG");

    int zero = 0;
    handler.handleMsg(request.c_str(), &zero);
    int one = 1;
    handler.handleMsg("\0", &one);
    handler.handleMsg(nullptr, &length);
    EXPECT_TRUE(raw->Take().empty());
    std::filesystem::remove_all(root);
}

TEST(CHttpRequstHandlerTest, SendDataWithoutStreamFails) {
    CHttpRequstHandler handler{Foundation::CSharedPtr<IHttpSteam>(), CServiceConfig()};
    EXPECT_EQ(handler.sendData("x", 1), -1);
}

}  // namespace
}  // namespace HttpServer
