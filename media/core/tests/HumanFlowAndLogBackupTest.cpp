// The human-flow query over scripted device replies, and the log online backup with and without a
// provider of the subscription set.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/core/tests/MediaHost.h"

namespace {

using MediaTesting::MediaHost;

// Drives the StartTrafficDataQuery family of page calls against scripted replies. A test fills
// devices_.replies, makes the page call, then looks at the answer and at devices_.requests, which
// keeps growing over the whole test, so indexes and counts there are cumulative.
class HumanFlowTest : public MediaHost {
  protected:
    void SetUp() override {
        MediaHost::SetUp();
        // The base SetUp has to run first, because it creates remoteDevices_, which the worker
        // takes. StartUp comes last, so the component gets its start signals with the worker
        // already in place.
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remoteDevices_);
        StartUp();
    }
    Json::Value StartParams(int channel, int ruleType, int granularity) {
        Json::Value params;
        // Device 4 is a fixed id that needs no LogIn first. The logout test overwrites it with the
        // id of a real login.
        params["deviceID"] = 4;
        params["channel"] = channel;
        params["startTime"] = "2024-01-01 00:00:00";
        params["endTime"] = "2024-01-02 00:00:00";
        params["ruleType"] = ruleType;
        params["granularity"] = granularity;
        params["MinStayTime"] = 5;
        return params;
    }
    Json::Value Start(int channel, int ruleType, int granularity) {
        return Result("StartTrafficDataQuery", StartParams(channel, ruleType, granularity));
    }
    // A call whose answer may come later: its id, to look the answer up with Answer.
    int Send(const std::string& method, const Json::Value& params) {
        // Nothing is pumped or waited for here, unlike in Call. Both draw on nextId_, so the ids
        // of sent and called requests never collide within a test.
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        return nextId_;
    }
    // Null until the reply is in. Call clears the collected texts when it begins, so an answer
    // must be read before the next Result, LogIn or LogOut.
    Json::Value Answer(int id) const { return texts_.Reply(id)["result"]; }
    Json::Value Token(unsigned int token) const {
        Json::Value params;
        params["token"] = token;
        return params;
    }
    int LogIn() {
        Json::Value login;
        login["ip"] = "10.1.0.9";
        login["svrPort"] = 37777;
        login["userName"] = "admin";
        login["password"] = "secret1";
        login["specCap"] = 0;
        // The login's id, which the tests require to be above 0 before they use it as a deviceID.
        return Result("LoginDevice", login).asInt();
    }
    void LogOut(int id) {
        Json::Value logout;
        logout["deviceID"] = id;
        Result("LogoutDevice", logout);
    }

    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;

    // Parses the text of one recorded request; the first half of the pair is the id it was sent
    // on. A text that is not JSON fails the test without stopping it, and the checks that follow
    // then see a null value.
    Json::Value Request(std::size_t index) {
        Json::Value request;
        EXPECT_TRUE(Foundation::ParseJson(devices_.requests.at(index).second, request));
        return request;
    }
};

TEST_F(HumanFlowTest, FindSequence) {
    // Granularity 3 and rule type -1 are both refused before anything is sent, as the empty
    // request list shows.
    EXPECT_EQ(Start(1, 0, 3).asUInt(), 0u);
    EXPECT_EQ(Start(1, -1, 0).asUInt(), 0u);
    EXPECT_TRUE(devices_.requests.empty());

    // The replies are used in order: 77 becomes the service object, then the find started on that
    // object yields token 5 and a total of 12. Rule type 1 goes out as "NumberStat" and
    // granularity 2 as "Month".
    devices_.replies = {R"({"result": 77})", R"({"result": true, "params": {"token": 5, "totalCount": 12}})"};
    EXPECT_EQ(Start(1, 1, 2).asUInt(), 5u);
    ASSERT_EQ(devices_.requests.size(), 2u);
    EXPECT_EQ(Request(0)["method"], "videoStatServer.factory.instance");
    EXPECT_EQ(Request(0)["params"]["channel"], 1);
    const Json::Value start = Request(1);
    EXPECT_EQ(start["object"], 77);
    EXPECT_EQ(start["params"]["condition"]["Granularity"], "Month");
    EXPECT_EQ(start["params"]["condition"]["RuleType"], "NumberStat");

    // A second start on the device for another channel reuses the service object.
    devices_.replies = {R"({"result": true, "params": {"token": "6"}})"};
    // The token arrives as the string "6", not as a number, so the start answers 0. The total of
    // three requests, not four, shows that no second instance call was made.
    EXPECT_EQ(Start(2, 0, 0).asUInt(), 0u);
    EXPECT_EQ(devices_.requests.size(), 3u);

    Json::Value token;
    token["token"] = 5;
    // The total comes from what the start reply said. No request goes out for it, which is why the
    // query below is found at index 3.
    EXPECT_EQ(Result("GetTrafficDataTotalCount", token).asInt(), 12);
    devices_.replies = {R"({"params": {"found": 2}})"};
    Json::Value query = token;
    query["beginIndex"] = 0;
    query["count"] = 10;
    // The page gets the device's reply text unchanged. Its beginIndex travels to the device as
    // beginNumber.
    EXPECT_EQ(Result("QueryTrafficData", query).asString(), R"({"params": {"found": 2}})");
    EXPECT_EQ(Request(3)["params"]["beginNumber"], 0);
    EXPECT_TRUE(Result("StopTrafficDataQuery", token).asBool());
    // Once stopped, the token is forgotten: the count turns to -1, a second stop answers false and
    // a query gives an empty text.
    EXPECT_EQ(Result("GetTrafficDataTotalCount", token).asInt(), -1);
    EXPECT_FALSE(Result("StopTrafficDataQuery", token).asBool());
    EXPECT_EQ(Result("QueryTrafficData", query).asString(), "");

    // A logout destroys the service objects on the device being logged out.
    const int id = LogIn();
    ASSERT_GT(id, 0);
    LogOut(id);
    // Stopping the search left the service object alive, so object 77 is still there for the
    // logout to destroy. The request is expected on the login that ends.
    EXPECT_EQ(devices_.requests.back().first, id);
    Json::Value destroy;
    ASSERT_TRUE(Foundation::ParseJson(devices_.requests.back().second, destroy));
    EXPECT_EQ(destroy["method"], "videoStatServer.destroy");
    EXPECT_EQ(destroy["object"], 77);
}

// The device answers on its worker: a search that a logout or a lost login overtook keeps nothing
// and answers 0; a stop sent while a query waits ends the token at once and answers after the query.
TEST_F(HumanFlowTest, WhatALoginThatEndedWhileItWaitedFoundIsLetGo) {
    const int device = LogIn();
    ASSERT_GT(device, 0);
    // From here device calls wait in the worker until RunHeld, which leaves room for the logout to
    // overtake the search.
    worker_->Hold(true);
    devices_.replies = {R"({"result": 77})", R"({"result": true, "params": {"token": 5, "totalCount": 12}})"};
    Json::Value params = StartParams(1, 0, 0);
    params["deviceID"] = device;
    const int start = Send("StartTrafficDataQuery", params);
    EXPECT_TRUE(texts_.Reply(start).isNull()) << "answered before the device did";
    LogOut(device);
    // One held call is run, the search itself. Its scripted replies still offer token 5, yet the
    // start answers 0 and the token is unknown afterwards.
    EXPECT_EQ(worker_->RunHeld(), 1u);
    EXPECT_EQ(Answer(start).asUInt(), 0u);
    EXPECT_EQ(Result("GetTrafficDataTotalCount", Token(5)).asInt(), -1);

    worker_->Hold(false);
    // The second case has no logout call: the login merely counts as no longer held. The replies
    // would give token 6, but the start again answers 0 and nothing is kept under that token.
    worker_->SetLoginHeld(false);
    devices_.replies = {R"({"result": 78})", R"({"result": true, "params": {"token": 6}})"};
    EXPECT_EQ(Start(1, 0, 0).asUInt(), 0u);
    EXPECT_EQ(Result("GetTrafficDataTotalCount", Token(6)).asInt(), -1);
}

TEST_F(HumanFlowTest, AStopWhileAQueryWaitsAnswersAfterItAndEndsTheTokenAtOnce) {
    devices_.replies = {R"({"result": 77})", R"({"result": true, "params": {"token": 5, "totalCount": 2}})"};
    ASSERT_EQ(Start(1, 0, 0).asUInt(), 5u);
    worker_->Hold(true);
    devices_.replies = {R"({"params": {"found": 2}})", R"({"result": true})"};
    Json::Value query = Token(5);
    query["beginIndex"] = 0;
    query["count"] = 2;
    // Both calls are queued behind the hold, the query first. The replies above are scripted in
    // that same order.
    const int asked = Send("QueryTrafficData", query);
    const int stopped = Send("StopTrafficDataQuery", Token(5));
    // The token is gone before the device has seen the stop. This call also clears the collected
    // texts, which loses nothing, since neither held call has answered yet.
    EXPECT_EQ(Result("GetTrafficDataTotalCount", Token(5)).asInt(), -1);
    EXPECT_EQ(worker_->RunHeld(), 2u);
    EXPECT_EQ(Answer(asked).asString(), R"({"params": {"found": 2}})");
    EXPECT_TRUE(Answer(stopped).asBool());
    const std::vector<Json::Value> texts = texts_.Parsed();
    std::vector<int> order;
    for (const Json::Value& text : texts) {
        // The object test must come first, because JsonCpp rejects a lookup by name on a value
        // that is neither an object nor null.
        if (text.isObject() && (text["id"] == asked || text["id"] == stopped)) {
            order.push_back(text["id"].asInt());
        }
    }
    // Checks the order in which the answers reached the page, not just that both came.
    EXPECT_EQ(order, (std::vector<int>{asked, stopped}));
    Json::Value stop;
    ASSERT_TRUE(Foundation::ParseJson(devices_.requests.back().second, stop));
    EXPECT_EQ(stop["method"], "videoStatServer.stopFind");
}

TEST_F(HumanFlowTest, NumbersPastAnUnsignedIntAreNoObjectTokenOrCount) {
    // The device's object, token and count are read as unsigned ints: a larger number is none.
    devices_.replies = {R"({"result": 4294967296})"};
    // 4294967296 is one more than the largest 32-bit unsigned value, 4294967295, so it is no
    // object and the start fails. The next start therefore has to ask for the instance again and
    // needs two replies.
    EXPECT_EQ(Start(1, 0, 0).asUInt(), 0u);
    devices_.replies = {R"({"result": 77})", R"({"result": true, "params": {"token": -5}})"};
    EXPECT_EQ(Start(1, 0, 0).asUInt(), 0u);
    // One reply is enough now: object 77 was kept although the find before it gave the unusable
    // token -5.
    devices_.replies = {R"({"result": true, "params": {"token": 8, "totalCount": 21474836247}})"};
    EXPECT_EQ(Start(1, 0, 0).asUInt(), 8u);
    Json::Value token;
    token["token"] = 8;
    // A total that is too large does not spoil the search. Token 8 stays valid and its count reads
    // 0, where an unknown token would give -1.
    EXPECT_EQ(Result("GetTrafficDataTotalCount", token).asInt(), 0);
}

// A provider of the subscription set that delivers log texts from its own thread.
class FakeLogProvider {
  public:
    bool Subscribe(int, int, const Partsdeck::IRemoteLogOnlineBackUpMgrSet::LogTextHandler* handler) {
        // Keeps a copy of the handler, so the pointer need not outlive this call. Deliver relies
        // on it and must not run before a Subscribe.
        handler_ = *handler;
        return true;
    }
    bool Unsubscribe() { return true; }
    void Deliver(const std::vector<std::string>& texts) {
        std::thread provider([this, texts] {
            for (const std::string& text : texts) {
                handler_(0, text.c_str(), static_cast<int>(text.size()));
            }
        });
        // After the join every text has been passed to the handler. The writer may still be
        // behind, so the file has to be polled.
        provider.join();
    }
    Partsdeck::IRemoteLogOnlineBackUpMgrSet::LogTextHandler handler_;
};

class LogBackupTest : public MediaHost {
  protected:
    void SetUp() override {
        MediaHost::SetUp();
        // The log paths of these tests lie in the temporary folder, which has to be one a page may
        // name. StartUp is left to the tests, so that a provider can be bound before it.
        PermitTempDir();
    }
    void SetLogPath(const std::string& path) {
        Json::Value params;
        params["pathKey"] = "LogDownload";
        params["path"] = path;
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // line.
        ASSERT_TRUE(Result("SetStoragePath", params).asBool());
    }
    Json::Value Subscribe() {
        Json::Value params;
        params["nemLogType"] = 1;
        params["nLogLevel"] = 2;
        return Result("SubAttachLogOnlineBackUp", params);
    }
    static std::string ReadAll(const std::string& path) {
        // A file that does not exist reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The writer polls every 50 ms; wait until the file holds what is expected or a time limit.
    static std::string WaitForContent(const std::string& path, const std::string& expected) {
        std::string content;
        // At most 100 tries 10 ms apart, about one second. The last content read is returned even
        // without a match, so the caller's comparison shows what was really there.
        for (int i = 0; i < 100; ++i) {
            content = ReadAll(path);
            if (content == expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return content;
    }
};

TEST_F(LogBackupTest, WithoutProviderFolderAndFileAreMade) {
    StartUp();
    const std::string path = tempDir_ + "/logs/device.log";
    SetLogPath(path);
    // Without a provider the subscription is refused, yet the "logs" folder and an empty
    // device.log have been made by then.
    EXPECT_FALSE(Subscribe().asBool());
    struct stat info {};
    // Checking the result of stat matters: info starts zeroed, so the size alone would also be 0
    // for a missing file.
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_FALSE(Result("DetachLogOnlineBackUp", Json::Value(Json::objectValue)).asBool());
}

TEST_F(LogBackupTest, PlainLinesAreAppendedAndJsonTextsDropped) {
    FakeLogProvider provider;
    // Bound before StartUp, so the provider is already there when the component starts.
    logBackup_->Subscribe.bind(&provider, &FakeLogProvider::Subscribe);
    logBackup_->Unsubscribe.bind(&provider, &FakeLogProvider::Unsubscribe);
    StartUp();
    const std::string path = tempDir_ + "/logs/device.log";
    SetLogPath(path);
    EXPECT_TRUE(Subscribe().asBool());
    EXPECT_TRUE(Subscribe().asBool());  // the writer starts once
    // The middle text is JSON and is dropped. The other two are joined as they are, their line
    // breaks being part of the texts.
    provider.Deliver({"line one\n", R"({"json": true})", "line two\n"});
    EXPECT_EQ(WaitForContent(path, "line one\nline two\n"), "line one\nline two\n");
    EXPECT_TRUE(Result("DetachLogOnlineBackUp", Json::Value(Json::objectValue)).asBool());

    // A path that names no ".log" file: texts are dropped.
    const std::string folder = tempDir_ + "/plain";
    SetLogPath(folder);
    EXPECT_TRUE(Subscribe().asBool());
    provider.Deliver({"dropped\n"});
    // WaitForContent would be no help here, as the file already holds the expected content. 120 ms
    // covers two polls of the writer, time enough for a wrongly accepted text to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(ReadAll(path), "line one\nline two\n");
}

}  // namespace
