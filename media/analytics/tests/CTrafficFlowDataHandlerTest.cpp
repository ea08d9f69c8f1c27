// The traffic-flow workbooks: stream messages delivered on a provider's own thread become cell tables
// that the handler's writer thread hands to the "xls" sheet writer; the test's writer records each
// table and passes it on to the real one, whose spreadsheet library is a set of test exports.
#include "media/analytics/CTrafficFlowDataHandler.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/overlays/tests/OverlayHost.h"
#include "platform/RunFolder.h"

namespace {

using Flow = Partsdeck::IRemoteTrafficFlowStreamSet;

// One WriteFile call: the path it was given and the JSON text last passed to SetData, parsed, so
// tests can index its cells.
struct Written {
    std::string path;
    Json::Value table;
};

// What the writers were handed, in order; waited for, never slept on.
struct WriteLog {
    // Guards both lists, which the handler's writer thread fills while the test thread reads. It
    // is not recursive, so a test must release it before calling Table or WaitFor.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Written> tables;
    std::vector<std::string> sheetWrites;  // "path sheet" of each library write

    // The predicate runs under the lock, so tables that arrived before the call count too. Returns
    // false if fewer than count tables exist after ten seconds, which turns a lost table into a
    // failed expectation and not a hang.
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return tables.size() >= count; });
    }
};
// One log serves every test in the process, because the writers are created through a plain
// function pointer that can't carry a fixture. SetUp therefore has to empty it.
WriteLog& log() {
    static WriteLog written;
    return written;
}

// The "xls" writer as the factory makes it, recording what passes through.
class RecordingWriter final : public ImportMultiFile {
  public:
    explicit RecordingWriter(const ComponentContext* context) : real_(context, "xls") {}
    // The copy for the log has to be taken before the text is moved into the real writer.
    void SetData(std::string text) override {
        data_ = text;
        real_.SetData(std::move(text));
    }
    bool WriteFile(std::string path) override {
        // The real writer goes first and without the log's lock held: through Resolve it can reach
        // Write below, which takes that same lock. This order also means that once a table is
        // visible in the log, the library write behind it has been logged and its file work is
        // done.
        const bool written = real_.WriteFile(path);
        Json::Value table;
        Foundation::ParseJson(data_.c_str(), table);
        {
            std::lock_guard<std::mutex> guard(log().lock);
            log().tables.push_back(Written{path, table});
        }
        // Notified after the guard's scope ends, so the woken test doesn't run straight into a
        // lock that is still held.
        log().changed.notify_all();
        return written;
    }
    static ImportMultiFile* Create(const ComponentContext* context) { return new RecordingWriter(context); }

  private:
    Avcore::CImportExcelFile real_;
};

// Stands in for the library's writability check and agrees to each path, so no file or folder has
// to exist.
bool CheckWrite(const char*, const char*) {
    return true;
}
bool Write(const char* path, const char* sheet, const char*) {
    std::lock_guard<std::mutex> guard(log().lock);
    log().sheetWrites.push_back(std::string(path) + " " + sheet);
    return true;
}
// The installed spreadsheet library, once a test loads it; else the test exports above.
void* g_installedSheets = nullptr;

// Replaces the host's symbol lookup. Another module, or an export name other than the two below,
// resolves to null, as a missing library or symbol would.
void* Resolve(const char* module, const char* name) {
    if (std::strcmp(module, Avcore::kSheetModule) != 0) {
        return nullptr;
    }
    // While a test has a real library loaded, both names come from it and the two test exports are
    // bypassed, so the pointer has to be set before the writer resolves its functions.
    if (g_installedSheets != nullptr) {
        return dlsym(g_installedSheets, name);
    }
    if (std::strcmp(name, "FileOperation_Check_Write") == 0) {
        return reinterpret_cast<void*>(&CheckWrite);
    }
    return std::strcmp(name, "FileOperation_Write") == 0 ? reinterpret_cast<void*>(&Write) : nullptr;
}

// The outside provider: keeps the handler and delivers each message on a thread of its own.
struct Provider {
    // Set to false to play a provider that refuses: the attempt is still logged, but no handler is
    // kept.
    bool accept = true;
    std::vector<std::string> calls;
    Flow::FlowHandler handler;
    // The handler is copied out of the pointer, so Deliver can use it after the call has returned.
    // The login and channel go into the log as text, which lets a test compare the whole call
    // history at once.
    bool Attach(int login, int channel, const Flow::FlowHandler* flow) {
        calls.push_back("attach " + std::to_string(login) + " " + std::to_string(channel));
        if (accept) {
            handler = *flow;
        }
        return accept;
    }
    // Leaves the stored handler in place and reports success; tests look at the logged login to
    // see who was unsubscribed.
    bool Detach(int login) {
        calls.push_back("detach " + std::to_string(login));
        return true;
    }
    // The join means the handler has returned before the next message goes out, so messages arrive
    // in the order the test sends them. The table is written later on the handler's own thread, so
    // a test still has to wait for it with Table or WaitFor.
    void Deliver(const Json::Value& message) {
        const std::string text = Foundation::WriteFastJson(message);
        std::thread([this, text] { handler(text.c_str(), 0, 0); }).join();
    }
};

struct StateTexts {
    // The state names come as one string split by "|", indexed from 0: state 2 is "c", and 9 lies
    // past the last of the four. Other keys come back unchanged.
    const char* Translate(const char* key) { return std::strcmp(key, "ivs.Rstate") == 0 ? "a|b|c|d" : key; }
};

class TrafficFlowDataTest : public OverlayTesting::OverlayHost {
  protected:
    void SetUp() override {
        // The workbooks' folders (the temporary ones) are the page's.
        PermitFolders({Out(), workbooks_.Path().string()});
        // The lookup, the writer factory and the fake providers are all in place before the
        // handler is built and started below, so whatever it looks up from then on is the test's
        // version.
        context_.ResolveFunction.bind(&Resolve);
        Avcore::CImportFactory::Instance().Register("xls", &RecordingWriter::Create);
        {
            // Drops what earlier tests recorded; otherwise Table(0) would return a stale table at
            // once without waiting.
            std::lock_guard<std::mutex> guard(log().lock);
            log().tables.clear();
            log().sheetWrites.clear();
        }
        auto devices = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        devices->GetLastLoginResult.bind(this, &TrafficFlowDataTest::Login);
        stream_ = HostTesting::RegisterEmptySet<Flow>(registries_, "Protocol2");
        stream_->AttachTrafficFlow.bind(&provider_, &Provider::Attach);
        stream_->DetachTrafficFlow.bind(&provider_, &Provider::Detach);
        auto texts = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        texts->Translate.bind(&stateTexts_, &StateTexts::Translate);
        handler_ = new Avcore::CTrafficFlowDataHandler(&context_);
        RegisterObject(handler_);
        StartUp();
    }
    void TearDown() override {
        // Stopping comes first: it ends the writer thread and the subscription while the provider
        // and the recording factory entry still exist.
        Call("StopAttachTrafficFlow");
        // The factory is a process-wide singleton, so the plain "xls" writer is put back for tests
        // that run after this fixture.
        Avcore::CImportFactory::Instance().Register("xls",
                                                    [](const ComponentContext* context) -> ImportMultiFile* {
                                                        return new Avcore::CImportExcelFile(context, "xls");
                                                    });
    }
    // The login that the device manager reports; it reappears as the 9 in "attach 9 2" and "detach
    // 9".
    int Login() { return 9; }

    // Instant columns Lane, State, Ratio, Speed; periodic columns Lane, Flow, Time.
    static std::string Title() {
        // Element 0 describes the instant sheet and element 1 the periodic one. Content holds the
        // header texts and rawContent the message members that fill them, paired by position: in
        // the instant sheet, column 2 is headed "cRatio" and filled from SpaceOccupyRatio. Tests
        // address cells by these positions.
        Json::Value title;
        for (const char* name : {"Lane", "State", "Ratio", "Speed"}) {
            title[0u]["Content"].append(std::string("c") + name);
        }
        for (const char* raw : {"Lane", "State", "SpaceOccupyRatio", "Speed"}) {
            title[0u]["rawContent"].append(raw);
        }
        for (const char* name : {"cLane", "cFlow", "cTime"}) {
            title[1u]["Content"].append(name);
        }
        for (const char* raw : {"Lane", "Flow", "UTC"}) {
            title[1u]["rawContent"].append(raw);
        }
        return Foundation::WriteFastJson(title);
    }
    // The folder the page names for the workbooks (the recording writer makes nothing in it).
    std::string Out() const {
        // Weakly canonical, because "flow-out" need not exist and a plain canonical path would
        // fail for it. Links in the temporary path are resolved, so the text can be compared with
        // the path that the handler reports.
        return std::filesystem::weakly_canonical(workbooks_.Path() / "flow-out").string();
    }
    bool Start(const std::string& title = Title()) {
        Json::Value params;
        params["channel"] = 2;
        params["filePath"] = Out();
        // The title goes in as JSON text inside a string member, not as a nested object.
        params["title"] = title;
        return Call("StartAttachTrafficFlow", params).asBool();
    }
    // With named set to false the message carries rows but not the InstantFlowInfo numbers from
    // which the workbook's name is made.
    static Json::Value Instant(const Json::Value& packets, bool named = true) {
        Json::Value message;
        message["method"] = "trafficFlow.InstantFlow";
        Json::Value& info = message["params"]["info"][0u];
        info["FlowPackets"] = packets;
        if (named) {
            // The file name joins these four numbers without separators: 1000, 3, 5 and 7 give
            // InstantFlowInfo_1000357.xls.
            info["InstantFlowInfo"]["PTS"] = 1000.0;
            info["InstantFlowInfo"]["Sequence"] = 3;
            info["InstantFlowInfo"]["UTC"] = 5;
            info["InstantFlowInfo"]["UTCMS"] = 7;
        }
        return message;
    }
    static Json::Value Periodic(const Json::Value& states) {
        Json::Value message;
        message["method"] = "trafficFlow.FlowStatInfo";
        // Here info is an object, while instant messages hold an array under the same name.
        // Sequence 4, UTC 100 and UTCMS 2 give PeriodicFlowInfo_41002.xls.
        Json::Value& data = message["params"]["info"]["TrafficFlowStatData"];
        data["FlowStates"] = states;
        data["Sequence"] = 4;
        data["UTC"] = 100;
        data["UTCMS"] = 2;
        return message;
    }
    static Json::Value Packet(const char* json) {
        Json::Value value;
        Foundation::ParseJson(json, value);
        return value;
    }
    Written Table(std::size_t index) {
        // The index counts from 0, so table 0 needs one entry in the log. After a timeout the
        // expectation fails and an empty Written comes back, which lets the test go on without
        // reading past the end.
        EXPECT_TRUE(log().WaitFor(index + 1)) << "no table " << index;
        // The entry is copied out under the lock, since a later push_back by the writer thread may
        // move the vector's storage.
        std::lock_guard<std::mutex> guard(log().lock);
        return index < log().tables.size() ? log().tables[index] : Written{};
    }

    // The folders the page names for the workbooks.
    const platform::RunFolder workbooks_{"traffic-flow"};
    Provider provider_;
    StateTexts stateTexts_;
    Foundation::CSharedPtr<Flow> stream_;
    Avcore::CTrafficFlowDataHandler* handler_ = nullptr;
};

// Integers keep their digits, other numbers get two decimals, and any zero becomes a bare "0".
// Booleans follow the number rule: true is "1.00" and false is "0".
TEST(TrafficFlowCellTextTest, ValuesBecomeCellTexts) {
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {"12", "12"}, {"-3", "-3"},     {"0", "0"},     {"12.5", "12.50"},
        {"0.0", "0"}, {"true", "1.00"}, {"false", "0"}, {"\"abc\"", "abc"},
    };
    for (const Case& c : cases) {
        Json::Value value;
        // The value is wrapped in a one-element array so that the parser isn't asked to take a
        // bare scalar as a whole document.
        ASSERT_TRUE(Foundation::ParseJson(std::string("[") + c.json + "]", value)) << c.json;
        EXPECT_EQ(Avcore::CTrafficFlowDataHandler::CellText(value[0u]), c.text) << c.json;
    }
}

TEST_F(TrafficFlowDataTest, TheFirstInstantMessageNamesTheWorkbookAndLaterOnesAppendWithoutAHeader) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(provider_.calls, std::vector<std::string>{"attach 9 2"});
    provider_.Deliver(Instant(Packet(R"([{"Lane": 1, "Speed": 12.5}, {"Lane": 2, "Speed": 0.0}])")));
    // Has no naming numbers, so its row can go only to the workbook that the first message named.
    provider_.Deliver(Instant(Packet(R"([{"Lane": 3}])"), false));
    const Written first = Table(0);
    const Written second = Table(1);
    EXPECT_EQ(first.path, Out() + "/InstantFlowInfo_1000357.xls");
    EXPECT_EQ(handler_->instantFile(), Out() + "/InstantFlowInfo_1000357.xls");
    EXPECT_EQ(first.table["sheetName"], "InstantInfo");
    EXPECT_EQ(first.table["CellFormat"]["Width"], 20);
    EXPECT_EQ(first.table["CellFormat"]["Height"], 22);
    ASSERT_EQ(first.table["Data"].size(), 3u) << "the header row, then one row per packet";
    EXPECT_EQ(first.table["Data"][0u]["Content"], first.table["RowHeader"]);
    EXPECT_EQ(first.table["Data"][1u]["Content"][0u], "1");
    EXPECT_EQ(first.table["Data"][1u]["Content"][3u], "12.50");
    EXPECT_EQ(first.table["Data"][2u]["Content"][3u], "0");
    EXPECT_EQ(second.path, first.path);
    ASSERT_EQ(second.table["Data"].size(), 1u) << "no second header row";
    EXPECT_EQ(second.table["Data"][0u]["Content"][0u], "3");
    // Taken only after both Table calls, which lock the same mutex themselves.
    std::lock_guard<std::mutex> guard(log().lock);
    ASSERT_EQ(log().sheetWrites.size(), 2u);
    EXPECT_EQ(log().sheetWrites[0], Out() + "/InstantFlowInfo_1000357.xls InstantInfo");
}

TEST_F(TrafficFlowDataTest, StatesAndOccupancyTakeTheirOwnTexts) {
    ASSERT_TRUE(Start());
    provider_.Deliver(Instant(Packet(R"([
        {"State": 2, "Lanes": [{"SpaceOccupyRatio": 0.5, "Speed": 1}, {"SpaceOccupyRatio": 0.25, "Speed": 2}]},
        {"State": 9}])")));
    const Written written = Table(0);
    const Json::Value& data = written.table["Data"];
    // State 2 picks the third piece of "a|b|c|d".
    EXPECT_EQ(data[1u]["Content"][1u], "c");
    // The occupancy ratios of the two lanes are joined with "|", each with two decimals: 0.5 and
    // 0.25 give "0.50|0.25".
    EXPECT_EQ(data[1u]["Content"][2u], "0.50|0.25");
    EXPECT_EQ(data[1u]["Content"][3u], "2") << "another member keeps the later value alone";
    EXPECT_EQ(data[2u]["Content"][1u], "") << "beyond the last segment";
}

TEST_F(TrafficFlowDataTest, PeriodicStatesNameTheirWorkbookAndAnEmptyListNamesNothing) {
    ASSERT_TRUE(Start());
    // Sent first, so if the empty list had queued a table, that one would be Table(0) and the path
    // check below would fail.
    provider_.Deliver(Periodic(Json::Value(Json::arrayValue)));
    provider_.Deliver(Periodic(Packet(R"([
        {"Lane": 1, "Flow": 7, "Period": {"UTC": 0}},
        {"Lane": 2, "Flow": 3, "DetailInfo": {"VehiclesMultiFlag": true, "VehiclesMulti": "2;1"}}])")));
    const Written written = Table(0);
    EXPECT_EQ(written.path, Out() + "/PeriodicFlowInfo_41002.xls") << "the empty list queued nothing";
    EXPECT_EQ(written.table["sheetName"], "PeriodicInfo");
    const Json::Value& data = written.table["Data"];
    EXPECT_EQ(data[1u]["Content"][1u], "7");
    // The time cell comes from UTC inside Period, and 0 seconds is the start of the epoch.
    EXPECT_EQ(data[1u]["Content"][2u], "1970-01-01 00:00:00");
    // With VehiclesMultiFlag set, the Flow cell shows the VehiclesMulti text in place of the plain
    // count 3.
    EXPECT_EQ(data[2u]["Content"][1u], "2;1");
    std::lock_guard<std::mutex> guard(log().lock);
    EXPECT_EQ(log().tables.size(), 1u);
}

TEST_F(TrafficFlowDataTest, AMessageThatCannotBeReadOrIsNotNamedIsDropped) {
    ASSERT_TRUE(Start());
    for (const char* text : {"not json", R"({"method": "other"})", R"({"params": {}})"}) {
        // Calls the handler directly because Deliver serialises a JSON value and so can't send
        // broken text.
        std::thread([this, text] { provider_.handler(text, 0, 0); }).join();
    }
    provider_.Deliver(Instant(Packet(R"([{"Lane": 1}])"), false));
    EXPECT_EQ(handler_->instantFile(), "") << "instant rows wait for a message that names their file";
    provider_.Deliver(Instant(Packet(R"([{"Lane": 4}])")));
    const Written written = Table(0);
    // Row 0 is the header. Lane 4 in row 1 shows that the earlier row with lane 1 was dropped and
    // not kept back for this file.
    EXPECT_EQ(written.table["Data"][1u]["Content"][0u], "4");
    std::lock_guard<std::mutex> guard(log().lock);
    EXPECT_EQ(log().tables.size(), 1u);
}

// Messages of the right names whose members have other types: none throws on the provider's thread
// (which would end the process), none gives a row, before or after their kind's file is named.
TEST_F(TrafficFlowDataTest, MessagesWhoseMembersHaveOtherTypesGiveNoRows) {
    ASSERT_TRUE(Start());
    // Wherever one of these carries a lane, it is lane 1. The good messages use 8, 9 and 3, so a
    // "1" in the first column gives away a row made from a malformed message.
    const std::vector<std::string> malformed = {
        R"({"method": "trafficFlow.InstantFlow", "params": "text"})",
        R"({"method": "trafficFlow.InstantFlow", "params": {"info": [5, "x", [1]]}})",
        R"({"method": "trafficFlow.InstantFlow", "params": {"info": [{"FlowPackets": [3, {"Lane": 1}]}]}})",
        R"({"method": "trafficFlow.InstantFlow", "params": {"info": [{"FlowPackets": 3, "InstantFlowInfo": 1}]}})",
        R"({"method": "trafficFlow.InstantFlow", "params": {"info": [{"FlowPackets": [{"Lane": 1}],
            "InstantFlowInfo": {"PTS": 1e300, "Sequence": 1e300, "UTC": -1e300, "UTCMS": "7"}}, 4]}})",
        R"({"method": "trafficFlow.FlowStatInfo", "params": "text"})",
        R"({"method": "trafficFlow.FlowStatInfo", "params": {"info": 5}})",
        R"({"method": "trafficFlow.FlowStatInfo", "params": {"info": {"TrafficFlowStatData": 3}}})",
        R"({"method": "trafficFlow.FlowStatInfo", "params": {"info": {"TrafficFlowStatData": {"FlowStates": 4}}}})",
        R"({"method": "trafficFlow.FlowStatInfo", "params": {"info": {"TrafficFlowStatData":
            {"FlowStates": [{"Lane": 1, "Flow": 7, "DetailInfo": 5}]}}}})",
        R"({"method": "trafficFlow.FlowStatInfo", "params": {"info": {"TrafficFlowStatData":
            {"FlowStates": [7, {"Lane": 1}]}}}})",
    };
    const auto deliverAll = [&] {
        for (const std::string& text : malformed) {
            std::thread([this, &text] { provider_.handler(text.c_str(), 0, 0); }).join();
        }
    };
    deliverAll();
    EXPECT_EQ(handler_->instantFile(), "");
    EXPECT_EQ(handler_->periodicFile(), "");
    // These two name the instant and the periodic workbook, so the second round of malformed
    // messages meets a handler whose files are already set.
    provider_.Deliver(Instant(Packet(R"([{"Lane": 8}])")));
    provider_.Deliver(Periodic(Packet(R"([{"Lane": 9}])")));
    ASSERT_TRUE(log().WaitFor(2));
    deliverAll();
    provider_.Deliver(Instant(Packet(R"([{"Lane": 3}])"), false));
    // Messages that lack a member may still queue an entry without rows; the last good one follows.
    bool converted = false;
    // Tables 0 and 1 belong to the two good messages. The eleven malformed ones may add one entry
    // each before the marker with lane 3, so the search covers indexes 2 to 13. The marker is in
    // row 0, as its workbook already has a header.
    for (std::size_t index = 2; !converted && index < 2 + malformed.size() + 1; ++index) {
        converted = Table(index).table["Data"][0u]["Content"][0u] == "3";
    }
    EXPECT_TRUE(converted) << "the handler still converts";
    std::lock_guard<std::mutex> guard(log().lock);
    for (const Written& written : log().tables) {
        for (const Json::Value& row : written.table["Data"]) {
            EXPECT_NE(row["Content"][0u].asString(), "1") << "only the good messages gave rows";
        }
    }
}

// The workbook as an independent reader sees it: each count is the number's own text.
TEST_F(TrafficFlowDataTest, AWorkbookReadBackHoldsEachCountAsItsTextAlone) {
    if (std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") != 0) {
        GTEST_SKIP() << "no workbook reader (python3-xlrd)";
    }
    // Loaded before the subscription starts, so that Resolve hands the real exports to the writer.
    g_installedSheets = dlopen(SHEETIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (g_installedSheets == nullptr) {
        GTEST_SKIP() << "the spreadsheet library is not built";
    }
    const std::string folder = workbooks_.Path().string();
    Json::Value params;
    params["channel"] = 2;
    // The run folder itself is used, and not "flow-out" below it, because here a real file is
    // written and its folder has to exist.
    params["filePath"] = folder;
    params["title"] = Title();
    ASSERT_TRUE(Call("StartAttachTrafficFlow", params).asBool());
    provider_.Deliver(Instant(Packet(R"([{"Lane": 1, "Speed": 12.5}, {"Lane": 2}])")));
    const Written written = Table(0);
    // Later tests go back to the test exports. The library isn't unloaded, so function addresses
    // already taken from it stay valid.
    g_installedSheets = nullptr;
    const std::string command = std::string("/usr/bin/python3 ") + READ_WORKBOOK + " " + written.path;
    std::string text;
    if (FILE* reader = popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until fread returns 0, since a pipe may deliver the script's output in several
        // pieces.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, reader)) > 0;) {
            text.append(buffer, got);
        }
        pclose(reader);
    }
    Json::Value book;
    ASSERT_TRUE(Foundation::ParseJson(text.c_str(), book)) << command << ": " << text;
    const Json::Value& rows = book["sheets"][0u]["rows"];
    ASSERT_EQ(rows.size(), 3u) << text;
    EXPECT_EQ(rows[0u][0u], "cLane");
    EXPECT_EQ(rows[1u][0u], "1") << text;
    EXPECT_EQ(rows[1u][3u], "12.50");
    EXPECT_EQ(rows[2u][0u], "2");
}

TEST_F(TrafficFlowDataTest, ARefusedSubscriptionChangesNothing) {
    provider_.accept = false;
    EXPECT_FALSE(Start());
    EXPECT_FALSE(handler_->attached());
    EXPECT_FALSE(handler_->writing());
    // With no function bound at all, starting has to fail in the same way as with a provider that
    // refuses.
    stream_->AttachTrafficFlow.clear();
    EXPECT_FALSE(Start());
}

TEST_F(TrafficFlowDataTest, StopWithoutAProviderIsFalseAndStillStopsTheWriter) {
    ASSERT_TRUE(Start());
    provider_.Deliver(Instant(Packet(R"([{"Lane": 1}])")));
    // Waiting for the table proves that the writer thread really ran before the stop is tested.
    Table(0);
    EXPECT_TRUE(handler_->writing());
    // Without a detach function the call reports false, yet the thread, the attached flag and the
    // file name still have to be reset.
    stream_->DetachTrafficFlow.clear();
    EXPECT_FALSE(Call("StopAttachTrafficFlow").asBool());
    EXPECT_FALSE(handler_->writing());
    EXPECT_FALSE(handler_->attached());
    EXPECT_EQ(handler_->instantFile(), "");
}

TEST_F(TrafficFlowDataTest, AStopUnsubscribesTheLatestLogin) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Call("StopAttachTrafficFlow").asBool());
    EXPECT_EQ(provider_.calls, (std::vector<std::string>{"attach 9 2", "detach 9"}));
}

}  // namespace
