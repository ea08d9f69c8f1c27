// The HTTP handler: one reply per request, queued on the connection's outbound queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/RunFolder.h"
#include "webservice/CHttpRequstHandler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/tests/FakeHttpStream.h"

namespace HttpServer {
namespace {

// Drives the handler directly, with no socket or server: replies go into a COutboundQueue, and a
// FakeHttpStream drains that queue so the bytes can be compared. One test covers a served picture
// and input that must produce no reply, the other how sendData reports a closed queue.
TEST(CHttpRequstHandlerTest, ServesFromTheRootAndIgnoresEmptyInput) {
    const platform::RunFolder own("http-handler");
    const std::filesystem::path& root = own.Path();
    std::ofstream(root / "a.jpg", std::ios::binary) << "IMG";
    FakeHttpStream raw;
    COutboundQueue queue(1u << 20);
    CHttpRequstHandler handler(queue, CServiceConfig());
    EXPECT_TRUE(handler.handshake("ignored"));
    EXPECT_TRUE(handler.setRootPath(root.c_str()));

    const std::string request = "GET /a.jpg HTTP/1.1\r\n\r\n";
    int length = static_cast<int>(request.size());
    handler.handleMsg(request.c_str(), &length);
    const std::string reply = raw.FlushAndTake(queue);
    EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    // The last 7 bytes are the 4 that end the head and the 3 of the file, so nothing may follow
    // the body.
    EXPECT_EQ(reply.substr(reply.size() - 7), "\r\n\r\nIMG");

    int zero = 0;
    handler.handleMsg(request.c_str(), &zero);
    int one = 1;
    handler.handleMsg("\0", &one);
    // The length is still that of the full request here, so the null pointer alone must stop the
    // call.
    handler.handleMsg(nullptr, &length);
    EXPECT_TRUE(raw.FlushAndTake(queue).empty());
}

TEST(CHttpRequstHandlerTest, SendDataFailsOnceTheQueueIsClosed) {
    COutboundQueue queue(1u << 20);
    CHttpRequstHandler handler(queue, CServiceConfig());
    EXPECT_EQ(handler.sendData("x", 1), 1);
    // The same call is made before and after, so only the closing can account for the change to
    // -1.
    queue.Close();
    EXPECT_EQ(handler.sendData("x", 1), -1);
}

}  // namespace
}  // namespace HttpServer
