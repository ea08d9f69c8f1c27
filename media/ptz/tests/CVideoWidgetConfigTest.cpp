// On-screen titles and the device clock: the exact requests, what is refused with nothing sent, the
// Digest request of a client that reports the challenge, and the title set over the real client
// against a loopback device that demands Digest credentials.
#include "media/ptz/CVideoWidgetConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>

#include "media/ptz/tests/DeviceWebHost.h"
#include "media/ptz/tests/DigestDevice.h"

namespace Avcore {
namespace {

using DeviceWebTesting::DeviceWebHost;
using DeviceWebTesting::FakeHttpClient;

// The path is kept without its leading slash: PlainRequest adds the slash for the request line,
// while the Digest uri is compared with the bare path. The encoded title goes between this
// constant and kCustomTitlePlace.
constexpr const char* kCustomTitle =
    "dev-api/configManager/setConfig&VideoWidget[0].CustomTitle[1].EncodeBlend=true&"
    "VideoWidget[0].CustomTitle[1].PreviewBlend=true&VideoWidget[0].CustomTitle[1].Text=";
// The 10 and 20 are the left and top of OsdParams, so a change to either place has to be made in
// both.
constexpr const char* kCustomTitlePlace =
    "&VideoWidget[0].CustomTitle[1].Rect[0]=10&VideoWidget[0].CustomTitle[1].Rect[1]=20";

// The whole request is compared as one string, so the header order, the HTTP/1.0 version and the
// closing blank line all count. The Host line is fixed, so this serves only tests that leave the
// device at 10.1.0.5.
std::string PlainRequest(const std::string& path) {
    return "GET /" + path +
           " HTTP/1.0\r\nHost: 10.1.0.5\r\nConnection: Keep-Alive\r\nUser-Agent: RIRODOZ 1.0\r\n\r\n";
}

// The font type, font size and color are part of the page's call but appear nowhere in the
// expected paths; only the title, the flag and the place are sent on.
Json::Value OsdParams(const std::string& title, int flag = 1) {
    Json::Value params;
    params["channel"] = 0;
    params["flag"] = flag;
    params["title"] = title;
    params["fontType"] = 0;
    params["fontSize"] = 16;
    params["left"] = 10;
    params["top"] = 20;
    params["color"] = "#FFFFFF";
    return params;
}

// The flag has no default here because it decides EncodeBlend in the expected path: 2 gives true
// and 0 gives false.
Json::Value TimeTitleParams(int flag) {
    Json::Value params = OsdParams("", flag);
    params.removeMember("title");
    return params;
}

// All values after the year have one digit, so the expected time text shows the zero padding. The
// key is spelled "minut" in the page's call.
Json::Value ClockParams() {
    return DeviceWebTesting::Params(
        R"({"year": 2024, "month": 3, "day": 5, "hour": 7, "minut": 8, "second": 9})");
}

class CVideoWidgetConfigTest : public DeviceWebHost {
  protected:
    void SetUp() override {
        DeviceWebHost::SetUp();
        Make<CVideoWidgetConfig>();
    }
    // Valid only after a call that made a client, since back() on an empty vector is undefined.
    // Tests therefore assert the call's result or the number of clients first.
    FakeHttpClient& LastClient() { return *clients_.back(); }
};

TEST_F(CVideoWidgetConfigTest, OsdTitleSendsTheExactRequestToPort80) {
    EXPECT_EQ(Call("SetOSDTitle", OsdParams("a b|c")), true);
    ASSERT_EQ(clients_.size(), 1u);
    FakeHttpClient& client = LastClient();
    EXPECT_EQ(client.socketType, 0);
    EXPECT_EQ(client.host, "10.1.0.5");
    EXPECT_EQ(client.port, 80);
    // A title is filled up to four bars, which makes five parts: "a b|c" has one bar and gets
    // three more. The space becomes %20 while the bars stay as they are.
    const std::string path = std::string(kCustomTitle) + "a%20b|c|||" + kCustomTitlePlace;
    EXPECT_EQ(client.Request(), PlainRequest(path));
    // The length announced to the client has to equal the bytes of the request, otherwise the
    // request would be cut short or read past its end.
    EXPECT_EQ(client.prepared, static_cast<int>(PlainRequest(path).size()));
    // The client answers a challenge itself with the device's credentials.
    EXPECT_EQ(client.user, "admin");
    EXPECT_EQ(client.password, "secret1");
}

// Each title is completed to four bars, then encoded byte by byte. Letters, digits, "-", "_", ".",
// "~" and the bar pass unchanged; the other bytes in these cases become % and two upper-case hex
// digits.
TEST_F(CVideoWidgetConfigTest, TitleTextIsCompletedAndEncoded) {
    struct Case {
        const char* title;
        const char* sent;
    };
    // The empty title becomes four bars, and a title that already has four gets none added. The é
    // is two bytes in UTF-8, C3 and A9, so it is sent as %C3%A9.
    const Case cases[] = {
        {"", "||||"},
        {"a|b|c|d|e", "a|b|c|d|e"},
        {"Gate 1", "Gate%201||||"},
        // Nothing in the title can add a key, end the path or split the request line.
        {"x&Other=1", "x%26Other%3D1||||"},
        {"a?b#c%d", "a%3Fb%23c%25d||||"},
        {"[0]\t\x7f", "%5B0%5D%09%7F||||"},
        {"caf\xc3\xa9", "caf%C3%A9||||"},
        {"A-z_0.9~", "A-z_0.9~||||"},
    };
    for (const Case& c : cases) {
        // Stops the test on a refusal, because LastClient would then still be the client of the
        // case before and the comparison would say nothing about this title.
        ASSERT_EQ(Call("SetOSDTitle", OsdParams(c.title)), true) << c.title;
        EXPECT_EQ(LastClient().Request(),
                  PlainRequest(std::string(kCustomTitle) + c.sent + kCustomTitlePlace))
            << c.title;
    }
}

// A carriage return or line feed is refused rather than encoded, unlike the tab that goes out as
// %09. Five bars would make six parts, one more than a title has, and 400 question marks grow to
// 1200 characters once encoded.
TEST_F(CVideoWidgetConfigTest, RefusedTitlesSendNothing) {
    const std::string overlong(400, '?');  // each byte takes three in the path
    for (const std::string& title :
         {std::string("a\rb"), std::string("a\nb"), std::string("|||||"), overlong}) {
        EXPECT_EQ(Call("SetOSDTitle", OsdParams(title)), false) << title.substr(0, 8);
    }
    // Both checks are needed: no client was made, and none was even asked for, so the refusal
    // comes before any network work.
    EXPECT_EQ(clientRequests_, 0);
    EXPECT_TRUE(clients_.empty());
}

// The time title has no text and no PreviewBlend key; its path carries just EncodeBlend and the
// two Rect values.
TEST_F(CVideoWidgetConfigTest, TimeTitlePathFollowsTheFlag) {
    ASSERT_EQ(Call("SetTimeTitle", TimeTitleParams(2)), true);
    EXPECT_EQ(LastClient().Request(),
              PlainRequest("dev-api/configManager/setConfig&VideoWidget[0].TimeTitle.EncodeBlend=true&"
                           "VideoWidget[0].TimeTitle.Rect[0]=10&VideoWidget[0].TimeTitle.Rect[1]=20"));
    ASSERT_EQ(Call("SetTimeTitle", TimeTitleParams(0)), true);
    EXPECT_EQ(LastClient().Request(),
              PlainRequest("dev-api/configManager/setConfig&VideoWidget[0].TimeTitle.EncodeBlend=false&"
                           "VideoWidget[0].TimeTitle.Rect[0]=10&VideoWidget[0].TimeTitle.Rect[1]=20"));
}

// The fake client reports nothing by itself, so each request counts as running until the next page
// call closes it.
TEST_F(CVideoWidgetConfigTest, EveryPageCallClosesTheRequestStillRunning) {
    ASSERT_EQ(Call("SetOSDTitle", OsdParams("one")), true);
    ASSERT_EQ(Call("SetTimeTitle", TimeTitleParams(1)), true);
    ASSERT_EQ(clients_.size(), 2u);
    EXPECT_TRUE(clients_[0]->closed);
    EXPECT_FALSE(clients_[1]->closed);
    // The clock goes to the device as a JSON call and not over an HTTP client, yet it too ends the
    // title request before it.
    EXPECT_EQ(Call("SetSystemTime", ClockParams()), true);
    EXPECT_TRUE(clients_[1]->closed);
}

TEST_F(CVideoWidgetConfigTest, WithoutDeviceOrClientNothingIsSent) {
    lastLogin_ = 0;
    EXPECT_EQ(Call("SetOSDTitle", OsdParams("a")), false);
    EXPECT_EQ(Call("SetTimeTitle", TimeTitleParams(1)), false);
    EXPECT_EQ(Call("SetSystemTime", ClockParams()), false);
    EXPECT_EQ(clientRequests_, 0);
    // Covers the clock call, which would leave its trace here and not among the HTTP clients.
    EXPECT_TRUE(transmitted_.empty());

    lastLogin_ = kDevice;
    // With no client to be had the call is false and clients_ stays empty, so the one client
    // counted below belongs to the bad address.
    refuseClients_ = true;
    EXPECT_EQ(Call("SetOSDTitle", OsdParams("a")), false);
    refuseClients_ = false;
    // The address goes into the Host header, so a line break in it would add the header "X: y".
    // The client is made, but it is closed without one connection attempt.
    address_ = "10.1.0.5\r\nX: y";
    EXPECT_EQ(Call("SetOSDTitle", OsdParams("a")), false);
    ASSERT_EQ(clients_.size(), 1u);
    EXPECT_EQ(clients_[0]->connects, 0);
    EXPECT_TRUE(clients_[0]->closed);
}

TEST_F(CVideoWidgetConfigTest, ConnectionThatCannotStartIsTheResult) {
    // Here the address is fine and the connection is tried once, as connects shows; its failure
    // becomes the call's answer and the client is closed rather than left behind.
    connectFails_ = true;
    EXPECT_EQ(Call("SetOSDTitle", OsdParams("a")), false);
    ASSERT_EQ(clients_.size(), 1u);
    EXPECT_EQ(clients_[0]->connects, 1);
    EXPECT_TRUE(clients_[0]->closed);
}

// The Authorization fields of a request, by name.
std::map<std::string, std::string> DigestFields(const std::string& request) {
    std::map<std::string, std::string> fields;
    // Group 2 takes a quoted value and group 3 a bare one such as qop=auth. A quoted value is
    // consumed whole, so the "EncodeBlend=true" inside the uri does not turn into a field of its
    // own.
    const std::regex field(R"re((\w+)=(?:"([^"]*)"|([^,\r]*)))re");
    const size_t at = request.find("Authorization: Digest ");
    if (at == std::string::npos) {
        // Without the header the map is empty, and a lookup with [] then gives an empty string,
        // which fails the comparisons.
        return fields;
    }
    // "Authorization: Digest " is 22 characters long; the text from there to the end of the header
    // line holds the fields.
    const std::string line = request.substr(at + 22, request.find("\r\n", at) - at - 22);
    for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
        // Asks whether the group matched, not whether it has text, so that an empty quoted value
        // still counts as quoted.
        fields[(*it)[1]] = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
    }
    return fields;
}

// The realm contains spaces, so it has to be taken whole from its quotes. The opaque value has no
// place in the expected answer.
constexpr const char* kChallenge =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"Login to 4L0A5D\", qop=\"auth\", "
    "nonce=\"8d7a6f\", opaque=\"x\"\r\n\r\n";

TEST_F(CVideoWidgetConfigTest, ReportedChallengeIsAnsweredOnceWithARandomClientNonce) {
    ASSERT_EQ(Call("SetOSDTitle", OsdParams("a b|c")), true);
    const std::string path = std::string(kCustomTitle) + "a%20b|c|||" + kCustomTitlePlace;
    clients_[0]->Request();
    // The pair -1 and 4 together with the challenge's text is what leads to a retry;
    // OtherResultsAreIgnored shows that -1 with 11 does not.
    clients_[0]->Report(-1, 4, kChallenge);
    ASSERT_EQ(QueuedTasks(), 1u);  // the retry waits for the component thread
    EXPECT_EQ(clients_.size(), 1u);
    Pump();
    ASSERT_EQ(clients_.size(), 2u);
    EXPECT_TRUE(clients_[0]->closed);
    FakeHttpClient& retry = *clients_[1];
    EXPECT_EQ(retry.host, "10.1.0.5");
    EXPECT_EQ(retry.port, 80);
    const std::string request = retry.Request();
    const std::string authorization = request.substr(request.find("Authorization"));
    // In the retry the Authorization line takes the place of the Connection line, between Host and
    // User-Agent.
    EXPECT_EQ(request.substr(0, request.find("Authorization")),
              "GET /" + path + " HTTP/1.0\r\nHost: 10.1.0.5\r\n");
    EXPECT_EQ(authorization.substr(authorization.find("\r\n")), "\r\nUser-Agent: RIRODOZ 1.0\r\n\r\n");
    EXPECT_EQ(request.find("Connection"), std::string::npos);

    auto fields = DigestFields(request);
    EXPECT_EQ(fields["username"], "admin");
    EXPECT_EQ(fields["realm"], "Login to 4L0A5D");
    EXPECT_EQ(fields["nonce"], "8d7a6f");
    // The uri has no leading slash although the request line has one, and the response below is
    // computed over the same bare path. The two must agree or the digest would not match.
    EXPECT_EQ(fields["uri"], path);
    EXPECT_EQ(fields["qop"], "auth");
    EXPECT_EQ(fields["nc"], "00000001");
    EXPECT_TRUE(std::regex_match(fields["cnonce"], std::regex("[0-9a-f]{16}"))) << fields["cnonce"];
    // The client nonce is random, so the expected response is computed from the one this request
    // carried.
    EXPECT_EQ(fields["response"], HttpServer::DigestResponse("GET", "admin", "secret1", path,
                                                             "Login to 4L0A5D", "8d7a6f", fields["cnonce"]));
    // Fixes the order and the quoting of the fields: qop and nc stand without quotes, the others
    // with them.
    EXPECT_EQ(
        authorization.substr(0, authorization.find("\r\n")),
        "Authorization: Digest username=\"admin\", realm=\"Login to 4L0A5D\", nonce=\"8d7a6f\", uri=\"" +
            path + "\", response=\"" + fields["response"] + "\", qop=auth, nc=00000001, cnonce=\"" +
            fields["cnonce"] + "\"");

    // A device that refuses the credentials is not asked again.
    retry.Report(-1, 4, kChallenge);
    Pump();
    EXPECT_EQ(clients_.size(), 2u);

    // Each page call's answer has a fresh client nonce.
    std::set<std::string> cnonces{fields["cnonce"]};
    // Each round makes two clients, the plain request and its answer to the challenge, so back()
    // is the plain one before Pump and the answer after it. One nonce from above and three from
    // here make four; a repeated one would leave the set smaller.
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(Call("SetOSDTitle", OsdParams("a b|c")), true);
        clients_.back()->Request();
        clients_.back()->Report(-1, 4, kChallenge);
        Pump();
        cnonces.insert(DigestFields(clients_.back()->Request())["cnonce"]);
    }
    EXPECT_EQ(cnonces.size(), 4u);
}

TEST_F(CVideoWidgetConfigTest, RetryOfAnEarlierCallIsDropped) {
    ASSERT_EQ(Call("SetOSDTitle", OsdParams("first")), true);
    clients_[0]->Report(-1, 4, kChallenge);
    // This call comes while the first title's retry is still queued. When Pump runs that task, it
    // has to notice that its request is no longer the current one; otherwise it would close the
    // time title's client and send the old title again.
    ASSERT_EQ(Call("SetTimeTitle", TimeTitleParams(1)), true);
    Pump();
    ASSERT_EQ(clients_.size(), 2u);
    EXPECT_FALSE(clients_[1]->closed);
    EXPECT_EQ(clients_[1]->Request().find("Authorization"), std::string::npos);
}

TEST_F(CVideoWidgetConfigTest, OtherResultsAreIgnored) {
    ASSERT_EQ(Call("SetOSDTitle", OsdParams("a")), true);
    clients_[0]->Report(-1, 11, "");
    clients_[0]->Report(100, 0, "");
    // Hands the client's receiver a plain 200 reply; 0 is the receiver's return value.
    EXPECT_EQ(clients_[0]->Deliver("HTTP/1.0 200 OK\r\n\r\n"), 0);  // the reply ends at once
    Pump();
    EXPECT_EQ(clients_.size(), 1u);
    // A result, good or bad, does not close the client; that is left to the next page call.
    EXPECT_FALSE(clients_[0]->closed);
}

TEST_F(CVideoWidgetConfigTest, ClockIsSetWithOneCallAndTrueOnlyWhenTheDeviceSaysSo) {
    EXPECT_EQ(Call("SetSystemTime", ClockParams()), true);
    ASSERT_EQ(transmitted_.size(), 1u);
    EXPECT_EQ(
        transmitted_[0],
        R"(7 {"method":"global.setCurrentTime","params":{"time":"2024-03-05 07:08:09","tolerance":5}})");

    // The call is true only if the transmission succeeded and the reply holds a true result. A
    // reply of true with a failed transmission is false, and so are an error object and text that
    // is not JSON.
    struct Case {
        const char* reply;
        bool transmitted;
        bool result;
    };
    const Case cases[] = {
        {R"({"result":false})", true, false},
        {R"({"error":{"code":268959743,"message":"Unknown error"}})", true, false},
        {"not json", true, false},
        {R"({"result":true})", false, false},
        {R"({"result":true,"id":4})", true, true},
    };
    for (const Case& c : cases) {
        transmitReply_ = c.reply;
        transmitResult_ = c.transmitted;
        EXPECT_EQ(Call("SetSystemTime", ClockParams()), c.result) << c.reply;
    }
    // Takes the function away after the component was made, so the call has to check for it each
    // time it is used.
    remote_->TransmitInfoOf.clear();
    EXPECT_EQ(Call("SetSystemTime", ClockParams()), false);
}

// A clock call waits on the device's worker: a logout or a drop of its device answers it false at once,
// and the device's late answer adds nothing; after the page's close nothing answers.
TEST_F(CVideoWidgetConfigTest, AWaitingClockAnswersFalseOnceAtItsDevicesLogoutOrDropAndNobodyAfterTheClose) {
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"logout", [this] { preLogout_.Emit(kDevice); }},
        {"drop", [this] { disconnect_.Emit(kDevice); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        // Holding the device's calls keeps the clock call unanswered, so the logout or drop surely
        // comes before the device's reply.
        deviceCalls_->Hold(true);
        const int id = Send("SetSystemTime", ClockParams());
        EXPECT_TRUE(ReplyTo(id).isNull()) << "waits on the device";
        end();
        EXPECT_EQ(ReplyTo(id)["result"], Json::Value(false));
        // The held call still runs after its page call was answered; its true result arrives late
        // and must not become a second answer.
        EXPECT_EQ(deviceCalls_->RunHeld(), 1u);
        Pump();
        EXPECT_EQ(Answers(id), 1) << "answered once";
    }
    deviceCalls_->Hold(false);
    EXPECT_EQ(Call("SetSystemTime", ClockParams()), true) << "the next clock call is the device's";

    deviceCalls_->Hold(true);
    const int closed = Send("SetSystemTime", ClockParams());
    // The objects close before the held call runs, so the late result meets a component that is
    // gone.
    CloseObjects();
    deviceCalls_->RunHeld();
    Pump();
    EXPECT_EQ(Answers(closed), 0) << "the page's close: nobody answers";
}

// Over the real client against a loopback device that demands Digest credentials and checks them.
TEST_F(CVideoWidgetConfigTest, TitleBehindAChallengeReachesTheDevice) {
    DeviceWebTesting::DigestDevice device("admin", "secret1");
    // Passed by reference, so the server works on this very object and the test can read its
    // records afterwards.
    HttpClientTesting::LoopbackHttpServer server(std::ref(device));
    realClients_ = true;
    // Requests meant for port 80 go to the port the loopback server listens on.
    port80_ = server.port();
    address_ = "127.0.0.1";
    ASSERT_EQ(Call("SetOSDTitle", OsdParams("Gate 1|East")), true);
    // The retry is a task for the component thread, so the test has to keep pumping while it waits
    // for the device.
    ASSERT_TRUE(PumpUntil([&] { return device.Accepted().size() == 1; }));
    const std::string path = std::string(kCustomTitle) + "Gate%201|East|||" + kCustomTitlePlace;
    EXPECT_EQ(device.Accepted()[0], "/" + path);
    const std::vector<std::string> requests = server.requests();
    // The first request goes out without credentials and is challenged; the second answers the
    // challenge and is accepted, hence two requests and one challenge.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /" + path + " HTTP/1.0");
    EXPECT_EQ(DigestFields(requests[1])["uri"], path);
    EXPECT_EQ(device.Challenges(), 1);
}

}  // namespace
}  // namespace Avcore
