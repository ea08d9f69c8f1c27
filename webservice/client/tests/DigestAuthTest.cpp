// Digest responses and the reply readings of the HTTP client.
#include "webservice/client/DigestAuth.h"

#include <gtest/gtest.h>

#include <set>

#include "webservice/client/CEncryptionAlgorithm.h"

namespace HttpServer {
namespace {

// DigestResponse takes neither a nonce count nor a qop, so it matches the published example by
// putting in 00000001 and "auth" itself.
TEST(DigestAuthTest, ResponseOfTheRfc2617Example) {
    EXPECT_EQ(DigestResponse("GET", "Mufasa", "Circle Of Life", "/dir/index.html", "testrealm@host.com",
                             "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b"),
              "6629fae49393a05397450978507c4ef1");
}

TEST(DigestAuthTest, MethodEntersTheResponse) {
    const std::string get = DigestResponse("GET", "u", "p", "/x", "r", "n", "c");
    const std::string post = DigestResponse("POST", "u", "p", "/x", "r", "n", "c");
    EXPECT_NE(get, post);
    EXPECT_EQ(post.size(), 32u);
}

// This call has no method argument, yet it must give the same text as DigestResponse gives for
// GET.
TEST(DigestAuthTest, SetOperationGivesTheRfc2617Response) {
    CEncryptionAlgorithm algorithm(nullptr);
    EXPECT_STREQ(
        algorithm.calcDigestResponse("Mufasa", "Circle Of Life", "/dir/index.html", "testrealm@host.com",
                                     "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b"),
        "6629fae49393a05397450978507c4ef1");
    // Null arguments must still yield a full response; only its length is checked, the 32
    // hexadecimal digits of an MD5 digest.
    EXPECT_EQ(std::string(algorithm.calcDigestResponse(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
                  .size(),
              32u);
}

// The set drops duplicates, so a single repeated nonce would leave it with fewer than 50 entries.
TEST(DigestAuthTest, ClientNoncesAreFreshHexadecimalTexts) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string nonce = MakeClientNonce();
        // A wrong length ends the test at once, while a wrong character is reported and the loop
        // goes on.
        ASSERT_EQ(nonce.size(), 16u);
        EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos) << nonce;
        seen.insert(nonce);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(DigestAuthTest, ChallengeFields) {
    const std::string challenge =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"Login to dev\", qop=\"auth\", "
        "nonce=\"1234abcd\", opaque=\"x\"\r\n\r\n";
    EXPECT_EQ(ChallengeField(challenge, "realm"), "Login to dev");
    EXPECT_EQ(ChallengeField(challenge, "nonce"), "1234abcd");
    // A field that is absent reads as empty, an unclosed quote runs to the end of the text, and a
    // name without an equals sign also reads as empty.
    EXPECT_EQ(ChallengeField(challenge, "stale"), "");
    EXPECT_EQ(ChallengeField("Digest realm=\"open", "realm"), "open");
    EXPECT_EQ(ChallengeField("Digest realm", "realm"), "");
}

// The code is the text between the first two spaces. Two spaces in a row enclose nothing and give
// 0, while a missing space or an overlong number gives 500.
TEST(DigestAuthTest, StatusCodes) {
    const struct {
        const char* reply;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200},
        {"HTTP/1.0 401 Unauthorized\r\n", 401},
        {"HTTP/1.1 302 Found\r\n", 302},
        {"HTTP/1.1  x", 0},              // empty number
        {"HTTP/1.1 2000 Big\r\n", 500},  // longer than three characters
        {"HTTP/1.1", 500},               // no space
        {"HTTP/1.1 ", 500},              // nothing after it
        {"HTTP/1.1 200", 500},           // no second space
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ParseStatusCode(entry.reply), entry.status) << entry.reply;
    }
}

TEST(DigestAuthTest, RedirectPorts) {
    const struct {
        const char* reply;
        int port;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: https://10.0.0.5/doc/page.html\r\n\r\n", 443},
        {"HTTP/1.1 302 Found\r\nLocation: https://10.0.0.5:8443/doc/page.html\r\n\r\n", 8443},
        {"HTTP/1.1 302 Found\r\nLocation: https://10.0.0.5:9443\r\n\r\n", 9443},
        {"HTTP/1.1 302 Found\r\nLocation: https://[fe80::1]:7443/x\r\n\r\n", 7443},
        {"HTTP/1.1 302 Found\r\nLocation: https://[fe80::1]/x\r\n\r\n", 443},
        {"HTTP/1.1 302 Found\r\nLocation: https://host/a:99\r\n\r\n", 443},  // the colon is in the path
        {"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n", 443},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(RedirectPort(entry.reply), entry.port) << entry.reply;
    }
}

}  // namespace
}  // namespace HttpServer
