// "MakeReport": the path's length and folder, the report type the data names, and the report made
// for one call. The report types here are test ones, put into the factory under the names the
// data selects.
#include "media/analytics/CReportMakerCtrl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/JsonText.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "media/analytics/CCommmonReport.h"
#include "media/analytics/CReportFactory.h"
#include "media/analytics/tests/WindowLibraryLog.h"
#include "media/core/CPageWorker.h"
#include "media/core/tests/PageWorkerHold.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

// What the test reports saw.
struct Seen {
    std::vector<std::string> made;
    std::string extension;
    std::string path;
    int deleted = 0;
    bool parse = true;
    bool make = true;
};
// One record shared by the test reports and the tests. A report is already deleted when the call
// returns, so what it saw has to be kept outside it.
Seen& seen() {
    static Seen s;
    return s;
}

// Each name gives a type with its own Create. A template argument of this kind must point at an
// object with static storage and cannot be a string literal, which is why the names are the
// constexpr arrays below.
template <const char* Name>
class TestReport : public IReport {
  public:
    ~TestReport() override { ++seen().deleted; }
    bool ParseData(const char*) override { return seen().parse; }
    bool MakeReport(int, int, int, const char* path, const char* extension) override {
        seen().path = path;
        seen().extension = extension;
        return seen().make;
    }
    // The name is noted when the report is made, and the caller owns the returned object; the
    // deletion count shows whether it was given back.
    static IReport* Create(const ComponentContext*) {
        seen().made.push_back(Name);
        return new TestReport<Name>();
    }
};
constexpr char kTrafficFlow[] = "TrafficFlow";
constexpr char kNumberStat[] = "NumberStat";
constexpr char kCommon[] = "CommonReport";
constexpr char kLane[] = "TrafficFlowLane";

bool IsFolder(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

class ReportMakingTest : public OverlayHost {
  protected:
    // The record outlives a single test, so it is emptied first. Only folder_ is listed as a page
    // folder, and its settings file lies beside that folder, not in it.
    void SetUp() override {
        seen() = Seen{};
        auto& factory = Avcore::CReportFactory::Instance();
        factory.Register("TrafficFlow", &TestReport<kTrafficFlow>::Create);
        factory.Register("NumberStat", &TestReport<kNumberStat>::Create);
        factory.Register("CommonReport", &TestReport<kCommon>::Create);
        factory.Register("TrafficFlowLane", &TestReport<kLane>::Create);
        ctrl_ = std::make_unique<Avcore::CReportMakerCtrl>(&context_);
        StartUp();
        folder_ = OverlayTesting::MakeTempFolder("report-making");
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            folder_ + ".settings.json", std::vector<std::string>{folder_});
    }
    void TearDown() override {
        ctrl_.reset();
        pageFolders_.reset();
        std::filesystem::remove(folder_ + ".settings.json");
    }

    bool Make(const std::string& data, const std::string& path) {
        Json::Value params;
        params["nTimeType"] = 0;
        params["nDirectionStat"] = 0;
        params["nShapeType"] = 0;
        params["pchData"] = data;
        params["pchPicturePath"] = path;
        return Call("MakeReport", params).asBool();
    }

    std::unique_ptr<Avcore::CReportMakerCtrl> ctrl_;
    std::string folder_;
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
};

TEST_F(ReportMakingTest, PathsUpTo260CharactersPassAndLongerOnesMakeNothing) {
    // folder_/aaaa.../bbbb.../report.csv of exactly 260 and 261 characters.
    const auto pathOf = [&](std::size_t length, const std::string& level) {
        std::string path = folder_ + "/" + level + "/";
        // The filler takes what the folder part and the four characters of the ending leave over:
        // for a folder part of 40 and a length of 260 that is 216, and 40 + 216 + 4 = 260. The
        // folder part must be no longer than length - 4, or the unsigned subtraction wraps round.
        path += std::string(length - path.size() - 4, 'r') + ".csv";
        return path;
    };
    const std::string accepted = pathOf(260, "fits");
    ASSERT_EQ(accepted.size(), 260u);
    EXPECT_TRUE(Make(R"({"reportType":"NumberStat"})", accepted));
    EXPECT_TRUE(IsFolder(folder_ + "/fits"));
    EXPECT_EQ(seen().path, accepted);
    EXPECT_EQ(seen().extension, ".csv");

    const std::string refused = pathOf(261, "long");
    ASSERT_EQ(refused.size(), 261u);
    // The accepted call left its entry here, which would spoil the emptiness check below.
    seen().made.clear();
    EXPECT_FALSE(Make(R"({"reportType":"NumberStat"})", refused));
    EXPECT_FALSE(IsFolder(folder_ + "/long")) << "no folder is made for a refused path";
    EXPECT_TRUE(seen().made.empty());
}

// A picture or table outside the folders a page may use is refused before its folders are made.
TEST_F(ReportMakingTest, APathOutsideThePageFoldersMakesNothing) {
    // This name begins with the same text as the allowed folder, so comparing bare strings would
    // let it through. The second path does start inside the folder but steps out of it through
    // "..", and the third lies elsewhere altogether.
    const std::string outside = folder_ + "-outside";
    for (const std::string& path :
         {outside + "/made/report.bmp", folder_ + "/../" + "made-outside/report.csv",
          std::string("/etc/report.csv")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Make(R"({"reportType":"NumberStat"})", path));
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder_).parent_path() / "made-outside"));
    EXPECT_TRUE(seen().made.empty());
}

// Folders are made ahead of the choice of a report type: neither text names a type, both calls
// answer false, and the folders exist all the same.
TEST_F(ReportMakingTest, AMissingFolderIsMadeLevelByLevelEvenWhenTheReportFails) {
    const std::string path = folder_ + "/one/two/three/report.bmp";
    EXPECT_FALSE(Make(R"({"values":[1,2]})", path)) << "no report type named";
    EXPECT_TRUE(IsFolder(folder_ + "/one/two/three"));
    EXPECT_FALSE(Make("not json", folder_ + "/four/report.bmp"));
    EXPECT_TRUE(IsFolder(folder_ + "/four"));
}

TEST_F(ReportMakingTest, TheReportTypeComesFromItsNameOrTheFirstSearchedWordInTheData) {
    struct Case {
        const char* data;
        const char* type;
        bool result;
    };
    // A reportType with text in it is taken as it stands. When it is absent, empty or null, the
    // data is searched for known words, so TrafficFlowLane is found as the shorter TrafficFlow.
    // CommonReport is not a searched word and gives an empty type. AnalogAlarm and
    // regionPeopleCount are found, but this fixture registers no type for them, so the call fails.
    // The last row shows that the search does not go on to NumberStat after a type that cannot be
    // made.
    const Case cases[] = {
        {R"({"lanes":"TrafficFlowLane"})", "TrafficFlow", true},
        {R"({"title":"daily NumberStat figures"})", "NumberStat", true},
        {R"({"reportType":"","note":"NumberStat"})", "NumberStat", true},
        {R"({"reportType":null,"k":"TrafficFlowLane"})", "TrafficFlow", true},
        {R"({"reportType":"TrafficFlowLane"})", "TrafficFlowLane", true},
        {R"({"reportType":"CommonReport"})", "CommonReport", true},
        {R"({"kind":"CommonReport"})", "", false},
        {R"({"kind":"AnalogAlarm"})", "AnalogAlarm", false},
        {R"({"kind":"regionPeopleCount"})", "regionPeopleCount", false},
        {R"({"kind":"AnalogAlarm","also":"NumberStat"})", "AnalogAlarm", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::CReportMakerCtrl::ReportTypeOf(c.data), c.type) << c.data;
        seen().made.clear();
        EXPECT_EQ(Make(c.data, folder_ + "/types/report.bmp"), c.result) << c.data;
        if (c.result) {
            EXPECT_EQ(seen().made, std::vector<std::string>{c.type}) << c.data;
        } else {
            EXPECT_TRUE(seen().made.empty()) << c.data;
        }
    }
}

TEST_F(ReportMakingTest, TheReportAnswersAndIsDeletedOnEveryPath) {
    const std::string path = folder_ + "/r/report";
    EXPECT_TRUE(Make(R"({"reportType":"NumberStat"})", path));
    EXPECT_EQ(seen().extension, "report") << "a file name without a '.' is its own extension";
    // The count runs on through the test with one report per call: 1 after a success, 2 after a
    // failed MakeReport, 3 after a failed ParseData. A report kept on either failing path would
    // leave it behind.
    EXPECT_EQ(seen().deleted, 1);
    seen().make = false;
    EXPECT_FALSE(Make(R"({"reportType":"NumberStat"})", path));
    EXPECT_EQ(seen().deleted, 2);
    seen().parse = false;
    // Back to true, so that the next false answer can only come from ParseData.
    seen().make = true;
    EXPECT_FALSE(Make(R"({"reportType":"NumberStat"})", path));
    EXPECT_EQ(seen().deleted, 3);
}

// With the page's worker: a chart is drawn and written there, with a view of the report's own, and
// the page hears once it is written. The real common report, made through the factory.
std::atomic<int> g_chartsMade{0};
// The count rises when the report is created, not when its picture is written, which lets a test
// wait for the moment between the two.
IReport* CountedCommonReport(const ComponentContext* context) {
    ++g_chartsMade;
    return Avcore::CCommmonReport::Create(context);
}

class ChartMadeLaterTest : public OverlayHost {
  protected:
    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        g_chartsMade = 0;
        // The factory is a single instance that outlives a test, so the name is registered again
        // here and does not depend on the fixture that ran before.
        Avcore::CReportFactory::Instance().Register("CommonReport", &CountedCommonReport);
        ComponentContext workerContext{};
        ComponentContext::CopyFrom(workerContext, context_);
        // The worker gets its own copy of the context, in which tasks for the component thread go
        // into tasks_. They wait there until the test pumps, so the test decides when they run.
        workerContext.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        pageWorker_ = new Avcore::CPageWorker(&workerContext);
        RegisterObject(pageWorker_);
        ctrl_ = std::make_unique<Avcore::CReportMakerCtrl>(&context_);
        StartUp();
        folder_ = OverlayTesting::MakeTempFolder("chart-later");
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            folder_ + ".settings.json", std::vector<std::string>{folder_});
        callLog_ = reinterpret_cast<Panekit::Fn::TestCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog"));
        AnalyticsTesting::ClearWindowLibraryLog(context_);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, and then there is no worker to close.
        if (pageWorker_ != nullptr) {
            pageWorker_->Close();
        }
        ctrl_.reset();
        pageFolders_.reset();
        std::filesystem::remove(folder_ + ".settings.json");
    }

    // Two days of one series, as a chart picture.
    int SendChart(const std::string& path) {
        Json::Value data;
        data["reportType"] = "CommonReport";
        data["nMaxData"] = 20;
        data["YCount"] = 4;
        data["RowHeader"].append("Day");
        data["RowHeader"].append("In");
        for (const char* day : {"2023-05-01", "2023-05-02"}) {
            Json::Value row;
            row["Day"] = day;
            row["In"] = 10;
            data["RowInformation"].append(row);
        }
        Json::Value colour;
        colour["red"] = 255;
        colour["green"] = 0;
        colour["blue"] = 0;
        colour["alpha"] = 1;
        data["RgbColor"].append(colour);
        data["ShowNumber"] = true;
        data["title"] = "Visitors";
        Json::Value params;
        params["nTimeType"] = 0;
        params["nDirectionStat"] = 0;
        params["nShapeType"] = 0;
        params["pchData"] = Foundation::WriteFastJson(data);
        params["pchPicturePath"] = path;
        return Send("MakeReport", params);
    }
    // Runs the component thread's tasks until `settled` holds, or 10 s passed.
    template <class Settled>
    bool PumpUntil(Settled settled) {
        // The condition is asked before the first pump, so no task runs when it already holds, and
        // once more at the end, so one met by the last pump still counts. The steady clock keeps
        // the limit apart from changes of the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!settled() && std::chrono::steady_clock::now() < end) {
            tasks_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return settled();
    }
    std::size_t TextsDrawn() { return AnalyticsTesting::CallLogLines(callLog_, "DrawTextAt").size(); }

    HostTesting::TaskQueue tasks_;
    Avcore::CPageWorker* pageWorker_ = nullptr;
    std::unique_ptr<Avcore::CReportMakerCtrl> ctrl_;
    std::string folder_;
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    Panekit::Fn::TestCallLog callLog_ = nullptr;
    AvcoreTesting::PageWorkerHold hold_;
};

TEST_F(ChartMadeLaterTest, TheChartIsDrawnAndWrittenOnTheWorker) {
    const std::string path = folder_ + "/chart.bmp";
    // The report is made on the component thread once its name was read; the worker is held behind that.
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    // Waits behind the first hold. Once that is released the name can be read, and the second hold
    // is taken before anything is pumped. As the report is made only by a pumped task, its drawing
    // has to queue behind the second hold.
    const int id = SendChart(path);
    hold_.Release();
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    ASSERT_TRUE(PumpUntil([] { return g_chartsMade == 1; }));
    // PumpUntil stops as soon as the report is made. One more round runs what is still waiting, so
    // the null reply below really depends on the held worker.
    tasks_.Pump();
    EXPECT_TRUE(Reply(id).isNull());
    EXPECT_EQ(TextsDrawn(), 0u) << "nothing drawn while the worker is held";
    EXPECT_FALSE(std::filesystem::exists(path));

    hold_.Release();
    ASSERT_TRUE(PumpUntil([&] { return !Reply(id).isNull(); }));
    EXPECT_EQ(Reply(id)["result"], true);
    // 1060 * 1400 + 54 = 1484054 bytes, 54 of them the bitmap file's headers. The exact size also
    // shows that the file was complete when the reply came.
    EXPECT_EQ(std::filesystem::file_size(path), 1060u * 1400 + 54);
    EXPECT_GT(TextsDrawn(), 0u);
}

TEST_F(ChartMadeLaterTest, WithoutAViewOnTheDisplayTheChartFailsAsAtOnce) {
    Avcore::PanekitLibrary::DestroyView(context_, fakes_.view);
    // Cleared after the destroy, which still needs the pointer, so that the fixture no longer
    // refers to a view that is gone.
    fakes_.view = nullptr;
    const int id = SendChart(folder_ + "/none.bmp");
    ASSERT_TRUE(PumpUntil([&] { return !Reply(id).isNull(); }));
    EXPECT_EQ(Reply(id)["result"], false);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/none.bmp"));
}

}  // namespace
