// "MakeReport": the path's length and folder, the report type the data names, and the report made
// for one call. The report types here are test ones, put into the factory under the names the
// data selects.
#include "media/analytics/CReportMakerCtrl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/analytics/CReportFactory.h"
#include "framework/tests/ScopedPageFileFolders.h"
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
Seen& seen() {
    static Seen s;
    return s;
}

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
    seen().made.clear();
    EXPECT_FALSE(Make(R"({"reportType":"NumberStat"})", refused));
    EXPECT_FALSE(IsFolder(folder_ + "/long")) << "no folder is made for a refused path";
    EXPECT_TRUE(seen().made.empty());
}

// A picture or table outside the folders a page may use is refused before its folders are made.
TEST_F(ReportMakingTest, APathOutsideThePageFoldersMakesNothing) {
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
    EXPECT_EQ(seen().deleted, 1);
    seen().make = false;
    EXPECT_FALSE(Make(R"({"reportType":"NumberStat"})", path));
    EXPECT_EQ(seen().deleted, 2);
    seen().parse = false;
    seen().make = true;
    EXPECT_FALSE(Make(R"({"reportType":"NumberStat"})", path));
    EXPECT_EQ(seen().deleted, 3);
}

}  // namespace
