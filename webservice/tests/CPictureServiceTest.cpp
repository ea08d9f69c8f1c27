// Picture serving: replies, content types, and confinement of the requested path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/RunFolder.h"
#include "webservice/CPictureService.h"
#include "webservice/CServedFolders.h"

namespace HttpServer {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kNow = 1781000000;  // a fixed instant, so the Date line is known

// Builds a fresh folder tree for each test: root and pics are served, outside is not. The root
// also holds links that lead outside, so tests can tell being named under the root from lying
// inside it.
class CPictureServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(base_ / "root" / "sub");
        fs::create_directories(base_ / "outside");
        fs::create_directories(base_ / "pics");
        Write(base_ / "root" / "a.jpg", "JPEGDATA");
        Write(base_ / "root" / "a b.jpg", "SPACED");
        Write(base_ / "root" / "sub" / "b.JPG", "UPPER");
        // Differs from a.jpg only in the case of the extension, which is enough for a refusal: jpg
        // and JPG are accepted, Jpg is not.
        Write(base_ / "root" / "a.Jpg", "MIXED");
        Write(base_ / "root" / "a.png", "PNG");
        Write(base_ / "root" / "empty.jpg", "");
        Write(base_ / "outside" / "secret.jpg", "SECRET");
        Write(base_ / "pics" / "p.gif", "GIF8");
        // A folder with a picture's extension passes the type check, so only the check that the
        // target is a regular file can refuse it.
        fs::create_directories(base_ / "root" / "dir.jpg");
        // Two ways out of the root, a link to a single file and a link to a whole folder. Both
        // names look harmless in a request and must be judged by where they lead.
        fs::create_symlink(base_ / "outside" / "secret.jpg", base_ / "root" / "link.jpg");
        fs::create_symlink(base_ / "outside", base_ / "root" / "escape");
        service_.SetRootPath((base_ / "root").string());
        service_.SetPictureFolders({(base_ / "pics").string()});
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        // The stream is a temporary and is closed at the end of the statement, so the bytes can be
        // read by the service when this returns. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Each extra header must bring its own line end, because the blank line that closes the
    // request is added directly behind them.
    std::string Get(const std::string& path, const std::string& headers = "") {
        return service_.Serve("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n", kNow);
    }
    // Without a line end in the reply, find returns npos and the whole reply is returned, so a
    // malformed reply shows up in full in the failure message.
    static std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

    // Must stand before base_, which is a reference into it; members are initialized in the order
    // of declaration.
    const platform::RunFolder own_{"picture-service"};
    const fs::path& base_ = own_.Path();
    CPictureService service_;
};

// Serve returns head and body in one string, while Prepare returns the head and leaves the body as
// an open file. Both are compared over accepted and refused paths, with the same instant so that
// the Date lines agree.
TEST_F(CPictureServiceTest, APreparedReplyIsTheServedReplyWithTheFileLeftOpen) {
    const std::string pics = (base_ / "pics").string();
    for (const std::string& path : std::vector<std::string>{"/a.jpg", "/a%20b.jpg", "/missing.jpg", "/link.jpg", "/empty.jpg",
                                   "/dir.jpg", "/a.png", "/" + pics + "/p.gif"}) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n";
        CPictureService::Reply prepared = service_.Prepare(request, kNow);
        std::string whole = prepared.head;
        // When no file is open the head alone must already be the complete reply, as for an error.
        if (prepared.file.IsOpen()) {
            std::string body(prepared.file.Size(), '\0');
            // Reads at an explicit offset of 0, so neither the result nor the descriptor's state
            // depends on its current position.
            ASSERT_EQ(pread(prepared.file.Descriptor(), body.data(), body.size(), 0),
                      static_cast<ssize_t>(body.size()));
            whole += body;
        }
        EXPECT_EQ(whole, service_.Serve(request, kNow)) << path;
    }
}

TEST_F(CPictureServiceTest, ServesAFileBelowTheRootWithItsContentType) {
    const std::string reply = Get("/a.jpg");
    // Compared as a whole, which pins the order of the header lines and their exact spelling. The
    // length 8 is that of JPEGDATA, and without a Connection header in the request the answer is
    // close.
    const std::string expected = "HTTP/1.0 200 OK\r\nDate: " + FormatHttpDate(kNow) +
                                 "\r\nAccept-Ranges: byte\r\nContent-Length: 8\r\nConnection: close\r\n"
                                 "Content-Type: image/jpeg\r\n\r\nJPEGDATA";
    EXPECT_EQ(reply, expected);
}

// An error reply is laid out differently from a success: its version is HTTP/1.1 instead of 1.0,
// Date comes last, and there is no Connection line.
TEST_F(CPictureServiceTest, ErrorReplyLayout) {
    const std::string reply = service_.Serve("POST /a.jpg HTTP/1.1\r\n\r\n", kNow);
    EXPECT_EQ(reply,
              "HTTP/1.1 501 Not Implemented\r\nAccept-Ranges: byte\r\nContent-Length: 0\r\n"
              "Content-Type: text/html\r\nDate: " +
                  FormatHttpDate(kNow) + "\r\n\r\n");
}

TEST_F(CPictureServiceTest, StatusTable) {
    struct Case {
        std::string request;
        std::string status;
    };
    // The type check comes before the file is looked for: a name without an extension gives 501
    // though no such file exists, while a missing .jpg gives 404. A request without a space behind
    // its path names no resource. An encoded question mark cuts the path just like a plain one, so
    // the cut follows decoding.
    const Case cases[] = {
        {"GET /a.png HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Surport This Type"},
        {"GET /a.Jpg HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Surport This Type"},
        {"GET /dir/ HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Surport This Type"},
        {"GET /noextension HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Surport This Type"},
        {"GET /a.jpg", "HTTP/1.1 501 No Resource to Get"},
        {"GET", "HTTP/1.1 501 No Resource to Get"},
        {"HEAD /a.jpg HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
        {"GET /sub/b.JPG HTTP/1.1\r\n\r\n", "HTTP/1.0 200 OK"},
        {"GET /a%20b.jpg?x=1 HTTP/1.1\r\n\r\n", "HTTP/1.0 200 OK"},
        {"GET /a.jpg%3Fignored HTTP/1.1\r\n\r\n", "HTTP/1.0 200 OK"},
        {"GET /missing.jpg HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Resource Not Found"},
        {"GET /empty.jpg HTTP/1.1\r\n\r\n", "HTTP/1.1 404 file invalid"},
        {"GET /dir.jpg HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Resource Not Found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLine(service_.Serve(c.request, kNow)), c.status) << c.request;
    }
    // The type is built from the extension as written, so JPG gives image/JPG, while the
    // lower-case jpg gives image/jpeg.
    EXPECT_NE(Get("/sub/b.JPG").find("Content-Type: image/JPG\r\n"), std::string::npos);
}

// The value is matched with its exact case: keep-alive in lower case counts as no request to keep
// the connection, and the reply says close.
TEST_F(CPictureServiceTest, KeepAliveOnlyForTheExactHeaderLine) {
    EXPECT_NE(Get("/a.jpg", "Connection: Keep-Alive\r\n").find("Connection: Keep-Alive\r\n"),
              std::string::npos);
    EXPECT_NE(Get("/a.jpg", "Connection: keep-alive\r\n").find("Connection: close\r\n"), std::string::npos);
}

TEST_F(CPictureServiceTest, TraversalAttemptsAreRefused) {
    const std::string outside = (base_ / "outside" / "secret.jpg").string();
    // Every path ends in .jpg, so the type check lets it through and the refusal has to come from
    // the path itself. Decoding happens once: %252e becomes the literal text %2e, which names no
    // folder here. /sub/../a.jpg would end at a file inside the root but is refused for its dots
    // alone.
    const std::string attempts[] = {
        "/../outside/secret.jpg",
        "/%2e%2e/outside/secret.jpg",
        "/%2E%2e%2foutside/secret.jpg",
        "/..%5coutside%5csecret.jpg",
        "/..\\outside\\secret.jpg",
        "/%252e%252e/outside/secret.jpg",
        "/sub/../a.jpg",
        "/a.jpg%00.jpg",
        "/%00/../outside/secret.jpg",
        "/link.jpg",
        "/escape/secret.jpg",
        "/" + outside,
        "/C:" + outside,
        "/C:/dir/a.jpg",
        "//etc/../" + outside,
    };
    for (const std::string& path : attempts) {
        const std::string status = StatusLine(Get(path));
        EXPECT_EQ(status, "HTTP/1.1 404 Resource Not Found") << path;
    }
}

TEST_F(CPictureServiceTest, AbsolutePathsInsideTheRootOrThePictureFolders) {
    // An absolute path starts with a slash of its own, so the request target begins with two.
    EXPECT_EQ(StatusLine(Get("/" + (base_ / "root" / "a.jpg").string())), "HTTP/1.0 200 OK");
    EXPECT_EQ(StatusLine(Get("/" + (base_ / "pics" / "p.gif").string())), "HTTP/1.0 200 OK");
    // Starting inside a served folder is not enough; the dots that lead out again are refused here
    // too.
    EXPECT_EQ(StatusLine(Get("/" + (base_ / "pics").string() + "/../outside/secret.jpg")),
              "HTTP/1.1 404 Resource Not Found");
}

// A double slash usually introduces an absolute path, but with no further slash behind it the name
// is looked up in the root. The limits stay the same: a link leading outside is still refused.
TEST_F(CPictureServiceTest, BareNameBehindDoubleSlashIsAFileOfTheRoot) {
    const std::string reply = Get("//a.jpg");
    EXPECT_EQ(StatusLine(reply), "HTTP/1.0 200 OK");
    EXPECT_EQ(reply.substr(reply.size() - 8), "JPEGDATA");
    EXPECT_EQ(StatusLine(Get("//a%20b.jpg")), "HTTP/1.0 200 OK");
    EXPECT_EQ(StatusLine(Get("//secret.jpg")), "HTTP/1.1 404 Resource Not Found");
    EXPECT_EQ(StatusLine(Get("//link.jpg")), "HTTP/1.1 404 Resource Not Found");
    // Two dots carry no picture extension, so the type check answers with 501 before any folder is
    // looked at.
    EXPECT_EQ(StatusLine(Get("//..")), "HTTP/1.1 501 Not Surport This Type");
}

// A service without a root still serves absolute paths in its picture folders. A path relative to
// the root finds nothing and gets the ordinary 404.
TEST_F(CPictureServiceTest, WithoutRootOnlyPictureFoldersServe) {
    CPictureService bare;
    bare.SetPictureFolders({(base_ / "pics").string()});
    EXPECT_EQ(StatusLine(bare.Serve("GET /a.jpg HTTP/1.1\r\n\r\n", kNow)), "HTTP/1.1 404 Resource Not Found");
    EXPECT_EQ(
        StatusLine(bare.Serve("GET /" + (base_ / "pics" / "p.gif").string() + " HTTP/1.1\r\n\r\n", kNow)),
        "HTTP/1.0 200 OK");
}

TEST_F(CPictureServiceTest, AFolderServedForAWhileServesItsListedMapsWithoutAnExtension) {
    fs::create_directories(base_ / "work");
    Write(base_ / "work" / "MapLeft-2688x1520", "MAPBYTES");
    Write(base_ / "work" / "Other", "OTHER");
    Write(base_ / "work" / "out.bmp", "BMPBYTES");
    // The same name as the listed map, but in the root. It shows that a listing holds for one
    // folder and does not open the name everywhere.
    Write(base_ / "root" / "MapLeft-2688x1520", "ROOTMAP");
    const std::string work = "/" + (base_ / "work").string() + "/";
    EXPECT_EQ(StatusLine(Get(work + "out.bmp")), "HTTP/1.1 404 Resource Not Found") << "not served yet";
    // The registry is one instance for the whole process, so what is added here reaches every
    // CPictureService until it is withdrawn. A test that left its folder in place could change the
    // results of later ones.
    CServedFolders::Instance().Serve((base_ / "work").string() + "/", {"MapLeft-2688x1520"});
    // Decodes to two leading slashes, the folder's path, and two slashes before the file name. The
    // lookup must match the listed folder despite the doubled separator.
    const std::string map = Get("/%2F" + (base_ / "work").string().substr(1) + "%2F%2FMapLeft-2688x1520");
    EXPECT_EQ(StatusLine(map), "HTTP/1.0 200 OK");
    EXPECT_NE(map.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
    EXPECT_EQ(map.substr(map.size() - 8), "MAPBYTES");
    // Not in the list, yet served: bmp is an accepted extension, so the folder being served is
    // enough. The list matters only for names without an extension.
    EXPECT_EQ(StatusLine(Get(work + "out.bmp")), "HTTP/1.0 200 OK");
    // Only the listed names, only in that folder: every other file without an extension keeps the 501.
    EXPECT_EQ(StatusLine(Get(work + "Other")), "HTTP/1.1 501 Not Surport This Type");
    EXPECT_EQ(StatusLine(Get("/MapLeft-2688x1520")), "HTTP/1.1 501 Not Surport This Type");
    EXPECT_EQ(StatusLine(Get("/" + (base_ / "root").string() + "/MapLeft-2688x1520")),
              "HTTP/1.1 501 Not Surport This Type");
    CServedFolders::Instance().Withdraw((base_ / "work").string() + "/");
    // After the withdrawal the two files fail at different checks: the map name has no accepted
    // extension any more and gets 501, while the bmp passes that check and gets 404 for its
    // folder.
    EXPECT_EQ(StatusLine(Get(work + "MapLeft-2688x1520")), "HTTP/1.1 501 Not Surport This Type");
    EXPECT_EQ(StatusLine(Get(work + "out.bmp")), "HTTP/1.1 404 Resource Not Found");
}

// Symbolic links are followed to where they lead, every request anew: a link re-pointed takes
// effect at once, a link inside a folder serves what it names, and what leads out of every
// folder is refused, whichever way the path is resolved.
TEST_F(CPictureServiceTest, AFolderLinkRePointedTakesEffectAtOnce) {
    fs::create_directories(base_ / "pics2");
    Write(base_ / "pics2" / "q.gif", "GIF9");
    // The same name as in pics but with other bytes, so the body of the reply shows which folder
    // the link led to.
    Write(base_ / "pics2" / "p.gif", "OTHER");
    fs::create_symlink(base_ / "pics", base_ / "piclink");
    fs::create_symlink(base_ / "root", base_ / "rootlink");
    // A separate service whose root and picture folder are both given as links. The fixture's own
    // service was set up with the real folders and would not show the change.
    CPictureService linked;
    linked.SetRootPath((base_ / "rootlink").string());
    linked.SetPictureFolders({(base_ / "piclink").string()});
    const std::string p = "/" + (base_ / "piclink" / "p.gif").string();
    const std::string q = "/" + (base_ / "piclink" / "q.gif").string();
    const auto get = [&linked](const std::string& path) {
        return linked.Serve("GET " + path + " HTTP/1.1\r\n\r\n", kNow);
    };
    EXPECT_EQ(get(p).substr(get(p).size() - 4), "GIF8");
    EXPECT_EQ(StatusLine(get(q)), "HTTP/1.1 404 Resource Not Found");
    EXPECT_EQ(StatusLine(get("/a.jpg")), "HTTP/1.0 200 OK");

    // create_symlink fails when the name exists, so the old link is removed first. The service is
    // not told about the change and its setters are not called again.
    fs::remove(base_ / "piclink");
    fs::create_symlink(base_ / "pics2", base_ / "piclink");
    fs::remove(base_ / "rootlink");
    fs::create_symlink(base_ / "outside", base_ / "rootlink");
    EXPECT_EQ(get(p).substr(get(p).size() - 5), "OTHER");
    EXPECT_EQ(get(q).substr(get(q).size() - 4), "GIF9");
    EXPECT_EQ(StatusLine(get("/a.jpg")), "HTTP/1.1 404 Resource Not Found");
    EXPECT_EQ(StatusLine(get("/secret.jpg")), "HTTP/1.0 200 OK");  // the root is where it leads now
    // The old target is no folder of the service any more.
    EXPECT_EQ(StatusLine(get("/" + (base_ / "pics" / "p.gif").string())), "HTTP/1.1 404 Resource Not Found");
}

TEST_F(CPictureServiceTest, LinksThatResolveInsideAFolderServe) {
    // A relative target is resolved from the folder that holds the link, here the root, and not
    // from the working directory.
    fs::create_symlink("a.jpg", base_ / "root" / "relative.jpg");
    fs::create_symlink(base_ / "root" / "a.jpg", base_ / "root" / "absolute.jpg");
    fs::create_symlink("sub", base_ / "root" / "sublink");
    // The target climbs out of the root and comes back in. Dots inside a link are accepted because
    // the final place counts, unlike dots written in the request itself.
    fs::create_symlink("../root/a.jpg", base_ / "root" / "outandback.jpg");
    fs::create_symlink(base_ / "root" / "a.jpg", base_ / "pics" / "fromroot.jpg");  // into another folder
    const std::string pics = (base_ / "pics").string();
    const std::string served[] = {
        "/relative.jpg",   "/absolute.jpg", "/sublink/b.JPG", "/outandback.jpg",
        "//relative.jpg",  "/" + pics + "/fromroot.jpg", "/" + (base_ / "root" / "sublink" / "b.JPG").string(),
    };
    for (const std::string& path : served) {
        const std::string reply = Get(path);
        EXPECT_EQ(StatusLine(reply), "HTTP/1.0 200 OK") << path;
        // Paths ending in b.JPG lead to the file in sub, which holds UPPER; all others lead to
        // a.jpg. Checking the body proves that the right file was reached, not just that some file
        // was served.
        const std::string body = path.find("b.JPG") != std::string::npos ? "UPPER" : "JPEGDATA";
        EXPECT_EQ(reply.substr(reply.size() - body.size()), body) << path;
    }
}

TEST_F(CPictureServiceTest, WhatLeadsOutOfEveryFolderOrIsNoFileIsRefused) {
    fs::create_symlink("../outside/secret.jpg", base_ / "root" / "relout.jpg");
    fs::create_symlink(base_ / "outside" / "secret.jpg", base_ / "pics" / "absout.jpg");
    // Its target is not created anywhere in the fixture, so resolving the link fails and the reply
    // is the same 404 as for a missing file.
    fs::create_symlink("missing.jpg", base_ / "root" / "dangling.jpg");
    fs::create_symlink(base_ / "outside", base_ / "pics" / "outdir");
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here.
    // The service has to refuse it without waiting, or this test would hang.
    ASSERT_EQ(mkfifo((base_ / "root" / "pipe.jpg").c_str(), 0600), 0);
    const std::string pics = (base_ / "pics").string();
    const std::string refused[] = {
        "/relout.jpg",        "/dangling.jpg", "/pipe.jpg",  "/" + pics + "/absout.jpg",
        "/" + pics + "/outdir/secret.jpg",   "/" + (base_ / "root" / "pipe.jpg").string(),
        "/" + (base_ / "root" / "escape" / "secret.jpg").string(),
    };
    for (const std::string& path : refused) {
        EXPECT_EQ(StatusLine(Get(path)), "HTTP/1.1 404 Resource Not Found") << path;
    }
}

TEST(UrlDecodeTest, Cases) {
    // A plus sign becomes a space, and hex digits count in either case: %2F and %2f both give a
    // slash.
    EXPECT_EQ(UrlDecode("a+b%20c%2Fd%2fe"), "a b c/d/e");
    // A percent sign without two hex digits behind it stays as it is, and decoding goes on after
    // it: in %zz%41 only the second group turns into A.
    EXPECT_EQ(UrlDecode("100%"), "100%");
    EXPECT_EQ(UrlDecode("%4"), "%4");
    EXPECT_EQ(UrlDecode("%zz%41"), "%zzA");
    // An encoded zero becomes a real zero byte inside the string. Its length of 1 shows that it
    // does not cut the text short, so code using the result must not treat it as a plain C string.
    EXPECT_EQ(UrlDecode("%00").size(), 1u);
}

TEST(FormatHttpDateTest, EnglishNamesInUtc) {
    EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // 1781000000 seconds are 20613 full days and 36800 seconds, which is 10:13:20. 20613 leaves 5
    // when divided by 7, and five days after the Thursday of second 0 is a Tuesday.
    EXPECT_EQ(FormatHttpDate(1781000000), "Tue, 09 Jun 2026 10:13:20 GMT");
}

}  // namespace
}  // namespace HttpServer
