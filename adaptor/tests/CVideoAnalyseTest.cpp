// The older analysis-shape methods: the editor requests they become, the container they share,
// the shape type and marked name mapping, the renaming of data and configurations (whole member
// names only), the tip requests, and the editor's "VideoAnalyzeConfig" in its older forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"
#include "framework/JsonText.h"

namespace {

using AdaptorTesting::AdaptorHost;
using Kinds = std::vector<std::pair<std::string, char>>;

Json::Value Parse(const std::string& text) {
    Json::Value value;
    Foundation::ParseJson(text, value);
    return value;
}

// The editor takes shape numbers as text, the older methods take them as integers. Several method
// names are the same on both sides, so this difference in kind helps to pick the right overload.
const Kinds kShape = {{"containerID", 's'}, {"shapeID", 's'}};
const Kinds kShapeFlag = {{"containerID", 's'}, {"shapeID", 's'}, {"flag", 'b'}};
// Six texts. The older call of the same name has winID in place of containerID and spells the
// marked name makedName, so the two forms also differ by parameter names.
const Kinds kMain = {{"containerID", 's'}, {"eventName", 's'}, {"shapeType", 's'},
                     {"markedName", 's'},  {"data", 's'},      {"param", 's'}};
const Kinds kSub = {
    {"containerID", 's'}, {"mainShapeID", 's'}, {"markedName", 's'}, {"data", 's'}, {"param", 's'}};

// The editor's page methods as the adaptor reaches them, each with a fixed answer that a test may
// change before it opens the page.
struct EditorAnswers {
    Json::Value container = "c7";
    Json::Value enableContainer = true;
    // Shape numbers come from the editor as text; the older methods return them as integers, so
    // "5" reaches the page as 5.
    Json::Value mainShape = "5";
    Json::Value subShape = "6";
    Json::Value deleteShape = true;
    Json::Value deleteAll = true;
    Json::Value select = true;
    // JSON inside a text. Region is not one of the names that get renamed, so a test that leaves
    // this default gets the same configuration back.
    Json::Value config = R"({"Region": [[1, 2], [3, 4]]})";
    Json::Value other = true;
};

class CVideoAnalyseTest : public ::testing::Test {
  protected:
    // Builds the whole setup: the objects first, then the start, then the editor's methods with
    // the given answers, and the web type last, so that the older overloads join editor methods
    // that already exist. Answers have to be chosen before this call, since they are handed over
    // at registration. The closing clear drops the requests made on the way.
    void Open(const EditorAnswers& answers = EditorAnswers()) {
        host_->CreateAdaptor();
        host_->CreatePlayback();
        host_->CreateRegionClip();
        analyse_ = &host_->CreateVideoAnalyse();
        host_->Start();
        host_->AddCurrentMethod("CreateVideoAnalyseContainer", {}, answers.container);
        host_->AddCurrentMethod("EnableVideoAnalyseContainer", {{"containerID", 's'}, {"flag", 'b'}},
                                answers.enableContainer);
        host_->AddCurrentMethod("CreateMainVideoAnalyseShape", kMain, answers.mainShape);
        host_->AddCurrentMethod("AddSubVideoAnalyseShape", kSub, answers.subShape);
        host_->AddCurrentMethod("DeleteVideoAnalyseShape", kShape, answers.deleteShape);
        host_->AddCurrentMethod("DeleteAllVideoAnalyseShape", {{"containerID", 's'}}, answers.deleteAll);
        host_->AddCurrentMethod("SelectVideoAnalyseShape", kShapeFlag, answers.select);
        host_->AddCurrentMethod("GetVideoAnalyseShapeConfigData", kShape, answers.config);
        host_->AddCurrentMethod("EnableVideoAnalyseShape", kShapeFlag, answers.other);
        host_->AddCurrentMethod("RedrawVideoAnalyseShape", kShape, answers.other);
        host_->AddCurrentMethod("SetVideoAnalyseShapeShowName",
                                {{"containerID", 's'}, {"shapeID", 's'}, {"name", 's'}}, answers.other);
        host_->AddCurrentMethod("ShowVideoAnalyseShape", kShapeFlag, answers.other);
        host_->AddCurrentMethod("SetVideoAnalyseShapeDirection",
                                {{"containerID", 's'}, {"shapeID", 's'}, {"direction", 'i'}}, answers.other);
        host_->AddCurrentMethod("SetVideoAnalyseContainerTip", {{"containerID", 's'}, {"tip", 's'}},
                                answers.other);
        host_->AddCurrentMethod("SetHaveAdjustBox", kShapeFlag, answers.other);
        host_->AddCurrentMethod("SetVideoAnalyseShapeColor",
                                {{"containerID", 's'},
                                 {"shapeID", 's'},
                                 {"red", 'i'},
                                 {"green", 'i'},
                                 {"blue", 'i'},
                                 {"sel", 'b'}},
                                answers.other);
        host_->SetWebType("gen4.0");
        host_->ClearSyncRequests();
    }
    // The page's container, made by the first enabling of the module.
    void OpenWithContainer(const EditorAnswers& answers = EditorAnswers()) {
        Open(answers);
        // Besides checking the answer, this call is what creates the container; without it later
        // requests would carry an empty containerID instead of c7.
        ASSERT_EQ(Older("EnableVideoAnalyseModule", R"({"flag":true})"), true);
        host_->ClearSyncRequests();
    }

    // Returns only the result member. A reply without one gives null, which differs from the
    // values the tests expect.
    Json::Value Older(const std::string& method, const std::string& params) {
        return host_->Call(method, Parse(params))["result"];
    }
    std::vector<Json::Value> Requests() {
        std::vector<Json::Value> parsed;
        for (const std::string& text : host_->SyncRequests()) {
            parsed.push_back(Parse(text));
        }
        return parsed;
    }
    // The method must have been called before, because back() on an empty list is undefined.
    Json::Value LastParamsOf(const std::string& method) { return host_->CallsOf(method).back(); }

    // A fresh host for each case of a table.
    void Reset() {
        // The old host goes before the new one is built, so the two do not exist side by side.
        host_.reset();
        host_ = std::make_unique<AdaptorHost>();
        analyse_ = nullptr;
    }

    std::unique_ptr<AdaptorHost> host_ = std::make_unique<AdaptorHost>();
    Tilebridge::CVideoAnalyse* analyse_ = nullptr;
};

TEST_F(CVideoAnalyseTest, OlderWebTypeRegistersTheEighteenOlderMethodsInOrder) {
    Open();
    const std::vector<std::string> expected = {"EnableVideoAnalyseModule",
                                               "CreateMainVideoAnalyseShape",
                                               "DeleteVideoAnalyseShape",
                                               "SelectVideoAnalyseShape",
                                               "AddSubVideoAnalyseShape",
                                               "GetVideoAnalyseShapeConfigData",
                                               "DeleteAllVideoAnalyseShape",
                                               "EnableVideoAnalyseShape",
                                               "RedrawVideoAnalyseShape",
                                               "SetVideoAnalyseShapeShowName",
                                               "SetVideoAnalyseShapeMaxPtNum",
                                               "ShowVideoAnalyseShape",
                                               "GetSelectedVideoAnalyseShapeID",
                                               "SelectCurVideoAnalyseShape",
                                               "SetVideoAnalyseShapeDirection",
                                               "SetVideoAnalyseContainerTip",
                                               "SetAdjustBoxbShow",
                                               "SetVideoAnalyseShapeColor"};
    const std::vector<std::string>& names = host_->RegisteredNames();
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(expected.size()), names.end()),
              expected);

    // Another raise replaces the overloads (the two without parameters stay as they are).
    const size_t before = names.size();
    // The list grows again with the second raise, so the size from before is subtracted: 36 + 6 +
    // 16 gives 58 new entries.
    host_->SetWebType("gen4.0");
    // The adaptor's 36, the playback object's 6 and these 16 that have parameters.
    EXPECT_EQ(host_->RegisteredNames().size() - before, 36u + 6u + 16u);
    // Both kinds still work after the second raise: this method has no parameters and was left
    // alone, the next one has three and was replaced.
    EXPECT_EQ(Older("GetSelectedVideoAnalyseShapeID", "null"), -1);
    EXPECT_EQ(Older("SetVideoAnalyseShapeMaxPtNum", R"({"shapeID":1,"maxPtNum":8,"minPtNum":3})"), true);
}

TEST_F(CVideoAnalyseTest, AnotherWebTypeRegistersNothing) {
    host_->CreateAdaptor();
    host_->CreateVideoAnalyse();
    host_->Start();
    host_->SetWebType("gen4.01");
    EXPECT_EQ(host_->Call("EnableVideoAnalyseModule", Parse(R"({"flag":true})"))["ExceptionCode"], 1);
    EXPECT_EQ(
        host_->Call("SelectCurVideoAnalyseShape", Parse(R"({"shapeID":1,"flag":true})"))["ExceptionCode"], 1);
}

// The container is created once and only when it is needed. The first enabling sends two requests,
// creating and then enabling; the later call with false sends just the enabling one, with the
// remembered c7.
TEST_F(CVideoAnalyseTest, FirstEnablingMakesTheContainerThatEveryRequestNames) {
    Open();
    EXPECT_EQ(Older("EnableVideoAnalyseModule", R"({"flag":true})"), true);
    std::vector<Json::Value> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"], "CreateVideoAnalyseContainer");
    // Checks the member itself too, because reading a missing params would also give null.
    EXPECT_TRUE(requests[0].isMember("params") && requests[0]["params"].isNull());
    EXPECT_EQ(requests[1], Parse(R"({"method":"EnableVideoAnalyseContainer",
                                     "params":{"containerID":"c7","flag":true}})"));
    EXPECT_EQ(analyse_->ContainerId(), "c7");
    host_->ClearSyncRequests();
    EXPECT_EQ(Older("EnableVideoAnalyseModule", R"({"flag":false})"), true);
    requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["params"], Parse(R"({"containerID":"c7","flag":false})"));
}

// An empty container id is treated as none: the second enabling asks for a container again, which
// makes two creation requests. The enabling request is sent in spite of it, with an empty id, and
// its false becomes the answer.
TEST_F(CVideoAnalyseTest, WithoutAPlayerTheContainerStaysEmptyAndTheNextEnablingTriesAgain) {
    EditorAnswers answers;
    answers.container = "";
    answers.enableContainer = false;
    Open(answers);
    EXPECT_EQ(Older("EnableVideoAnalyseModule", R"({"flag":true})"), false);
    EXPECT_EQ(Older("EnableVideoAnalyseModule", R"({"flag":true})"), false);
    EXPECT_EQ(host_->CallsOf("CreateVideoAnalyseContainer").size(), 2u);
    EXPECT_EQ(LastParamsOf("EnableVideoAnalyseContainer")["containerID"], "");
    // Requests still go out, naming no container.
    EXPECT_EQ(Older("ShowVideoAnalyseShape", R"({"shapeID":2,"flag":true})"), true);
    EXPECT_EQ(LastParamsOf("ShowVideoAnalyseShape"),
              Parse(R"({"containerID":"","shapeID":"2","flag":true})"));
}

// The first request an older call must send, and the answer the page must get. The result is a
// JSON value because the methods answer in different kinds: a truth value, the shape number 6 or a
// configuration text.
struct RequestCase {
    const char* older;
    const char* params;
    const char* method;
    const char* sent;
    Json::Value result;
};

// In these rows the remembered c7 is added and an integer shape number becomes text, with 0 and -3
// passed on like any other number. The window number of SetVideoAnalyseContainerTip is dropped:
// winID 9 does not appear in the request. AddSubVideoAnalyseShape turns the editor's "6" into the
// integer 6.
TEST_F(CVideoAnalyseTest, EachOlderMethodSendsItsEditorRequest) {
    OpenWithContainer();
    const RequestCase cases[] = {
        {"DeleteVideoAnalyseShape", R"({"shapeID":7})", "DeleteVideoAnalyseShape",
         R"({"containerID":"c7","shapeID":"7"})", true},
        {"SelectVideoAnalyseShape", R"({"shapeID":0,"flag":true})", "SelectVideoAnalyseShape",
         R"({"containerID":"c7","shapeID":"0","flag":true})", true},
        {"AddSubVideoAnalyseShape", R"({"mainShapeID":5,"markedName":"Region","data":"","param":"p"})",
         "AddSubVideoAnalyseShape",
         R"({"containerID":"c7","mainShapeID":"5","markedName":"Region","data":"","param":"p"})", 6},
        {"GetVideoAnalyseShapeConfigData", R"({"shapeID":-3})", "GetVideoAnalyseShapeConfigData",
         R"({"containerID":"c7","shapeID":"-3"})", R"({"Region": [[1, 2], [3, 4]]})"},
        {"DeleteAllVideoAnalyseShape", "null", "DeleteAllVideoAnalyseShape", R"({"containerID":"c7"})", true},
        {"EnableVideoAnalyseShape", R"({"shapeID":4,"flag":false})", "EnableVideoAnalyseShape",
         R"({"containerID":"c7","shapeID":"4","flag":false})", true},
        {"RedrawVideoAnalyseShape", R"({"shapeID":4})", "RedrawVideoAnalyseShape",
         R"({"containerID":"c7","shapeID":"4"})", true},
        {"SetVideoAnalyseShapeShowName", R"({"shapeID":4,"name":"Gate"})", "SetVideoAnalyseShapeShowName",
         R"({"containerID":"c7","shapeID":"4","name":"Gate"})", true},
        {"ShowVideoAnalyseShape", R"({"shapeID":4,"flag":true})", "ShowVideoAnalyseShape",
         R"({"containerID":"c7","shapeID":"4","flag":true})", true},
        {"SetVideoAnalyseShapeDirection", R"({"shapeID":4,"direction":2})", "SetVideoAnalyseShapeDirection",
         R"({"containerID":"c7","shapeID":"4","direction":2})", true},
        {"SetVideoAnalyseContainerTip", R"({"winID":9,"tip":"Draw here"})", "SetVideoAnalyseContainerTip",
         R"({"containerID":"c7","tip":"Draw here"})", true},
        {"SetAdjustBoxbShow", R"({"shapeID":4,"flag":true})", "SetHaveAdjustBox",
         R"({"containerID":"c7","shapeID":"4","flag":true})", true},
        {"SetVideoAnalyseShapeColor", R"({"shapeID":4,"red":255,"green":0,"blue":12,"sel":true})",
         "SetVideoAnalyseShapeColor",
         R"({"containerID":"c7","shapeID":"4","red":255,"green":0,"blue":12,"sel":true})", true},
    };
    for (const RequestCase& each : cases) {
        host_->ClearSyncRequests();
        EXPECT_EQ(Older(each.older, each.params), each.result) << each.older;
        ASSERT_FALSE(host_->SyncRequests().empty()) << each.older;
        // The first and not the only one: a delete that succeeds is followed by a second request
        // that clears the tip.
        const Json::Value request = Requests().front();
        EXPECT_EQ(request["method"], each.method) << each.older;
        EXPECT_EQ(request["params"], Parse(each.sent)) << each.older << ": " << request.toStyledString();
        // Indented request text, members in name order, a final line break.
        const std::string& text = host_->SyncRequests().front();
        // Writing the parsed request again has to give the same text, which pins the layout
        // without spelling it out for the row.
        EXPECT_EQ(text, Foundation::WriteStyledJson(request)) << each.older;
    }
}

// Dropping the registered methods takes the older overloads away too, so the object is called
// directly instead of through the host. Without an answer the methods fall back to false, 0 or an
// empty text, and the configuration is an empty string and not a null pointer.
TEST_F(CVideoAnalyseTest, EditorThatAnswersNothingGivesTheOlderDefaults) {
    Open();
    host_->registries.ClearMethods();
    EXPECT_FALSE(analyse_->EnableVideoAnalyseModule(true));
    EXPECT_EQ(analyse_->ContainerId(), "");
    EXPECT_EQ(analyse_->CreateMainVideoAnalyseShape(0, "E", "Polygon", "P", "", ""), 0);
    EXPECT_EQ(analyse_->AddSubVideoAnalyseShape(1, "DRectBig", "", ""), 0);
    EXPECT_STREQ(analyse_->GetVideoAnalyseShapeConfigData(1), "");
    EXPECT_FALSE(analyse_->DeleteVideoAnalyseShape(1));
    EXPECT_FALSE(analyse_->SetVideoAnalyseShapeColor(1, 1, 2, 3, false));
}

// An answer has to be of the kind the older method reads. The number 5 is not taken as a text and
// gives shape 0; the text "true" is not a truth value and gives false. Two looser cases are
// allowed: the integer 3 counts as true, and "12abc" is read up to its last digit as 12.
TEST_F(CVideoAnalyseTest, RepliesOfAnotherKindCountAsNone) {
    EditorAnswers answers;
    answers.mainShape = 5;       // a number where the editor answers a text
    answers.other = "true";      // a text where it answers a truth value
    answers.deleteShape = 3;     // an integer as a truth value
    answers.subShape = "12abc";  // read as far as it has digits
    OpenWithContainer(answers);
    EXPECT_EQ(
        Older("CreateMainVideoAnalyseShape",
              R"({"winID":0,"eventName":"E","shapeType":"Polygon","makedName":"P","data":"","param":""})"),
        0);
    EXPECT_EQ(Older("RedrawVideoAnalyseShape", R"({"shapeID":1})"), false);
    EXPECT_EQ(Older("DeleteVideoAnalyseShape", R"({"shapeID":1})"), true);
    EXPECT_EQ(Older("AddSubVideoAnalyseShape", R"({"mainShapeID":5,"markedName":"X","data":"","param":""})"),
              12);
}

struct MappingCase {
    const char* type;
    const char* name;
    const char* sentType;
    const char* sentName;
};

// The mapping is applied once and does not follow its own results: HorizontalLineShape becomes
// LineShape and stays so, although a LineShape from the page becomes TarnLineShape. In these rows
// only the vertical and horizontal types replace the marked name. The match is exact:
// verticalLineShape with a small v passes through.
TEST_F(CVideoAnalyseTest, OlderShapeTypesAndMarkedNamesBecomeTheEditors) {
    OpenWithContainer();
    const MappingCase cases[] = {
        {"VerticalLineShape", "Gate", "TarnLineShape", "Vertical"},
        {"HorizontalLineShape", "Gate", "LineShape", "Horizontal"},
        {"LineShape", "Gate", "TarnLineShape", "Gate"},
        {"XLineShape", "Cross", "TarnLineShape", "Cross"},
        {"DRectBigSmallShape", "Box", "BigSmallFilterBox", "Box"},
        {"PixelCountShape", "Pix", "PixelRectangle", "Pix"},
        {"Polygon", "Area", "Polygon", "Area"},
        {"Rectangle", "Region", "Rectangle", "Region"},
        {"verticalLineShape", "Gate", "verticalLineShape", "Gate"},
    };
    for (const MappingCase& each : cases) {
        Json::Value params(Json::objectValue);
        params["winID"] = 0;
        params["eventName"] = "CrossLineDetection";
        params["shapeType"] = each.type;
        params["makedName"] = each.name;
        params["data"] = "";
        params["param"] = "{}";
        EXPECT_EQ(host_->Call("CreateMainVideoAnalyseShape", params)["result"], 5) << each.type;
        const Json::Value sent = LastParamsOf("CreateMainVideoAnalyseShape");
        EXPECT_EQ(sent["shapeType"], each.sentType) << each.type;
        EXPECT_EQ(sent["markedName"], each.sentName) << each.type;
        EXPECT_EQ(sent["containerID"], "c7");
        EXPECT_EQ(sent["eventName"], "CrossLineDetection");
        EXPECT_EQ(sent["param"], "{}");
    }
    // Both names outlast the shapes created after them: the rectangle named Region came later and
    // replaced neither.
    EXPECT_EQ(analyse_->PixelCountName(), "Pix");
    EXPECT_EQ(analyse_->PolygonName(), "Area");
}

struct DataCase {
    const char* what;
    const char* data;
    const char* sent;  // JSON compared as a value; the exact text when it is not JSON
};

// The page's data is JSON inside a text, and in these cases one member at most is renamed: the
// first entry of a fixed order that fits. With a vertical and a horizontal line present only the
// horizontal one changes, because its entry comes earlier. Rect stays when Rectangle is already
// there, since the new name would collide, and the search goes on to arrow, which becomes
// LineShape. Text in values is left alone.
TEST_F(CVideoAnalyseTest, ShapeDataGetsTheEditorsMemberNamesByWholeNamesOnly) {
    OpenWithContainer();
    // Creates a shape and gives back the data text the editor received. The shape type and name
    // matter too, as a pixel-count shape or a polygon changes which names are known to later
    // calls.
    auto create = [this](const char* type, const char* name, const std::string& data) {
        Json::Value params(Json::objectValue);
        params["winID"] = 0;
        params["eventName"] = "E";
        params["shapeType"] = type;
        params["makedName"] = name;
        params["data"] = data;
        params["param"] = "";
        host_->Call("CreateMainVideoAnalyseShape", params);
        return LastParamsOf("CreateMainVideoAnalyseShape")["data"].asString();
    };
    // Before any pixel-count shape or polygon: their entries are skipped.
    const DataCase before[] = {
        {"vertical line", R"({"VerticalLineShape": [[1, 2], [3, 4]]})", R"({"Vertical": [[1, 2], [3, 4]]})"},
        {"horizontal before vertical", R"({"VerticalLineShape": [1], "HorizontalLineShape": [2]})",
         R"({"VerticalLineShape": [1], "Horizontal": [2]})"},
        {"filter box", R"({"DRectBigSmallShape": [[0, 0], [9, 9]]})",
         R"({"BigSmallFilterBox": [[0, 0], [9, 9]]})"},
        {"table order, not text order", R"({"arrow": [1], "Rect": [2]})",
         R"({"arrow": [1], "Rectangle": [2]})"},
        {"a whole word only", R"({"Rectangle": [[1, 1], [5, 5]]})", R"({"Rectangle": [[1, 1], [5, 5]]})"},
        {"values stay", R"({"Crossline": "arrow Rect", "name": "Rect"})",
         R"({"LineShape": "arrow Rect", "name": "Rect"})"},
        {"arrow", R"({"arrow": [[1, 2], [3, 4]]})", R"({"LineShape": [[1, 2], [3, 4]]})"},
        {"the editor's own name", R"({"PixelRectangle": [[1, 2], [3, 4]]})",
         R"({"PixelRectangle": [[1, 2], [3, 4]]})"},
        {"a taken name", R"({"Rect": [1], "Rectangle": [2], "arrow": [3]})",
         R"({"Rect": [1], "Rectangle": [2], "LineShape": [3]})"},
    };
    for (const DataCase& each : before) {
        EXPECT_EQ(Parse(create("Rectangle", "Region", each.data)), Parse(each.sent)) << each.what;
    }
    // Plain words, an empty text, an array and a cut-off object have no members to rename, so they
    // must pass through character by character.
    for (const char* text : {"Rect arrow", "", "[\"Rect\"]", "{\"Rect\": "}) {
        EXPECT_EQ(create("Rectangle", "Region", text), text) << text;
    }
    // Data without a member to rename passes as the page wrote it.
    EXPECT_EQ(create("Rectangle", "Region", "{\"Region\":[[1,2],[3,4]]}"), "{\"Region\":[[1,2],[3,4]]}");

    // The names remembered in the same call already take part.
    EXPECT_EQ(Parse(create("PixelCountShape", "Pix", R"({"Pix": [[1, 2], [3, 4]]})")),
              Parse(R"({"PixelRectangle": [[1, 2], [3, 4]]})"));
    EXPECT_EQ(Parse(create("Polygon", "Area", R"({"Area": [[1, 2], [3, 4], [5, 6]]})")),
              Parse(R"({"Polygon": [[1, 2], [3, 4], [5, 6]]})"));
    // The pixel-count name comes before "Rect", the polygon name after it.
    EXPECT_EQ(Parse(create("Rectangle", "R", R"({"Pix": [1], "Rect": [2]})")),
              Parse(R"({"PixelRectangle": [1], "Rect": [2]})"));
    EXPECT_EQ(Parse(create("Rectangle", "R", R"({"Area": [1], "Rect": [2]})")),
              Parse(R"({"Area": [1], "Rectangle": [2]})"));
}

// The two DRect names stand for sizes and not positions: the corners are turned into the distances
// between them, whichever corner comes first. [[100,200],[40,260]] gives 100 - 40 = 60 and 260 -
// 200 = 60, and [[10,10],[30,50]] gives 20 and 40. The result goes out as Rectangle while the
// marked name stays. If the member named like the shape is missing, the size is [0,0]; text that
// is not JSON passes unchanged.
TEST_F(CVideoAnalyseTest, SubShapesGetABoxSizeOrTheEditorsRectangleName) {
    OpenWithContainer();
    struct SubCase {
        const char* markedName;
        const char* data;
        const char* sentName;
        const char* sentData;  // JSON, or the exact text when it does not parse
    };
    const SubCase cases[] = {
        {"DRectBig", R"({"DRectBig": [[100, 200], [40, 260]]})", "DRectBig", R"({"Rectangle": [60, 60]})"},
        {"DRectSmall", R"({"DRectSmall": [[10, 10], [30, 50]]})", "DRectSmall", R"({"Rectangle": [20, 40]})"},
        {"DRectSmall", R"({"Other": [[10, 10], [30, 50]]})", "DRectSmall", R"({"Rectangle": [0, 0]})"},
        {"DRectBig", "not json Rect", "DRectBig", "not json Rect"},
        {"DRectBig", "", "DRectBig", ""},
        {"Rect", R"({"Rect": [[1, 2], [3, 4]]})", "Rectangle", R"({"Rectangle": [[1, 2], [3, 4]]})"},
        {"Region", R"({"Rectangle": [5, 5]})", "Region", R"({"Rectangle": [5, 5]})"},
    };
    for (const SubCase& each : cases) {
        Json::Value params(Json::objectValue);
        params["mainShapeID"] = 5;
        params["markedName"] = each.markedName;
        params["data"] = each.data;
        params["param"] = "";
        EXPECT_EQ(host_->Call("AddSubVideoAnalyseShape", params)["result"], 6) << each.data;
        const Json::Value sent = LastParamsOf("AddSubVideoAnalyseShape");
        EXPECT_EQ(sent["markedName"], each.sentName) << each.data;
        EXPECT_EQ(sent["mainShapeID"], "5");
        Json::Value expected;
        if (Foundation::ParseJson(std::string(each.sentData), expected)) {
            EXPECT_EQ(Parse(sent["data"].asString()), expected)
                << each.data << " -> " << sent["data"].asString();
        } else {
            EXPECT_EQ(sent["data"].asString(), each.sentData);
        }
    }
}

struct ConfigCase {
    const char* what;
    const char* config;    // the editor's configuration text
    const char* expected;  // JSON, or the exact text when it does not parse
};

// The way back from the editor's names: Rectangle becomes Rect and LineShape becomes arrow, by
// whole names, so DetectRectangle stays. A pixel count is reduced to its second point,
// [[1,2],[30,40]] to [30,40], even while no name for it is known. Polygon keeps its name as long
// as no polygon has been created.
TEST_F(CVideoAnalyseTest, ConfigurationsComeBackUnderTheOlderNames) {
    const ConfigCase beforeNames[] = {
        {"pixel count before any was made", R"({"PixelRectangle": [[1, 2], [30, 40]]})",
         R"({"PixelRectangle": [30, 40]})"},
        {"rectangle", R"({"Rectangle": [[1, 2], [3, 4]]})", R"({"Rect": [[1, 2], [3, 4]]})"},
        {"polygon before any was made", R"({"Polygon": [[1, 2], [3, 4], [5, 6]]})",
         R"({"Polygon": [[1, 2], [3, 4], [5, 6]]})"},
        {"line", R"({"LineShape": [[1, 2], [3, 4]], "Direction": 1})",
         R"({"arrow": [[1, 2], [3, 4]], "Direction": 1})"},
        {"a whole name only", R"({"DetectRectangle": [[1, 2], [3, 4]]})",
         R"({"DetectRectangle": [[1, 2], [3, 4]]})"},
        {"not a configuration", "Rectangle", "Rectangle"},
    };
    for (const ConfigCase& each : beforeNames) {
        // The configuration is fixed when the page opens, so a row needs its own answers and a
        // fresh host.
        EditorAnswers answers;
        answers.config = each.config;
        Reset();
        OpenWithContainer(answers);
        const std::string text = Older("GetVideoAnalyseShapeConfigData", R"({"shapeID":1})").asString();
        Json::Value expected;
        if (Foundation::ParseJson(std::string(each.expected), expected)) {
            EXPECT_EQ(Parse(text), expected) << each.what << ": " << text;
        } else {
            EXPECT_EQ(text, each.expected) << each.what;
        }
        // Asks once more on the object itself, where the text comes back as a C string; the second
        // answer has to equal the first.
        EXPECT_STREQ(analyse_->GetVideoAnalyseShapeConfigData(1), text.c_str()) << each.what;
    }
}

TEST_F(CVideoAnalyseTest, RememberedNamesComeBackInTheConfiguration) {
    EditorAnswers answers;
    answers.config = R"({"PixelRectangle": [[1, 2], [30, 40]], "Polygon": [[0, 0]]})";
    OpenWithContainer(answers);
    // Creating the two shapes is what makes their names known; their data stays empty because only
    // the names matter.
    for (const auto& [type, name] : {std::pair{"PixelCountShape", "Pix"}, std::pair{"Polygon", "Area"}}) {
        Json::Value params = Parse(R"({"winID":0,"eventName":"E","data":"","param":""})");
        params["shapeType"] = type;
        params["makedName"] = name;
        host_->Call("CreateMainVideoAnalyseShape", params);
    }
    // The first entry that applies renames: the pixel-count member, the polygon keeps its name.
    EXPECT_EQ(Parse(Older("GetVideoAnalyseShapeConfigData", R"({"shapeID":1})").asString()),
              Parse(R"({"Pix": [30, 40], "Polygon": [[0, 0]]})"));
}

// Clearing means a second request with an empty tip. It follows a successful delete of one shape
// or of all, and a successful selection call with flag false. A failed delete or a selection with
// flag true leaves the tip, so one request is sent.
TEST_F(CVideoAnalyseTest, TipIsClearedAfterADeleteOrADeselectThatSucceeded) {
    struct TipCase {
        const char* what;
        bool deleteWorks;
        const char* older;
        const char* params;
        bool tip;
    };
    const TipCase cases[] = {
        {"delete", true, "DeleteVideoAnalyseShape", R"({"shapeID":1})", true},
        {"failed delete", false, "DeleteVideoAnalyseShape", R"({"shapeID":1})", false},
        {"deselect", true, "SelectVideoAnalyseShape", R"({"shapeID":1,"flag":false})", true},
        {"select", true, "SelectVideoAnalyseShape", R"({"shapeID":1,"flag":true})", false},
        {"delete all", true, "DeleteAllVideoAnalyseShape", "null", true},
        {"failed delete all", false, "DeleteAllVideoAnalyseShape", "null", false},
    };
    for (const TipCase& each : cases) {
        EditorAnswers answers;
        // One flag drives both deletes. The selection rows keep the default answer true and set
        // deleteWorks to true, which is why it can serve as the expected result for them as well.
        answers.deleteShape = each.deleteWorks;
        answers.deleteAll = each.deleteWorks;
        Reset();
        OpenWithContainer(answers);
        EXPECT_EQ(Older(each.older, each.params), each.deleteWorks) << each.what;
        const std::vector<Json::Value> requests = Requests();
        // Has to stop the test on a wrong count, because requests[1] is read next when a tip is
        // expected.
        ASSERT_EQ(requests.size(), each.tip ? 2u : 1u) << each.what;
        if (each.tip) {
            EXPECT_EQ(requests[1], Parse(R"({"method":"SetVideoAnalyseContainerTip",
                                             "params":{"containerID":"c7","tip":""}})"))
                << each.what;
        }
    }
}

// These three answer from the adaptor alone: -1, false and true, even with a container present and
// a shape number given. A request appearing here would mean that one of them has started to ask
// the editor.
TEST_F(CVideoAnalyseTest, MethodsWithoutAnEditorRequestSendNothing) {
    OpenWithContainer();
    EXPECT_EQ(Older("GetSelectedVideoAnalyseShapeID", "null"), -1);
    EXPECT_EQ(Older("SelectCurVideoAnalyseShape", R"({"shapeID":1,"flag":true})"), false);
    EXPECT_EQ(Older("SetVideoAnalyseShapeMaxPtNum", R"({"shapeID":1,"maxPtNum":8,"minPtNum":3})"), true);
    EXPECT_TRUE(host_->SyncRequests().empty());
}

TEST_F(CVideoAnalyseTest, CurrentCallsOfTheEditorStillReachTheEditor) {
    OpenWithContainer();
    // A shape number as text is the editor's overload, not the older one.
    EXPECT_EQ(
        host_->Call("DeleteVideoAnalyseShape", Parse(R"({"containerID":"c7","shapeID":"3"})"))["result"],
        true);
    // No request at all, so the tip is not cleared either: that belongs to the older method, which
    // this call does not enter.
    EXPECT_TRUE(host_->SyncRequests().empty());
    EXPECT_EQ(LastParamsOf("DeleteVideoAnalyseShape"), Parse(R"({"containerID":"c7","shapeID":"3"})"));
}

// ---- The editor's event ----

class CVideoAnalyseEventTest : public CVideoAnalyseTest {
  protected:
    // A test starts from an open page with a container and an empty list of listener calls, so the
    // first entry belongs to its own event.
    void SetUp() override {
        OpenWithContainer();
        host_->ClearListened();
    }
    // Wraps the params in the editor's event and sends the result as page text. The params are
    // pasted in as they are, so they have to be valid JSON.
    void Send(const std::string& params) {
        const std::string text = R"({"event":"VideoAnalyzeConfig","params":)" + params + "}";
        host_->context.SendPageText(text.c_str());
    }
};

// The marked name clipShape sets this event apart. The two corners [[10,20],[30,40]] are flattened
// into the last four arguments 10, 20, 30, 40 after a leading 0, and the original event reaches
// neither the listeners nor the page.
TEST_F(CVideoAnalyseEventTest, RegionClipChangesBecomeRegionChanged) {
    Send(R"({"eventName":"","eventType":0,"markedName":"clipShape","shapeType":"RegionClip","shapeID":"0",
             "preState":4,"curState":3,"data":[[10,20],[30,40]]})");
    ASSERT_EQ(host_->Listened().size(), 1u);
    const AdaptorTesting::ListenerCall call = host_->Listened().front();
    EXPECT_EQ(call.name, "RegionChanged");
    EXPECT_EQ(call.types, (std::vector<int>{5, 5, 5, 5, 5}));
    const std::vector<Json::Value> expected = {0, 10, 20, 30, 40};
    EXPECT_EQ(call.args, expected);
    EXPECT_TRUE(host_->Listened("VideoAnalyzeConfig").empty());
    for (const std::string& text : host_->PageTexts()) {
        EXPECT_EQ(text.find("VideoAnalyzeConfig"), std::string::npos) << text;
    }

    // Missing corners read as 0.
    host_->ClearListened();
    // Only the marked name and the data are given, which is enough for the event to be recognized.
    // With one number in the data the arguments are 0, 7, 0, 0, 0.
    Send(R"({"markedName":"clipShape","data":[[7]]})");
    ASSERT_EQ(host_->Listened("RegionChanged").size(), 1u);
    EXPECT_EQ(host_->Listened("RegionChanged")[0].args, (std::vector<Json::Value>{0, 7, 0, 0, 0}));
}

struct EventCase {
    const char* what;
    const char* params;
    const char* older;
};

// The older text keeps the event name, the shape name, the shape number and the states; eventType,
// shapeType and data are dropped. The shape number goes from text to integer, "12" to 12, and "x"
// or a missing one to 0. A state that is missing or null is left out and not written as 0. The
// name is translated as in the configurations: Rectangle to Rect, LineShape to arrow.
TEST_F(CVideoAnalyseEventTest, OtherShapesReachTheOlderPageAsTheOlderText) {
    const EventCase cases[] = {
        {"drawn polygon",
         R"({"eventName":"Cross","eventType":0,"markedName":"Polygon","shapeType":"Polygon","shapeID":"1",
             "preState":2,"curState":3,"data":[[1,2],[3,4],[5,6]]})",
         R"({"EventName":"Cross","EventParam":{"ShapeName":"Polygon","ShapeID":1,"PreShapeState":2,"ShapeState":3}})"},
        {"no states",
         R"({"eventName":"Cross","eventType":1,"markedName":"Rectangle","shapeType":"Rectangle","shapeID":"12"})",
         R"({"EventName":"Cross","EventParam":{"ShapeName":"Rect","ShapeID":12}})"},
        {"a line",
         R"({"eventName":"Tripwire","markedName":"LineShape","shapeID":"3","preState":null,"curState":4})",
         R"({"EventName":"Tripwire","EventParam":{"ShapeName":"arrow","ShapeID":3,"ShapeState":4}})"},
        {"the name comes from the marked name",
         R"({"eventName":"E","markedName":"Vertical","shapeType":"LineShape","shapeID":"x"})",
         R"({"EventName":"E","EventParam":{"ShapeName":"Vertical","ShapeID":0}})"},
        {"nothing", "{}", R"({"EventName":"","EventParam":{"ShapeName":"","ShapeID":0}})"},
    };
    for (const EventCase& each : cases) {
        host_->ClearListened();
        Send(each.params);
        const auto calls = host_->Listened("VideoAnalyzeConfig");
        ASSERT_EQ(calls.size(), 1u) << each.what;
        EXPECT_EQ(calls[0].types, (std::vector<int>{12})) << each.what;
        const std::string text = calls[0].args[0].asString();
        EXPECT_EQ(Parse(text), Parse(each.older)) << each.what << ": " << text;
        EXPECT_EQ(text, Foundation::WriteStyledJson(Parse(each.older))) << each.what;
        EXPECT_TRUE(host_->Listened("RegionChanged").empty());
    }
}

// With both names known the editor's PixelRectangle and Polygon come back as Pix and Area. An
// event carries one marked name, so both translations apply here, unlike in a configuration
// holding both members, where only the first one does.
TEST_F(CVideoAnalyseEventTest, RememberedNamesComeBackAsShapeNames) {
    for (const auto& [type, name] : {std::pair{"PixelCountShape", "Pix"}, std::pair{"Polygon", "Area"}}) {
        Json::Value params = Parse(R"({"winID":0,"eventName":"E","data":"","param":""})");
        params["shapeType"] = type;
        params["makedName"] = name;
        host_->Call("CreateMainVideoAnalyseShape", params);
    }
    host_->ClearListened();
    Send(R"({"eventName":"E","markedName":"PixelRectangle","shapeID":"2"})");
    Send(R"({"eventName":"E","markedName":"Polygon","shapeID":"3"})");
    const auto calls = host_->Listened("VideoAnalyzeConfig");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(Parse(calls[0].args[0].asString())["EventParam"]["ShapeName"], "Pix");
    EXPECT_EQ(Parse(calls[1].args[0].asString())["EventParam"]["ShapeName"], "Area");
}

// No web type is set, so Open is not used here. The event is one that would become RegionChanged
// on an older page; now it has to arrive word for word, and no listener is called.
TEST_F(CVideoAnalyseTest, BeforeTheAdaptorTakesOverTheEditorsEventReachesThePageUnchanged) {
    host_->CreateAdaptor();
    host_->CreateVideoAnalyse();
    host_->Start();
    const std::string text =
        R"({"event":"VideoAnalyzeConfig","params":{"markedName":"clipShape","data":[[1,2],[3,4]]}})";
    host_->context.SendPageText(text.c_str());
    EXPECT_TRUE(host_->Listened().empty());
    const std::vector<std::string> texts = host_->PageTexts();
    // Searched for and not compared as the only entry, since other page text may be in the list.
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end());
}

}  // namespace
