// Configuration export and import: the exact requests, the replies read piece by piece, what is
// refused, the events, and both requests over the real client against a loopback device that
// demands Digest credentials.
#include <gtest/gtest.h>

#include "framework/tests/FillingFileService.h"
#include "media/core/UrlConverterTable.h"
#include "media/ptz/CConfigExportRequest.h"
#include "media/ptz/CConfigImportRequest.h"
#include "media/ptz/tests/DeviceWebHost.h"
#include "media/ptz/tests/DigestDevice.h"

namespace Avcore {
namespace {

using DeviceWebTesting::DeviceWebHost;
using DeviceWebTesting::FakeHttpClient;

// Bytes that are no text: every value, zeros included.
std::string Backup(size_t size) {
    // 7 shares no factor with 256, so each run of 256 bytes holds each value once. The first bytes
    // are 3, 10, 17, and the first zero is at index 219 (219 * 7 + 3 = 1536 = 6 * 256). A size
    // below 220 therefore holds no zero byte. Neighbours differ by 7, so the body has no "\r\n"
    // pair that could pass for a header end.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    }
    return bytes;
}

// The content type and the length's name are parameters so that a test can change their letter
// case. With the defaults and a 600 byte body the header is 103 bytes and the reply 703, the
// numbers behind the splits below.
std::string BinaryReply(const std::string& body, const char* contentType = "application/binarytet-stream",
                        const char* lengthName = "Content-Length") {
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + contentType + "\r\n" + lengthName + ": " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The same framing with a JSON type. The export tests use it for a device that answers with an
// error in place of a backup, the import tests for every complete reply, HTML ones included.
std::string JsonReply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Tests compare whole values with this one, so an event with a further, missing or differently
// typed field fails as well as one with a wrong code.
Json::Value Event(bool success, int code, const char* error) {
    Json::Value event;
    event["success"] = success;
    event["code"] = code;
    event["error"] = error;
    return event;
}

// What both directions share: calls by name with the page's JSON parameters, and one backup path
// inside the storage folder. Outcomes come back in two ways, the call's own result for a refusal
// and a later event for the end of the transfer.
class ConfigFileTest : public DeviceWebHost {
  protected:
    void SetUp() override {
        DeviceWebHost::SetUp();
        port_ = 8080;
        target_ = storage_ / "device.backup";
    }
    // Names no device, so the request goes to the latest login. A test that sets lastLogin_ to 0
    // makes this call fail.
    Json::Value Export(const std::string& sessionId, const std::string& fileName) {
        Json::Value params;
        params["sessionID"] = sessionId;
        params["fileName"] = fileName;
        return Call("ExportConfigFile", params);
    }
    Json::Value Export() { return Export("abc", target_.string()); }
    Json::Value Import(const std::string& sessionId, const std::string& fileName) {
        Json::Value params;
        params["sessionID"] = sessionId;
        params["fileName"] = fileName;
        return Call("ImportConfigFile", params);
    }
    // The folder holds only the target (no temporary file left behind).
    void ExpectOnlyTarget() {
        // Comparing the whole listing with one name also catches a missing target. Directory order
        // does not matter because a second entry is already a failure.
        std::vector<std::string> names;
        for (const auto& entry : DeviceWebTesting::fs::directory_iterator(storage_)) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"device.backup"});
    }

    DeviceWebTesting::fs::path target_;
};

class CConfigExportRequestTest : public ConfigFileTest {
  protected:
    void SetUp() override {
        ConfigFileTest::SetUp();
        Make<CConfigExportRequest>();
        // The table is reached through free functions and not through the fixture. A session ID
        // left there by an earlier test would take the place of the "abc" expected here.
        DropUrlConverterTable();
    }

    HostTesting::FillingFileService disk_;  // bound only by the tests of a full folder
};

// The request is 124 bytes and is fetched in pieces of 7, so 17 full pieces are followed by one of
// 5. The size announced in prepared has to equal what the pieces add up to.
TEST_F(CConfigExportRequestTest, RequestCarriesTheSessionCookie) {
    ASSERT_EQ(Export(), true);
    ASSERT_EQ(clients_.size(), 1u);
    FakeHttpClient& client = *clients_[0];
    EXPECT_EQ(client.socketType, 0);
    EXPECT_EQ(client.host, "10.1.0.5");
    EXPECT_EQ(client.port, 8080);
    const std::string request =
        "GET /Onvif/device_service/ConfigExport HTTP/1.1\r\nHost: "
        "10.1.0.5\r\nCookie:QWebClientSessionID=abc\r\n"
        "User-Agent: RIRODOZ 1.1\r\n\r\n";
    EXPECT_EQ(client.Request(7), request);
    EXPECT_EQ(client.prepared, static_cast<int>(request.size()));
}

TEST_F(CConfigExportRequestTest, ParametersAreCheckedBeforeAnythingHappens) {
    const std::string file = target_.string();
    struct Case {
        std::string sessionId;
        std::string fileName;
        bool result;
    };
    // 64 characters is the longest session ID accepted. A semicolon, a space or a line break is
    // refused because the ID is copied into the Cookie line, where it would end the value or start
    // another header. The ".." path begins with the storage folder's text and still leaves it, so
    // comparing the start of the path is not enough.
    const Case cases[] = {
        {std::string(65, 's'), file, false},
        {std::string(64, 's'), file, true},
        {"a;b", file, false},
        {"a b", file, false},
        {"a\r\nX-Injected: 1", file, false},
        {"abc", (storage_ / std::string(250, 'n')).string(), false},  // longer than 256 with its folder
        {"abc", (folder_ / "outside.backup").string(), false},
        {"abc", (storage_ / ".." / "outside.backup").string(), false},
        {"abc", "relative.backup", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Export(c.sessionId, c.fileName), c.result) << c.sessionId << " " << c.fileName;
    }
    // Only the 64 character case gets as far as asking for a client; the refused ones stop before
    // that.
    EXPECT_EQ(clientRequests_, 1);
}

TEST_F(CConfigExportRequestTest, DeviceSessionIdFromTheCustomerTextReplacesThePages) {
    // The value at info, URLConverter, SessionID wins over the "abc" that the page passes.
    customerText_ = R"({"info": {"URLConverter": {"SessionID": "dev42"}}})";
    ASSERT_EQ(Export(), true);
    EXPECT_NE(clients_[0]->Request().find("\r\nCookie:QWebClientSessionID=dev42\r\n"), std::string::npos);

    // In a raw string the \r\n stays an escape until the JSON parser turns it into a real line
    // break. The ID from the customer text thus has to pass the same check as the page's, and at
    // the next export, not just the first. The client count stays at 1.
    customerText_ = R"({"info": {"URLConverter": {"SessionID": "x\r\nHost: evil"}}})";
    EXPECT_EQ(Export(), false);
    EXPECT_EQ(clients_.size(), 1u);
}

TEST_F(CConfigExportRequestTest, DeviceIsTheNamedOneOrTheLatestLogin) {
    Json::Value params;
    params["sessionID"] = "abc";
    params["deviceIP"] = "10.1.0.5";
    params["fileName"] = target_.string();
    ASSERT_EQ(Call("ExportConfigFileEx", params), true);
    EXPECT_EQ(clients_.back()->host, "10.1.0.5");
    params["deviceIP"] = "10.9.9.9";  // unknown: the latest login
    ASSERT_EQ(Call("ExportConfigFileEx", params), true);

    Json::Value byId;
    // ID 0 means the latest login, so this call works now and fails once lastLogin_ is 0, while an
    // explicit kDevice still works then. Called by ID, the export takes its path from saveName,
    // not fileName.
    byId["deviceID"] = 0;
    byId["sessionID"] = "abc";
    byId["saveName"] = target_.string();
    ASSERT_EQ(Call("ExportConfigFile", byId), true);
    EXPECT_EQ(clients_.size(), 3u);

    lastLogin_ = 0;
    EXPECT_EQ(Export(), false);
    EXPECT_EQ(Call("ExportConfigFile", byId), false);
    byId["deviceID"] = kDevice;
    EXPECT_EQ(Call("ExportConfigFile", byId), true);
}

TEST_F(CConfigExportRequestTest, BackupBodyGoesToTheFileOnlyOnceComplete) {
    const std::string body = Backup(600);
    const std::string reply = BinaryReply(body);
    // 103 here. Split 45 falls inside the content type's value, header - 3 and header - 1 cut the
    // closing "\r\n\r\n" after its first and third byte, and header + 300 halves the body.
    const size_t header = reply.size() - body.size();
    // Splits inside the header (the name, the blank line), at its end and inside the body.
    for (size_t split : {size_t(1), size_t(45), header - 3, header - 1, header, header + 1, header + 300}) {
        SCOPED_TRACE(split);
        WriteFile(target_, "earlier");
        // Events pile up over the rounds, so each round waits for one more than it found.
        const size_t before = Events("ConfigFileExported").size();
        ASSERT_EQ(Export(), true);
        FakeHttpClient& client = *clients_.back();
        // The sink's result steers the transfer: above 0 asks for more, 0 says the reply is
        // complete, and -1 (seen in the failure tests) gives it up.
        EXPECT_GT(client.Deliver(reply.substr(0, split)), 0);
        EXPECT_EQ(ReadFile(target_), "earlier");  // nothing replaced before the body is complete
        EXPECT_EQ(client.Deliver(reply.substr(split)), 0);
        // The transport's own end report arrives after the sink has already finished, and the
        // outcome must still be the success.
        client.Report(100, 0, "");
        const auto events = WaitForEvents("ConfigFileExported", before + 1);
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back(), Event(true, 0, "success"));
        EXPECT_EQ(ReadFile(target_), body);
        EXPECT_TRUE(client.closed);
        ExpectOnlyTarget();
    }
}

TEST_F(CConfigExportRequestTest, EverySplitOfTheHeaderGivesTheSameFile) {
    const std::string body = Backup(600);
    // The odd letter case shows that neither the type nor the header name is matched by exact
    // spelling.
    const std::string reply = BinaryReply(body, "Application/BinaryTet-Stream", "CONTENT-LENGTH");
    const size_t header = reply.size() - body.size();
    for (size_t split = 1; split <= header + 1; ++split) {
        ASSERT_EQ(Export(), true);
        FakeHttpClient& client = *clients_.back();
        ASSERT_GT(client.Deliver(reply.substr(0, split)), 0) << split;
        ASSERT_EQ(client.Deliver(reply.substr(split)), 0) << split;
        Pump();
        ASSERT_EQ(ReadFile(target_), body) << split;
    }
    // One event for each split from 1 to header + 1, which makes 104 for the 103 byte header.
    EXPECT_EQ(Events("ConfigFileExported").size(), header + 1);
}

TEST_F(CConfigExportRequestTest, BytesPastTheContentLengthAreNotWritten) {
    const std::string body = Backup(100);
    ASSERT_EQ(Export(), true);
    // The reply carries 16 bytes more than it announces. They arrive in the same piece as the
    // body, so the sink has to cut inside a piece and still answer 0.
    EXPECT_EQ(clients_[0]->Deliver(BinaryReply(body) + "trailing garbage"), 0);
    Pump();
    EXPECT_EQ(ReadFile(target_), body);
}

TEST_F(CConfigExportRequestTest, FailedExportsLeaveTheEarlierFile) {
    struct Case {
        const char* name;
        std::string reply;
        int sinkResult;
        Json::Value event;
    };
    // A result of -1 marks a reply that cannot be followed: no length, or 1100 bytes without a
    // blank line. A reply that was read whole gives 0 even when it is bad news. The device's own
    // code and message reach the page unchanged, and a text that does not parse becomes code 1,
    // "exception".
    const Case cases[] = {
        {"no content length", "HTTP/1.1 200 OK\r\nContent-Type: application/binarytet-stream\r\n\r\nxyz", -1,
         Event(false, 1, "exception")},
        {"a header that never ends", std::string(1100, 'h'), -1, Event(false, 1, "exception")},
        {"the device's error", JsonReply(R"({"error":{"code":287637505,"message":"Invalid session"}})"), 0,
         Event(false, 287637505, "Invalid session")},
        {"no JSON", JsonReply("<html>busy</html>"), 0, Event(false, 1, "exception")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(target_, "earlier");
        const size_t before = Events("ConfigFileExported").size();
        ASSERT_EQ(Export(), true);
        EXPECT_EQ(clients_.back()->Deliver(c.reply), c.sinkResult);
        // No transport report is delivered here, so the failure event has to come from the reply
        // alone.
        const auto events = WaitForEvents("ConfigFileExported", before + 1);
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back(), c.event);
        EXPECT_EQ(ReadFile(target_), "earlier");
        ExpectOnlyTarget();
    }
}

// A full folder: the backup written short, or lost at the close (a small one reaches the disk only
// there). The export fails, the ".part" file goes and the earlier backup stays as it was.
TEST_F(CConfigExportRequestTest, AnExportIntoAFullFolderFailsAndKeepsTheEarlierBackup) {
    disk_.Bind(*fileSet_);
    struct Case {
        const char* name;
        int64_t room;
        bool failClose;
    };
    // Room for 100 bytes stops the 600 byte body part way. The second case has 1048576 bytes of
    // room, so all writes succeed and only the close can reveal the loss.
    const Case cases[] = {{"written short", 100, false}, {"lost at the close", 1 << 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk_.Empty();
        disk_.roomBytes = c.room;
        disk_.failClose = c.failClose;
        WriteFile(target_, "earlier");
        const size_t before = Events("ConfigFileExported").size();
        ASSERT_EQ(Export(), true);
        clients_.back()->Deliver(BinaryReply(Backup(600)));
        // The transport reports a good end in both cases; that must not turn the disk's failure
        // into a success.
        clients_.back()->Report(100, 0, "");
        const auto events = WaitForEvents("ConfigFileExported", before + 1);
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back(), Event(false, 1, "exception"));
        EXPECT_EQ(ReadFile(target_), "earlier");
        ExpectOnlyTarget();
    }
}

TEST_F(CConfigExportRequestTest, TransportFailureIsReportedAndClosesTheRequest) {
    WriteFile(target_, "earlier");
    ASSERT_EQ(Export(), true);
    // 300 bytes are the 103 of the header and 197 of the body, so the temporary file is already in
    // use when the connection fails.
    EXPECT_GT(clients_[0]->Deliver(BinaryReply(Backup(600)).substr(0, 300)), 0);
    clients_[0]->Report(-1, 13, "reset by peer");
    EXPECT_TRUE(Events("ConfigFileExported").empty());  // the event waits for the component thread
    const auto events = WaitForEvents("ConfigFileExported", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event(false, 13, "reset by peer"));
    EXPECT_TRUE(clients_[0]->closed);
    EXPECT_EQ(ReadFile(target_), "earlier");
    ExpectOnlyTarget();
}

// A logout or a loss of the export's device cuts it: the page hears the failure, never a success,
// the temporary goes and the earlier file stays; another device's logout changes nothing.
TEST_F(CConfigExportRequestTest, TheDevicesLogoutOrLossCutsTheExport) {
    for (Foundation::CSignal1<unsigned int>* gone : {&preLogout_, &disconnect_}) {
        WriteFile(target_, "earlier");
        const size_t before = Events("ConfigFileExported").size();
        ASSERT_EQ(Export(), true);
        FakeHttpClient& client = *clients_.back();
        EXPECT_GT(client.Deliver(BinaryReply(Backup(600)).substr(0, 300)), 0);
        gone->Emit(kDevice + 1);
        EXPECT_FALSE(client.closed) << "another device's logout";
        gone->Emit(kDevice);
        // Checked before any pumping: the request closes within the signal itself, and only the
        // event comes later through the component thread.
        EXPECT_TRUE(client.closed);
        const auto events = WaitForEvents("ConfigFileExported", before + 1);
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back()["success"], false);
        // Lets work still queued run, so that a late second event would show up in the count.
        Pump();
        EXPECT_EQ(Events("ConfigFileExported").size(), before + 1) << "no success after the logout";
        EXPECT_EQ(ReadFile(target_), "earlier");
        ExpectOnlyTarget();
    }
}

TEST_F(CConfigExportRequestTest, ASecondRedirectEndsTheExportWithItsFailure) {
    WriteFile(target_, "earlier");
    ASSERT_EQ(Export(), true);
    // A report of -1 with code 5 is the redirect. It yields no event; the second request is made
    // when the component thread is pumped.
    clients_[0]->Report(-1, 5, "");
    Pump();
    ASSERT_EQ(clients_.size(), 2u);
    clients_[1]->Report(-1, 5, "");
    const auto events = WaitForEvents("ConfigFileExported", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["success"], false);
    EXPECT_EQ(clients_.size(), 2u) << "no third request";
    EXPECT_TRUE(clients_[1]->closed);
    EXPECT_EQ(ReadFile(target_), "earlier");
    ExpectOnlyTarget();
}

TEST_F(CConfigExportRequestTest, RedirectRepeatsTheRequestOverTls) {
    ASSERT_EQ(Export(), true);
    clients_[0]->Report(-1, 5, "");
    Pump();
    ASSERT_EQ(clients_.size(), 2u);
    EXPECT_TRUE(clients_[0]->closed);
    // Socket type 1 is the TLS one, and the port changes with it from 8080 to 443. The session
    // cookie has to be carried over to the repeated request.
    EXPECT_EQ(clients_[1]->socketType, 1);
    EXPECT_EQ(clients_[1]->port, 443);
    EXPECT_NE(clients_[1]->Request().find("QWebClientSessionID=abc"), std::string::npos);
    EXPECT_TRUE(Events("ConfigFileExported").empty());
}

TEST_F(CConfigExportRequestTest, CloseOfAnEarlierRequestLeavesTheNextOneRunning) {
    ASSERT_EQ(Export(), true);
    // The failure leaves a close waiting for the component thread, and the second export starts
    // before Pump runs it. That close must hit the client it was meant for, not whichever is
    // current. Pumping before the second export would remove the overlap this test is about.
    clients_[0]->Report(-1, 11, "");
    ASSERT_EQ(Export(), true);
    Pump();
    EXPECT_FALSE(clients_[1]->closed);
    EXPECT_EQ(clients_[1]->Deliver(BinaryReply("new")), 0);
    Pump();
    EXPECT_EQ(ReadFile(target_), "new");
}

TEST_F(CConfigExportRequestTest, LocalExitClosesTheRequestAndDropsTheTable) {
    customerText_ = R"({"info": {"URLConverter": {"SessionID": "dev42"}}})";
    ASSERT_EQ(Export(), true);
    EXPECT_FALSE(GetUrlConverterTable().empty());
    // The exit comes in the middle of an export, so the client, the temporary file and the table
    // all have to go at once, without pumping.
    localFuncExit_.Emit();
    EXPECT_TRUE(clients_[0]->closed);
    EXPECT_TRUE(GetUrlConverterTable().empty());
    EXPECT_FALSE(DeviceWebTesting::fs::exists(target_.string() + ".part"));
}

TEST_F(CConfigExportRequestTest, NoClientNoFileNoDevice) {
    refuseClients_ = true;
    EXPECT_EQ(Export(), false);
    refuseClients_ = false;
    EXPECT_FALSE(DeviceWebTesting::fs::exists(target_.string() + ".part"));
    EXPECT_EQ(Export("abc", (storage_ / "missing" / "x.backup").string()), false);
    // Still 1, from the refused client above: a file that cannot be created ends the export before
    // a client is asked for. That order is why a refused client must also take the ".part" file
    // away again.
    EXPECT_EQ(clientRequests_, 1);
    connectFails_ = true;
    EXPECT_EQ(Export(), false);
    // Here a client was handed out and only its connection failed, so the export has to close it
    // as well as return false.
    EXPECT_TRUE(clients_.back()->closed);
}

class CConfigImportRequestTest : public ConfigFileTest {
  protected:
    void SetUp() override {
        ConfigFileTest::SetUp();
        Make<CConfigImportRequest>();
        source_ = storage_ / "device.backup";
        // The import reads this file, so it has to exist before any call; 1000 bytes are enough to
        // include zeros.
        WriteFile(source_, Backup(1000));
    }
    // The length covers the form and not the header: 382 bytes of prefix, the file and the 44 byte
    // trailer, so 1426 for the 1000 byte file. Host, Content-Length and the session cookie are
    // written without a space after the colon or semicolon, and the comparison is exact.
    std::string ExpectedHeader(size_t fileSize, const std::string& host = "10.1.0.5") {
        const std::string prefix = CConfigImportRequest::FormPrefix();
        return "POST /Onvif/device_service HTTP/1.1\r\nHost:" + host +
               "\r\nContent-Length:" + std::to_string(prefix.size() + fileSize + 44) +
               "\r\nContent-Type: multipart/form-data; boundary=----WebKitFormBoundaryeE1nkZaCtAvC5aDL\r\n"
               "Cookie: secure; secure;QWebClientSessionID=abc\r\n\r\n";
    }
    DeviceWebTesting::fs::path source_;
};

TEST_F(CConfigImportRequestTest, FormTextsAreTheDevicesOwn) {
    const std::string b = "----WebKitFormBoundaryeE1nkZaCtAvC5aDL";
    EXPECT_EQ(
        CConfigImportRequest::FormPrefix(),
        b + "\r\nContent-Disposition: form-data; name=\"callback\"\r\n\r\nuploadSucceed\r\n" + b +
            "\r\nContent-Disposition: form-data; name=\"cmdType\"\r\n\r\nConfigImport\r\n" + b +
            "\r\nContent-Disposition: form-data; name=\"backup_upload\"; filename=\"configFileExport.backup\""
            "\r\nContent-Type: application/octet-stream\r\n\r\n");
    EXPECT_EQ(CConfigImportRequest::FormTrailer(), "\r\n------WebKitFormBoundaryeE1nkZaCtAvC5aDL--");
    // 2 for the line break, 6 dashes, 34 for the boundary's name and 2 closing dashes.
    // ExpectedHeader counts on this 44, so a changed boundary must be changed there too.
    EXPECT_EQ(CConfigImportRequest::FormTrailer().size(), 44u);
}

TEST_F(CConfigImportRequestTest, RequestIsHeaderFormFileAndTrailerInAnyPieces) {
    const std::string file = Backup(1000);
    const std::string expected = ExpectedHeader(file.size()) + CConfigImportRequest::FormPrefix() + file +
                                 CConfigImportRequest::FormTrailer();
    // The first size has room for the whole request in one read. 1000 and 97 make reads that
    // straddle the joints between header, form, file and trailer, and 1 stops at every byte.
    for (int piece : {0x80000, 1000, 97, 1}) {
        ASSERT_EQ(Import("abc", source_.string()), true);
        FakeHttpClient& client = *clients_.back();
        EXPECT_EQ(client.socketType, 0);
        EXPECT_EQ(client.port, 8080);
        EXPECT_EQ(client.Request(piece), expected) << piece;
        EXPECT_FALSE(client.readFailed);
    }
}

TEST_F(CConfigImportRequestTest, SecureWebInterfaceIsReachedOverTls) {
    secureStream_ = true;
    securePort_ = 8443;
    ASSERT_EQ(Import("abc", source_.string()), true);
    EXPECT_EQ(clients_[0]->socketType, 1);
    EXPECT_EQ(clients_[0]->port, 8443);
    EXPECT_EQ(secureAsked_, std::vector<int>{kDevice}) << "the settings of the device it goes to";
    // After a redirect the configured 8443 is kept; it must not fall back to 443.
    clients_[0]->Report(-1, 5, "");
    Pump();
    ASSERT_EQ(clients_.size(), 2u);
    EXPECT_EQ(clients_[1]->socketType, 1);
    EXPECT_EQ(clients_[1]->port, 8443);
}

TEST_F(CConfigImportRequestTest, RefusedCallsOpenNothing) {
    lastLogin_ = 0;
    EXPECT_EQ(Import("abc", source_.string()), false);
    lastLogin_ = kDevice;
    EXPECT_EQ(Import(std::string(65, 's'), source_.string()), false);
    EXPECT_EQ(Import("a;b", source_.string()), false);
    EXPECT_EQ(Import("abc", (folder_ / "secret.txt").string()), false);
    EXPECT_EQ(Import("abc", (storage_ / "missing.backup").string()), false);
    // Covers the five refusals above: no login, two bad session IDs, a path outside the storage
    // folder and a missing file.
    EXPECT_EQ(clientRequests_, 0);

    Json::Value byId;
    byId["deviceID"] = kDevice;
    byId["sessionID"] = "abc";
    byId["fileName"] = source_.string();
    EXPECT_EQ(Call("ImportConfigFile", byId), true);
    // An unknown ID is refused, unlike the unknown deviceIP of an export, which falls back to the
    // latest login.
    byId["deviceID"] = 99;  // no such device: no address
    EXPECT_EQ(Call("ImportConfigFile", byId), false);
}

TEST_F(CConfigImportRequestTest, DevicesVerdictDecidesTheEvent) {
    struct Case {
        const char* body;
        bool success;
    };
    // Two shapes of reply count: an HTML page judged by its wording, and a script followed by JSON
    // judged by its result. JSON without the script fails even when it says true. All of them are
    // sent as application/json, so the content type does not decide.
    const Case cases[] = {
        {"<html>ConfigFileImport successfully</html>", true},
        {"<html>Import failed!<h1>bad file</h1></html>", false},
        {"<script>parent.done()</script>{\"result\":true}", true},
        {"<script>parent.done()</script>{\"result\":false}", false},
        {"<script>x</script>not json", false},
        {"{\"result\":true}", false},  // no script before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const size_t before = Events("ConfigFileImported").size();
        ASSERT_EQ(Import("abc", source_.string()), true);
        const std::string reply = JsonReply(c.body);
        // The first 30 bytes end just after "Content-Type:", so the verdict has to wait for the
        // rest.
        EXPECT_GT(clients_.back()->Deliver(reply.substr(0, 30)), 0);
        EXPECT_EQ(clients_.back()->Deliver(reply.substr(30)), 0);
        const auto events = WaitForEvents("ConfigFileImported", before + 1);
        ASSERT_EQ(events.size(), before + 1);
        // A refused import gives code 1 and "error" whatever the device wrote, while an export
        // passes on the device's code and message.
        EXPECT_EQ(events.back(), c.success ? Event(true, 0, "success") : Event(false, 1, "error"));
    }
}

TEST_F(CConfigImportRequestTest, ReplyWithoutContentLengthFailsOnceTheBufferIsFull) {
    ASSERT_EQ(Import("abc", source_.string()), true);
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    EXPECT_GT(clients_[0]->Deliver(head), 0);
    // With the 19 bytes of head the reply is now longer than the buffer, and no length has said
    // where it ends, so the sink gives up.
    EXPECT_EQ(clients_[0]->Deliver(std::string(CConfigImportRequest::kReplyBufferSize, 'x')), -1);
    clients_[0]->Report(-1, 13, "");
    const auto events = WaitForEvents("ConfigFileImported", 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], Event(false, 1, "error"));
    // The transport's failure is reported on top of the sink's, so the page gets two events for
    // this one import, in this order.
    EXPECT_EQ(events[1], Event(false, 13, ""));
}

// Over the real client against a loopback device that demands Digest credentials.
class RealClientTest : public ConfigFileTest {
  protected:
    // Each test still has to set port_ from its own server before it starts a transfer, because
    // the base fixture leaves 8080 there.
    void SetUp() override {
        ConfigFileTest::SetUp();
        realClients_ = true;
        address_ = "127.0.0.1";
    }
};

TEST_F(RealClientTest, ExportBehindAChallengeWritesExactlyTheBody) {
    const std::string body = Backup(600);
    const std::string reply = BinaryReply(body);
    const size_t header = reply.size() - body.size();
    // The pieces join without a gap: bytes 0 to 20, 20 to 101, 101 to 403 and 403 to 703. The
    // third holds the last 2 bytes of the header and the first 300 of the body, so the header's
    // end falls inside a read.
    DeviceWebTesting::DigestDevice device("admin", "secret1", [&](const std::string&) {
        // The header arrives in three reads, the body in two.
        return HttpClientTesting::Reply{
            reply.substr(0, 20),
            false,
            {reply.substr(20, header - 22), reply.substr(header - 2, 302), reply.substr(header + 300)}};
    });
    // std::ref keeps the server from working on a copy; Accepted and Challenges are read from this
    // very object below. The device is declared first, so it outlives the server that calls it.
    HttpClientTesting::LoopbackHttpServer server(std::ref(device));
    port_ = server.port();
    WriteFile(target_, "earlier");
    Make<CConfigExportRequest>();
    ASSERT_EQ(Export(), true);
    const auto events = WaitForEvents("ConfigFileExported", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event(true, 0, "success"));
    EXPECT_EQ(ReadFile(target_), body);
    ExpectOnlyTarget();
    // The first, challenged attempt is not among the accepted ones: one challenge, then one
    // request with credentials, and the challenge's reply must not end up in the file.
    EXPECT_EQ(device.Accepted(), std::vector<std::string>{"/Onvif/device_service/ConfigExport"});
    EXPECT_EQ(device.Challenges(), 1);
}

TEST_F(RealClientTest, ExportCutShortLeavesTheEarlierFile) {
    const std::string reply = BinaryReply(Backup(600));
    DeviceWebTesting::DigestDevice device("admin", "secret1", [&](const std::string&) {
        // 503 of 703 bytes: the whole header and 400 of the 600 body bytes it promised.
        return HttpClientTesting::Reply{reply.substr(0, reply.size() - 200)};  // then the device closes
    });
    HttpClientTesting::LoopbackHttpServer server(std::ref(device));
    port_ = server.port();
    WriteFile(target_, "earlier");
    Make<CConfigExportRequest>();
    ASSERT_EQ(Export(), true);
    const auto events = WaitForEvents("ConfigFileExported", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["success"], false);
    // Only a nonzero code is required, since the exact one depends on how the transport sees the
    // early close.
    EXPECT_NE(events[0]["code"], 0);
    // The event may come before the temporary file is gone, so the test waits for that before it
    // looks at the folder.
    ASSERT_TRUE(PumpUntil([&] { return !DeviceWebTesting::fs::exists(target_.string() + ".part"); }));
    EXPECT_EQ(ReadFile(target_), "earlier");
    ExpectOnlyTarget();
}

TEST_F(RealClientTest, ImportBehindAChallengeSendsTheWholeForm) {
    const std::string file = Backup(200000);
    const auto source = storage_ / "device.backup";
    WriteFile(source, file);
    DeviceWebTesting::DigestDevice device("admin", "secret1", [](const std::string&) {
        return HttpClientTesting::Reply{JsonReply("<html>ConfigFileImport successfully</html>")};
    });
    HttpClientTesting::LoopbackHttpServer server(std::ref(device));
    port_ = server.port();
    Make<CConfigImportRequest>();
    ASSERT_EQ(Import("abc", source.string()), true);
    const auto events = WaitForEvents("ConfigFileImported", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event(true, 0, "success"));
    // One body only, the one sent with credentials. The form has to be complete there, although
    // the device challenged an earlier attempt.
    ASSERT_EQ(device.Bodies().size(), 1u);
    const std::string form = CConfigImportRequest::FormPrefix() + file + CConfigImportRequest::FormTrailer();
    EXPECT_EQ(device.Bodies()[0], form);
    // The last request is the accepted one. Its length is 382 + 200000 + 44 = 200426, which has to
    // match the body received above.
    const std::string accepted = server.requests().back();
    EXPECT_NE(accepted.find("\r\nContent-Length:" + std::to_string(form.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(accepted.find("\r\nCookie: secure; secure;QWebClientSessionID=abc\r\n"), std::string::npos);
    EXPECT_EQ(device.Challenges(), 1);
}

}  // namespace
}  // namespace Avcore
