// The translated call's request text and the reading of a reply's result by its JSON type.
#include "adaptor/TranslatedCall.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TranslatedCallTest, RequestIsStyledWithSortedMembersAndNoId) {
    Json::Value params(Json::objectValue);
    // visible is set before mode, so the expected text passes only if the members are sorted by
    // name and not kept in insertion order.
    params["visible"] = true;
    params["mode"] = 2;
    EXPECT_EQ(Tilebridge::BuildCurrentRequest("ShowToolbar", params),
              "{\n   \"method\" : \"ShowToolbar\",\n   \"params\" : {\n      \"mode\" : 2,\n"
              "      \"visible\" : true\n   }\n}\n");
    // A default Json::Value is null, and params must still be written as null instead of being
    // left out.
    EXPECT_EQ(Tilebridge::BuildCurrentRequest("SelectDirectory", Json::Value()),
              "{\n   \"method\" : \"SelectDirectory\",\n   \"params\" : null\n}\n");
}

TEST(TranslatedCallTest, EmptyCallSlotGivesTheEmptyReply) {
    ComponentContext context{};
    EXPECT_EQ(Tilebridge::CallCurrentMethod(context, "Anything", Json::Value()), "");
}

// One reply with its expected reading by each of the three converters; a type that a converter
// does not accept gives false, 0 or the empty text.
struct ReplyCase {
    const char* reply;
    bool asBool;
    int asInt;
    const char* asText;
};

TEST(TranslatedCallTest, ResultIsTakenAsTheTypeTheOlderMethodExpects) {
    // 4294967295 does not fit an int, so it reads as -1 (all 32 bits set) while still counting as
    // true. A double gives nothing even when whole, as the 2.0 row shows.
    const ReplyCase cases[] = {
        {R"({"id":0,"result":true})", true, 0, ""},
        {R"({"id":0,"result":false})", false, 0, ""},
        {R"({"id":0,"result":2})", true, 2, ""},
        {R"({"id":0,"result":0})", false, 0, ""},
        {R"({"id":0,"result":-6})", true, -6, ""},
        {R"({"id":0,"result":4294967295})", true, -1, ""},
        {R"({"id":0,"result":"yes"})", false, 0, "yes"},
        {R"({"id":0,"result":1.5})", false, 0, ""},
        {R"({"id":0,"result":2.0})", false, 0, ""},
        {R"({"id":0,"result":null})", false, 0, ""},
        {R"({"id":0,"result":[1]})", false, 0, ""},
        {R"({"id":0})", false, 0, ""},
        {"", false, 0, ""},
        {"not json", false, 0, ""},
    };
    for (const ReplyCase& each : cases) {
        const Foundation::Any result = Tilebridge::ReadReplyResult(each.reply);
        // All three converters read the same parsed result, and the streamed reply names the row
        // that failed.
        EXPECT_EQ(Tilebridge::ResultAsBool(result), each.asBool) << each.reply;
        EXPECT_EQ(Tilebridge::ResultAsInt(result), each.asInt) << each.reply;
        EXPECT_EQ(Tilebridge::ResultAsText(result), each.asText) << each.reply;
    }
}

TEST(TranslatedCallTest, OnlyTheIntegerZeroIsADoneCode) {
    // 0.0, false and "0" must all be refused, and so must a missing result or an empty reply, so a
    // call that gave no answer is not taken as done.
    const std::pair<const char*, bool> cases[] = {
        {R"({"result":0})", true},      {R"({"result":1})", false},
        {R"({"result":-3})", false},    {R"({"result":0.0})", false},
        {R"({"result":false})", false}, {R"({"result":"0"})", false},
        {R"({"id":0})", false},         {"", false},
    };
    for (const auto& [reply, done] : cases) {
        EXPECT_EQ(Tilebridge::ResultIsZero(Tilebridge::ReadReplyResult(reply)), done) << reply;
    }
}

TEST(TranslatedCallTest, ResultKeepsItsJsonKind) {
    // An empty reply gives an empty Any, whereas a valid reply without a result member gives a
    // Json::Value, as the last check shows.
    EXPECT_TRUE(Tilebridge::ReadReplyResult("").empty());
    EXPECT_EQ(Tilebridge::ReadReplyResult(R"({"result":1.5})").type(), typeid(double));
    const Foundation::Any whole = Tilebridge::ReadReplyResult(R"({"result": 2.0})");
    // This must stop the test on a wrong type, because the next line dereferences the pointer from
    // the cast.
    ASSERT_EQ(whole.type(), typeid(double));
    EXPECT_EQ(*Foundation::any_cast<double>(&whole), 2.0);
    EXPECT_EQ(Tilebridge::ReadReplyResult(R"({"result": 2})").type(), typeid(int));
    // 3000000000 is above the int maximum of 2147483647 but still fits 32 unsigned bits.
    EXPECT_EQ(Tilebridge::ReadReplyResult(R"({"result":3000000000})").type(), typeid(unsigned int));
    EXPECT_EQ(Tilebridge::ReadReplyResult(R"({"result":{"a":1}})").type(), typeid(Json::Value));
    EXPECT_EQ(Tilebridge::ReadReplyResult(R"({"id":0})").type(), typeid(Json::Value));
}

}  // namespace
