// The screen over HTTP: the picture, the input, and what is refused.
#include "webservice/CScreenService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "webservice/CHttpRequstHandler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/tests/FakeHttpStream.h"

namespace HttpServer {
namespace {

using platform::Windows;

// Complete HTTP request texts go into CScreenService::Answer, and the tests check the status line,
// the body and the input messages that reach a window. SetUp lays out a 320 by 240 screen with one
// red window and drains the message queue, so Taken later returns what a test itself caused. Get
// and Post build the requests, while Status and Body cut the replies apart. The service is built
// anew from config_ for each request, so a test changes config_ first and asks afterwards.
constexpr int kPort = 23400;

// Handles no message itself; the class merely needs a procedure to be registered with, and the
// tests read input from the queue instead.
std::intptr_t plainProcedure(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    return Windows::defaultProcedure(window, message, wParam, lParam);
}

// The default host carries the port as text, so it must change together with kPort or the requests
// are refused with 403.
std::string Get(std::string_view path, std::string_view host = "127.0.0.1:23400") {
    return "GET " + std::string(path) + " HTTP/1.1\r\nHost: " + std::string(host) + "\r\n\r\n";
}

// extraHeaders must be empty or whole lines that each end in CRLF, because Content-Length follows
// directly. The length is taken from the body, so a request with a wrong length has to be written
// out by hand.
std::string Post(std::string_view body, std::string_view extraHeaders = "") {
    return "POST /screen/input HTTP/1.1\r\nHost: localhost:23400\r\nContent-Type: text/plain\r\n" +
           std::string(extraHeaders) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body);
}

std::string Status(const std::string& reply) {
    return reply.substr(0, reply.find("\r\n"));
}

// The reply must contain the blank line after its headers: without it, npos + 4 wraps round to 3
// and the cut lands inside the status line.
std::string Body(const std::string& reply) {
    return reply.substr(reply.find("\r\n\r\n") + 4);
}

// The window system is state of the whole process, so the fixture resets it before and after each
// test.
class CScreenServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Windows::resetForTests();
        Windows::setScreenSize(320, 240);
        ASSERT_TRUE(Windows::registerClass(platform::WindowClass{"painted", &plainProcedure}));
        // The class must be registered before this. The window covers x 40 to 139 and y 30 to 109
        // of the screen, and the points used in the tests are chosen against these edges.
        window_ = Windows::create(platform::WindowSpec{"painted", "", platform::WS_VISIBLE, 40, 30, 100, 80});
        Windows::withRaster(window_,
                            [](platform::Raster& raster) { raster.fill(platform::rgb(250, 20, 20)); });
        // Throws away whatever creating and painting the window may have queued, so that later
        // counts cover the test's own input.
        Taken();
        // The setting is off by default, and then both paths answer 404.
        config_.screenPicture = true;
    }
    void TearDown() override {
        Windows::resetForTests();
        Windows::setScreenSize(1920, 1080);
    }

    // A true result means that the service took the path as its own. Tests for paths it leaves to
    // others call the service directly, since this helper would report a failure.
    std::string Answer(const std::string& request) const {
        std::string reply;
        EXPECT_TRUE(CScreenService(config_, kPort).Answer(request, reply)) << request;
        return reply;
    }
    // The input messages that reached the test thread's windows.
    static std::vector<platform::Message> Taken() {
        std::vector<platform::Message> taken;
        platform::Message message;
        while (platform::ThreadMessages::peek(message, platform::PeekMode::Remove)) {
            // Messages outside this range are removed from the queue as well, but not returned.
            if (message.number >= platform::WM_KEYDOWN && message.number <= platform::WM_MOUSEWHEEL) {
                taken.push_back(message);
            }
        }
        return taken;
    }

    CServiceConfig config_;
    HWND window_ = nullptr;
};

// The query after the path does not stop the match, so a page can vary it to ask for a new
// picture.
TEST_F(CScreenServiceTest, ThePictureIsTheScreenAsAJpegThatIsNeverCached) {
    const std::string reply = Answer(Get("/screen.jpg?t=17"));
    ASSERT_EQ(Status(reply), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("\r\nContent-Type: image/jpeg\r\n"), std::string::npos);
    EXPECT_NE(reply.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
    const std::string jpeg = Body(reply);
    EXPECT_NE(reply.find("\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n"), std::string::npos);
    Streamformat::Picture picture;
    // A fatal check, because the size and pixel checks below mean nothing without a decoded
    // picture.
    ASSERT_TRUE(
        Streamformat::JpegCodec::Decode(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), picture));
    ASSERT_EQ(picture.Width(), 320);
    ASSERT_EQ(picture.Height(), 240);
    // The point (90, 70) is the middle of the window: 40 + 50 and 30 + 40. The bounds leave room
    // around the painted 250, 20, 20 because JPEG does not keep exact colours.
    const Streamformat::Rgb inside = picture.PixelAt(90, 70);
    EXPECT_GT(inside.r, 220);
    EXPECT_LT(inside.g, 50);
    // Right of x 139 and below y 109, so this is the bluish background and not the window.
    const Streamformat::Rgb outside = picture.PixelAt(200, 200);
    EXPECT_LT(outside.r, 90);
    EXPECT_GT(outside.b, 140);
}

TEST_F(CScreenServiceTest, OffMeansNotFoundForBothPaths) {
    config_.screenPicture = false;
    EXPECT_EQ(Status(Answer(Get("/screen.jpg"))), "HTTP/1.1 404 Not Found");
    // The point lies inside the window, so the empty queue below comes from the setting and not
    // from a miss.
    EXPECT_EQ(Status(Answer(Post(R"({"type": "down", "x": 50, "y": 40})"))), "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(Taken().empty());
}

TEST_F(CScreenServiceTest, HostsOtherThanThisServiceOnLoopbackAreRefused) {
    // Each host fails for one reason: a foreign name, another port, an address that is not
    // loopback, and a missing port.
    for (const char* host : {"example.com:23400", "127.0.0.1:23401", "192.168.1.5:23400", "localhost"}) {
        EXPECT_EQ(Status(Answer(Get("/screen.jpg", host))), "HTTP/1.1 403 Forbidden") << host;
    }
    EXPECT_EQ(Status(Answer("GET /screen.jpg HTTP/1.1\r\n\r\n")), "HTTP/1.1 403 Forbidden");
    // The body {} would earn a 400 by itself; the 403 shows that the host is judged first.
    EXPECT_EQ(Status(Answer("POST /screen/input HTTP/1.1\r\nHost: evil:1\r\nContent-Length: 2\r\n\r\n{}")),
              "HTTP/1.1 403 Forbidden");
}

TEST_F(CScreenServiceTest, InputFromAnOriginNotAllowedIsRefused) {
    config_.allowedOrigins = {"http://127.0.0.1:8080"};
    const std::string body = R"({"type": "down", "x": 50, "y": 40})";
    EXPECT_EQ(Status(Answer(Post(body, "Origin: http://evil.example\r\n"))), "HTTP/1.1 403 Forbidden");
    EXPECT_TRUE(Taken().empty());
    // Same body, but the origin now equals the listed one, port included. The single message
    // proves that the refused request before it left nothing behind.
    EXPECT_EQ(Status(Answer(Post(body, "Origin: http://127.0.0.1:8080\r\n"))), "HTTP/1.1 200 OK");
    EXPECT_EQ(Taken().size(), 1u);
}

TEST_F(CScreenServiceTest, InputReachesTheWindowAtThePoint) {
    const std::string reply = Answer(Post(R"({"type": "down", "x": 50, "y": 40, "button": "left"})"));
    EXPECT_EQ(Status(reply), "HTTP/1.1 200 OK");
    EXPECT_EQ(Body(reply), R"({"delivered": true})");
    const std::vector<platform::Message> taken = Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].window, window_);
    EXPECT_EQ(taken[0].number, platform::WM_LBUTTONDOWN);
    // Screen coordinates become window coordinates: 50 - 40 = 10 across and 40 - 30 = 10 down.
    EXPECT_EQ(platform::lowWord(taken[0].lParam), 10);
    EXPECT_EQ(platform::highWord(taken[0].lParam), 10);
    // Nothing of ours at that point: understood, but not delivered.
    EXPECT_EQ(Body(Answer(Post(R"({"type": "up", "x": 300, "y": 200})"))), R"({"delivered": false})");
}

TEST_F(CScreenServiceTest, BadBodiesAreRefusedAndChangeNothing) {
    // Among the less obvious entries, 1e300 is a number but fits no integer coordinate, and 1.5 is
    // no whole delta. The last one is valid JSON for a valid move, so it is its 5000 leading
    // spaces that get it refused.
    const std::vector<std::string> bodies{
        "",
        "not json",
        "[1, 2]",
        R"({"x": 50, "y": 40})",
        R"({"type": "click", "x": 50, "y": 40})",
        R"({"type": "down", "x": "50", "y": 40})",
        R"({"type": "down", "y": 40})",
        R"({"type": "down", "x": 50, "y": 1e300})",
        R"({"type": "down", "x": 50, "y": 40, "button": "fourth"})",
        R"({"type": "wheel", "x": 50, "y": 40})",
        R"({"type": "wheel", "x": 50, "y": 40, "delta": 1.5})",
        R"({"type": "key", "key": "NoSuchKey"})",
        R"({"type": "key"})",
        std::string(5000, ' ') + R"({"type": "move", "x": 50, "y": 40})",
    };
    for (const std::string& body : bodies) {
        EXPECT_EQ(Status(Answer(Post(body))), "HTTP/1.1 400 Bad Request") << body;
    }
    // A body shorter than its declared length, and a length that is no number.
    EXPECT_EQ(Status(Answer(
                  "POST /screen/input HTTP/1.1\r\nHost: localhost:23400\r\nContent-Length: 90\r\n\r\n{}")),
              "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(
        Status(Answer("POST /screen/input HTTP/1.1\r\nHost: localhost:23400\r\nContent-Length: x\r\n\r\n{}")),
        "HTTP/1.1 400 Bad Request");
    EXPECT_TRUE(Taken().empty());
}

TEST_F(CScreenServiceTest, WrongMethodsAreRefusedAndOtherPathsAreLeftToThePictureFiles) {
    EXPECT_EQ(Status(Answer("POST /screen.jpg HTTP/1.1\r\nHost: 127.0.0.1:23400\r\n\r\n")),
              "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(Status(Answer(Get("/screen/input"))), "HTTP/1.1 405 Method Not Allowed");
    std::string reply;
    // False hands the request on to other code. The path must match as a whole: neither a folder
    // in front nor an extra letter at the end counts as /screen.jpg.
    EXPECT_FALSE(CScreenService(config_, kPort).Answer(Get("/pictures/screen.jpg"), reply));
    EXPECT_FALSE(CScreenService(config_, kPort).Answer(Get("/screen.jpgx"), reply));
}

TEST_F(CScreenServiceTest, TheHttpHandlerServesTheScreen) {
    FakeHttpStream raw;
    COutboundQueue queue(1u << 20);
    // The handler is given the queue and not the stream, so the reply can be read only after
    // FlushAndTake has moved it across.
    CHttpRequstHandler handler(queue, config_, kPort);
    const std::string request = Get("/screen.jpg");
    int length = static_cast<int>(request.size());
    handler.handleMsg(request.c_str(), &length);
    EXPECT_EQ(Status(raw.FlushAndTake(queue)), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace HttpServer
