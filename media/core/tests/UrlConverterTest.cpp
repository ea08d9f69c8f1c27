// The URL converter helpers and the process-wide table they work on.
#include "media/core/UrlConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "framework/JsonText.h"
#include "media/core/UrlConverterTable.h"

namespace Avcore {
namespace {

// Checks the helpers that fill a URL converter table from JSON text and take session ids and
// import URLs from it, the test for cookie values, and the table the process shares. Helper tests
// work on tables of their own, mostly made by Parsed. The shared table is dropped before its first
// check, so earlier use leaves nothing behind, and where two threads work on it the reader holds
// LockUrlConverterTable.
Json::Value Parsed(const char* text) {
    Json::Value value;
    EXPECT_TRUE(Foundation::ParseJson(text, value)) << text;
    return value;
}

struct ParseCase {
    const char* name;
    const char* text;  // null stands for no text
    bool result;
    const char* table;  // the table afterwards, as JSON
};

class ParseUrlConverterTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseUrlConverterTest, FillsTheTableOnlyFromInfoUrlConverter) {
    const ParseCase& c = GetParam();
    // Starts with an entry that is in no expected table, so each case shows that the old content
    // goes, on failure as well as on success.
    Json::Value table = Parsed(R"({"old": "value"})");
    EXPECT_EQ(ParseUrlConverter(c.text, table), c.result);
    EXPECT_EQ(table, Parsed(c.table));
}

// A URLConverter that is null counts as found: the answer is true and the table becomes null. A
// missing one, or a string or array in its place, answers false and leaves an empty object.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseUrlConverterTest,
    ::testing::Values(ParseCase{"Object", R"({"info": {"URLConverter": {"SessionID": "abc", "x": 1}}})", true,
                                R"({"SessionID": "abc", "x": 1})"},
                      ParseCase{"NullConverter", R"({"info": {"URLConverter": null}})", true, "null"},
                      ParseCase{"NoConverter", R"({"info": {"other": 1}})", false, "{}"},
                      ParseCase{"ConverterNotObject", R"({"info": {"URLConverter": "text"}})", false, "{}"},
                      ParseCase{"ConverterArray", R"({"info": {"URLConverter": [1, 2]}})", false, "{}"},
                      ParseCase{"InfoNotObject", R"({"info": [1]})", false, "{}"},
                      ParseCase{"TopArray", R"([{"info": {"URLConverter": {}}}])", false, "{}"},
                      ParseCase{"NotJson", R"({"info": )", false, "{}"}, ParseCase{"Empty", "", false, "{}"},
                      ParseCase{"NoText", nullptr, false, "{}"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(UrlConverterTest, ParseLeavesATableThatIsNoObjectOrArrayAsItWasOnFailure) {
    Json::Value table("kept");
    EXPECT_FALSE(ParseUrlConverter("not json", table));
    EXPECT_EQ(table, Json::Value("kept"));
}

TEST(UrlConverterTest, SessionIdReplacesTheTextOnlyWithAString) {
    std::string session = "page";
    EXPECT_TRUE(GetSessionId(Parsed(R"({"SessionID": "device"})"), session));
    EXPECT_EQ(session, "device");

    // The key is matched by exact case and the value must be a string. Tables that are no object
    // at all, such as null, [1] or a bare string, must also answer false.
    for (const char* table :
         {R"({"SessionID": 5})", R"({"sessionid": "x"})", "{}", "null", "[1]", R"("x")"}) {
        session = "page";
        EXPECT_FALSE(GetSessionId(Parsed(table), session)) << table;
        EXPECT_EQ(session, "page") << table;
    }
}

TEST(UrlConverterTest, ConfigImportUrlIsReplacedWholeOnlyWhenNamed) {
    struct Case {
        const char* table;
        const char* url;
        const char* expected;
    };
    // A URL that goes on after the name still matches, and all of it is replaced, the query ?x=1
    // included. A value that is not a string, here 7, leaves the URL as it was.
    const Case cases[] = {
        {R"({"RPC2_configFileImport": "/cgi-bin/import.cgi"})", "/RPC2_configFileImport?x=1",
         "/cgi-bin/import.cgi"},
        {R"({"RPC2_configFileImport": "/cgi-bin/import.cgi"})", "/RPC2_other", "/RPC2_other"},
        {R"({"RPC2_configFileImport": 7})", "/RPC2_configFileImport", "/RPC2_configFileImport"},
        {"{}", "/RPC2_configFileImport", "/RPC2_configFileImport"},
        {"null", "/RPC2_configFileImport", "/RPC2_configFileImport"},
    };
    for (const Case& c : cases) {
        std::string url = c.url;
        GetConfigImportUrl(Parsed(c.table), url);
        EXPECT_EQ(url, c.expected) << c.table << " " << c.url;
    }
}

TEST(UrlConverterTest, CookieValueRefusesWhatEndsOrSplitsTheCookie) {
    for (const char* good : {"", "abcDEF0123", "a-b_c.d~e!#$%&'()*+/:<=>?@[]^`{|}"}) {
        EXPECT_TRUE(IsCookieValue(good)) << good;
    }
    for (const char* bad :
         {"a b", "a;b", "a,b", "a\"b", "a\\b", "a\rb", "a\nb", "a\tb", "a\x7f", "caf\xc3\xa9"}) {
        EXPECT_FALSE(IsCookieValue(bad)) << bad;
    }
}

TEST(UrlConverterTableTest, IsOneEmptyObjectUntilDroppedThenANewOne) {
    DropUrlConverterTable();
    // Not used again after the second drop below, where the table is asked for anew: this
    // reference belongs to the table that was dropped.
    Json::Value& table = GetUrlConverterTable();
    EXPECT_TRUE(table.isObject());
    EXPECT_TRUE(table.empty());
    ASSERT_TRUE(ParseUrlConverter(R"({"info": {"URLConverter": {"SessionID": "s1"}}})", table));
    std::string session;
    EXPECT_TRUE(GetSessionId(GetUrlConverterTable(), session));
    EXPECT_EQ(session, "s1");

    DropUrlConverterTable();
    EXPECT_TRUE(GetUrlConverterTable().isObject());
    EXPECT_TRUE(GetUrlConverterTable().empty());
}

// Two plugins of one process: one fills and reads the table on its component thread while the
// other drops it at its exit on its own (the thread checker sees a race without the lock).
TEST(UrlConverterTableTest, APluginDropsItWhileAnotherUsesIt) {
    std::thread user([] {
        for (int i = 0; i < 500; ++i) {
            // Held to the end of each turn, as the reference stays in use up to GetSessionId; a
            // drop in between would take the table away under it.
            const std::unique_lock<std::mutex> lock = LockUrlConverterTable();
            Json::Value& table = GetUrlConverterTable();
            ParseUrlConverter(R"({"info": {"URLConverter": {"SessionID": "s1"}}})", table);
            std::string session;
            GetSessionId(table, session);
        }
    });
    std::thread dropper([] {
        for (int i = 0; i < 500; ++i) {
            DropUrlConverterTable();
        }
    });
    user.join();
    dropper.join();
    const std::unique_lock<std::mutex> lock = LockUrlConverterTable();
    // Either thread may have had the last turn, so only the type is certain: the object is empty
    // or holds the session id.
    EXPECT_TRUE(GetUrlConverterTable().isObject());
}

}  // namespace
}  // namespace Avcore
