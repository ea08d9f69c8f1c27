/*
 * Checks the path of a page call into a C++ method and back: MakeComMethod wraps a member function
 * with its parameter names, the wrapper matches a JSON request against them, calls the method and
 * hands the reply text to a sink. The fixture's MatchAndInvoke runs match before invoke, while
 * Target records the arguments and Sink the replies. Further tests hold the direct reply writer to
 * the styled writer's output, and the parsed route to the text route. The last ones cover
 * ExtractParams and the tasks that keep copies of their arguments for a later run.
 */
#include "framework/CComMethod.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/CTask.h"
#include "framework/JsonText.h"

namespace {

// Expected replies are parsed and written again, so a test can spell its JSON compactly and in any
// key order and still compare whole texts. A literal that does not parse fails the test that
// passed it.
std::string Styled(const char* json) {
    Json::Value value;
    EXPECT_TRUE(Foundation::ParseJson(json, value)) << json;
    return Foundation::WriteStyledJson(value);
}

// The params text is pasted in as it stands, so it may be an object, an array or null, but must be
// valid JSON for the request to parse.
std::string Request(const char* params) {
    return std::string(R"({"method":"M","id":1,"params":)") + params + "}";
}

// The object behind the wrapped methods. Its starting values differ from what the tests send, so a
// changed field shows that the argument arrived.
struct Target {
    int width = -1;
    int height = -1;
    bool flag = false;
    double real = 0;
    unsigned int unsignedValue = 0;
    std::string text;
    // Counted by Size, Flag, Real, Nothing and Long; Unsigned, Echo and Null leave it alone, so it
    // cannot show whether those ran.
    int calls = 0;

    bool Size(int w, int h) {
        width = w;
        height = h;
        ++calls;
        return true;
    }
    bool Flag(bool value) {
        flag = value;
        ++calls;
        return true;
    }
    bool Real(double value) {
        real = value;
        ++calls;
        return true;
    }
    unsigned int Unsigned(unsigned int value) {
        unsignedValue = value;
        return value;
    }
    // Returns its own copy, which stays valid after the argument is gone and until the next Echo.
    // The value must not be null, as it is assigned to a std::string.
    const char* Echo(const char* value) {
        text = value;
        return text.c_str();
    }
    const char* Null() { return nullptr; }
    bool Nothing() {
        ++calls;
        return true;
    }
    bool Long(const char* a, const char* b) {
        ++calls;
        return a != nullptr && b != nullptr;
    }
};

// Collects replies in the order they are sent. Each is copied into a string, so the text passed in
// need not outlive the call.
class Sink {
  public:
    // The delegate is bound to this object, so the sink must outlive it.
    Foundation::ResultSink Delegate() { return Foundation::ResultSink(this, &Sink::Take); }
    void Take(const char* text) { replies.emplace_back(text); }
    std::vector<std::string> replies;
};

class CComMethodTest : public ::testing::Test {
  protected:
    // Takes the parameter count from the params themselves: an object gives its number of members,
    // [1,2] gives 2, null gives 0. False means that either the match or the call was refused, so
    // tests that need to know whether the method ran look at the target or the replies as well.
    bool MatchAndInvoke(Foundation::IComInterface& method, const char* params) {
        const std::string text = Request(params);
        Json::Value parsed;
        Foundation::ExtractParams(text.c_str(), parsed);
        const int count = static_cast<int>(parsed.size());
        if (!method.MatchParams(count, text.c_str())) {
            return false;
        }
        Foundation::ResultSink delegate = sink.Delegate();
        return method.Invoke(1, text.c_str(), &delegate);
    }

    Target target;
    Sink sink;
};

// Reals are cut toward zero: 1.9 arrives as 1 and -2.7 as -2, not -3. The width of 4000000000 is
// beyond an int, yet the request still matches.
TEST_F(CComMethodTest, RealIsTruncatedForIntParameter) {
    std::unique_ptr<Foundation::IComInterface> m(
        Foundation::MakeComMethod(&target, &Target::Size, "width", "height"));
    EXPECT_TRUE(MatchAndInvoke(*m, R"({"height":2,"width":1.9})"));
    EXPECT_EQ(target.width, 1);
    EXPECT_EQ(target.height, 2);
    EXPECT_TRUE(MatchAndInvoke(*m, R"({"height":-2.7,"width":4000000000})"));
    EXPECT_EQ(target.height, -2);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores only.
struct MismatchCase {
    const char* name;
    const char* params;
};

// Adds only the parameter interface to the fixture. TestWithParam would bring in a second
// ::testing::Test base.
class CComMethodMismatchTest : public CComMethodTest, public ::testing::WithParamInterface<MismatchCase> {};

// Each case goes to all three methods, so params aimed at one must be refused by the other two as
// well. Size, Flag and Real all count their calls, so a count of 0 shows that none of them ran.
TEST_P(CComMethodMismatchTest, DoesNotMatch) {
    std::unique_ptr<Foundation::IComInterface> size(
        Foundation::MakeComMethod(&target, &Target::Size, "width", "height"));
    std::unique_ptr<Foundation::IComInterface> flag(
        Foundation::MakeComMethod(&target, &Target::Flag, "flag"));
    std::unique_ptr<Foundation::IComInterface> real(
        Foundation::MakeComMethod(&target, &Target::Real, "value"));
    EXPECT_FALSE(MatchAndInvoke(*size, GetParam().params));
    EXPECT_FALSE(MatchAndInvoke(*flag, GetParam().params));
    EXPECT_FALSE(MatchAndInvoke(*real, GetParam().params));
    EXPECT_EQ(target.calls, 0);
}

// Several cases have the right count for Size and fail on something else: NullValue has both names
// but no numbers, ParamsArray has two elements without names, and ParamsMissingName has two
// members under other names.
INSTANTIATE_TEST_SUITE_P(
    Cases, CComMethodMismatchTest,
    ::testing::Values(MismatchCase{"StringForInt", R"({"width":"1","height":2,"flag":"1","value":"1"})"},
                      MismatchCase{"NumberForBool", R"({"flag":1})"},
                      MismatchCase{"BoolForNumber", R"({"value":true})"},
                      MismatchCase{"NullValue", R"({"width":null,"height":null})"},
                      MismatchCase{"ObjectValue", R"({"value":{}})"}, MismatchCase{"ParamsArray", R"([1,2])"},
                      MismatchCase{"ParamsMissingName", R"({"w":1,"h":2})"}),
    [](const ::testing::TestParamInfo<MismatchCase>& info) { return std::string(info.param.name); });

// The number 1 is not taken as true. The refused request also sends nothing, which is why exactly
// one reply is expected after two requests.
TEST_F(CComMethodTest, BoolTakesOnlyBooleans) {
    std::unique_ptr<Foundation::IComInterface> m(Foundation::MakeComMethod(&target, &Target::Flag, "flag"));
    EXPECT_FALSE(MatchAndInvoke(*m, R"({"flag":1})"));
    EXPECT_TRUE(MatchAndInvoke(*m, R"({"flag":true})"));
    EXPECT_TRUE(target.flag);
    ASSERT_EQ(sink.replies.size(), 1u);
    EXPECT_EQ(sink.replies[0], Styled(R"({"id":1,"result":true})"));
}

TEST_F(CComMethodTest, FloatTakesIntegersAndReals) {
    std::unique_ptr<Foundation::IComInterface> m(Foundation::MakeComMethod(&target, &Target::Real, "value"));
    EXPECT_TRUE(MatchAndInvoke(*m, R"({"value":3})"));
    EXPECT_DOUBLE_EQ(target.real, 3.0);
    EXPECT_TRUE(MatchAndInvoke(*m, R"({"value":2.5})"));
    EXPECT_DOUBLE_EQ(target.real, 2.5);
}

// The replies are checked by position, so the three calls must run in this order. 4294967295 is
// the largest 32-bit unsigned value and would come back wrong if it passed through an int.
TEST_F(CComMethodTest, ResultsAreWrittenByType) {
    std::unique_ptr<Foundation::IComInterface> echo(
        Foundation::MakeComMethod(&target, &Target::Echo, "text"));
    std::unique_ptr<Foundation::IComInterface> nul(Foundation::MakeComMethod(&target, &Target::Null));
    std::unique_ptr<Foundation::IComInterface> uns(
        Foundation::MakeComMethod(&target, &Target::Unsigned, "v"));
    EXPECT_TRUE(MatchAndInvoke(*echo, R"({"text":"h\u00e9"})"));
    EXPECT_TRUE(MatchAndInvoke(*nul, R"({})"));
    EXPECT_TRUE(MatchAndInvoke(*uns, R"({"v":4294967295})"));
    ASSERT_EQ(sink.replies.size(), 3u);
    EXPECT_EQ(sink.replies[0], Styled(R"({"id":1,"result":"h\u00e9"})"));
    EXPECT_EQ(sink.replies[1], Styled(R"({"id":1,"result":""})"));  // a null text answers ""
    EXPECT_EQ(sink.replies[2], Styled(R"({"id":1,"result":4294967295})"));
}

// With a count of 0 the text is not looked at, so even text that is not JSON matches. The count
// handed in decides, and a count of 1 is refused.
TEST_F(CComMethodTest, NoParametersMatchesOnlyEmptyParams) {
    std::unique_ptr<Foundation::IComInterface> m(Foundation::MakeComMethod(&target, &Target::Nothing));
    EXPECT_EQ(m->GetParamCount(), 0);
    EXPECT_STREQ(m->GetParamDescription(), "");
    EXPECT_TRUE(m->MatchParams(0, "not even parsed"));
    EXPECT_FALSE(m->MatchParams(1, Request(R"({"x":1})").c_str()));
    char names[Foundation::kParamNameBufferSize] = {};
    EXPECT_TRUE(m->CheckParams(names, 0));
    EXPECT_FALSE(m->CheckParams(names, 1));
}

// The description gives each parameter the default of its type: 0 for numbers, false for a bool
// and "" for a text. Json::Value keeps object members sorted by name, so the order is not that of
// the parameters.
TEST_F(CComMethodTest, DescriptionHoldsDefaultsStyled) {
    struct Rect {
        bool Set(int, int, int, int) { return true; }
        bool Mixed(const char*, bool, double) { return true; }
    } rect;
    std::unique_ptr<Foundation::IComInterface> m(
        Foundation::MakeComMethod(&rect, &Rect::Set, "left", "top", "width", "height"));
    EXPECT_EQ(m->GetParamDescription(), Styled(R"({"height":0,"left":0,"top":0,"width":0})"));
    std::unique_ptr<Foundation::IComInterface> mixed(
        Foundation::MakeComMethod(&rect, &Rect::Mixed, "s", "b", "d"));
    EXPECT_EQ(mixed->GetParamDescription(), Styled(R"({"b":false,"d":0,"s":""})"));
}

// Names go into one flat buffer with 100 characters to a slot, so the second name starts at offset
// 100. A count other than the method's own is refused.
TEST_F(CComMethodTest, CheckParamsCopiesNamesIntoSlots) {
    std::unique_ptr<Foundation::IComInterface> m(
        Foundation::MakeComMethod(&target, &Target::Size, "width", "height"));
    std::array<char, Foundation::kParamNameBufferSize> names{};
    EXPECT_FALSE(m->CheckParams(names.data(), 1));
    EXPECT_TRUE(m->CheckParams(names.data(), 2));
    EXPECT_STREQ(names.data(), "width");
    EXPECT_STREQ(names.data() + 100, "height");
}

// The longest name accepted is 98 characters. One of 99 is refused although it would just fill a
// 100-character slot with its terminator.
TEST_F(CComMethodTest, NameOf99CharactersRefusesEveryRequest) {
    const std::string name98(98, 'n');
    const std::string name99(99, 'n');
    std::unique_ptr<Foundation::IComInterface> ok(
        Foundation::MakeComMethod(&target, &Target::Long, name98.c_str(), "b"));
    std::unique_ptr<Foundation::IComInterface> tooLong(
        Foundation::MakeComMethod(&target, &Target::Long, name99.c_str(), "b"));
    std::array<char, Foundation::kParamNameBufferSize> names{};
    EXPECT_TRUE(ok->CheckParams(names.data(), 2));
    EXPECT_EQ(std::string(names.data()), name98);
    EXPECT_FALSE(tooLong->CheckParams(names.data(), 2));
}

// Invoke parses the text for itself and does not rely on an earlier match, so broken or null text
// must end there, before the method runs and without a reply.
TEST_F(CComMethodTest, UnparsableTextIsNeitherMatchedNorInvoked) {
    std::unique_ptr<Foundation::IComInterface> m(
        Foundation::MakeComMethod(&target, &Target::Size, "width", "height"));
    Foundation::ResultSink delegate = sink.Delegate();
    EXPECT_FALSE(m->MatchParams(2, "{broken"));
    EXPECT_FALSE(m->Invoke(1, "{broken", &delegate));
    EXPECT_FALSE(m->Invoke(1, nullptr, &delegate));
    EXPECT_EQ(target.calls, 0);
    EXPECT_TRUE(sink.replies.empty());
}

// An unbound sink and a null pointer to one are both allowed: the call still counts as done, and
// only the reply is dropped.
TEST_F(CComMethodTest, EmptySinkGetsNoReplyButMethodRuns) {
    std::unique_ptr<Foundation::IComInterface> m(Foundation::MakeComMethod(&target, &Target::Flag, "flag"));
    Foundation::ResultSink empty;
    EXPECT_TRUE(m->Invoke(4, Request(R"({"flag":true})").c_str(), &empty));
    EXPECT_TRUE(m->Invoke(4, Request(R"({"flag":true})").c_str(), nullptr));
    EXPECT_EQ(target.calls, 2);
}

// The direct reply writer must give the styled writer's bytes for every kind of result.
TEST(WriteMethodReplyTest, MatchesTheStyledWriterForEveryResult) {
    // The reference: the same reply built as a JSON value and written by the general writer.
    // Comparing whole texts also pins member order and white space.
    const auto styled = [](int id, const Json::Value& result) {
        Json::Value reply(Json::objectValue);
        reply["id"] = id;
        reply["result"] = result;
        return Foundation::WriteStyledJson(reply);
    };
    // Values where a hand-made writer could differ. The smallest int is spelled as a subtraction
    // because 2147483648 does not fit an int literal; -9007199254740993 would lose its last digit
    // in a double; the explicit length 9 keeps the NUL inside the string, where a plain literal
    // would end at "inner".
    const std::vector<Json::Value> results = {
        Json::Value(), Json::Value(true), Json::Value(false), Json::Value(0), Json::Value(-2147483647 - 1),
        Json::Value(4294967295u), Json::Value(Json::Int64(-9007199254740993LL)),
        Json::Value(Json::UInt64(18446744073709551615ULL)), Json::Value(0.1), Json::Value(-1e300),
        Json::Value(2.0), Json::Value(""), Json::Value("quote \" slash \\ tab \t nl \n"),
        Json::Value("h\xc3\xa9 \xe6\x97\xa5 \x01"), Json::Value(std::string("inner\0nul", 9)),
        Json::Value(Json::objectValue), Json::Value(Json::arrayValue)};
    for (const int id : {0, 7, -3, 2147483647}) {
        for (const Json::Value& result : results) {
            EXPECT_EQ(Foundation::WriteMethodReply(id, result), styled(id, result)) << result.toStyledString();
        }
    }
    Json::Value nested(Json::objectValue);
    nested["list"].append(1);
    nested["name"] = "x";
    EXPECT_EQ(Foundation::WriteMethodReply(1, nested), styled(1, nested));
    // Without a result argument the reply still has a "result" member, holding null.
    EXPECT_EQ(Foundation::WriteMethodReply(5), styled(5, Json::Value()));
    EXPECT_EQ(Foundation::WriteMethodReply(5, 42), styled(5, 42));
    EXPECT_EQ(Foundation::WriteMethodReply(5, 42L), styled(5, Json::Int64(42)));
    EXPECT_EQ(Foundation::WriteMethodReply(5, -42LL), styled(5, Json::Int64(-42)));
    EXPECT_EQ(Foundation::WriteMethodReply(5, 42u), styled(5, 42u));
    EXPECT_EQ(Foundation::WriteMethodReply(5, 1.5), styled(5, 1.5));
    EXPECT_EQ(Foundation::WriteMethodReply(5, true), styled(5, true));
    // The cast picks the overload for texts; a null one is written as "", as in a method's own
    // reply.
    EXPECT_EQ(Foundation::WriteMethodReply(5, static_cast<const char*>(nullptr)), styled(5, ""));
    EXPECT_EQ(Foundation::WriteMethodReply(5, std::string("a\0b", 3)), styled(5, std::string("a\0b", 3)));
}

// The request text behind a parsed call, counting how often it was asked for.
class CountingRequestText : public Foundation::IRequestText {
  public:
    explicit CountingRequestText(std::string text) : text_(std::move(text)) {}
    const char* Text() override {
        ++asked;
        return text_.c_str();
    }
    // Stays 0 as long as the parsed route never falls back on the text.
    int asked = 0;

  private:
    std::string text_;
};

// The parsed path decides and answers as the text path does, without asking for the text.
TEST_F(CComMethodTest, ParsedParamsMatchAndAnswerAsTheText) {
    std::unique_ptr<Foundation::IComInterface> size(
        Foundation::MakeComMethod(&target, &Target::Size, "width", "height"));
    std::unique_ptr<Foundation::IComInterface> echo(Foundation::MakeComMethod(&target, &Target::Echo, "text"));
    // The method pointer is borrowed from the owners above, which live to the end of the test.
    struct Case {
        Foundation::IComInterface* method;
        const char* params;
    };
    // A mix of fitting params, a wrong type, a missing member and no params at all. No row states
    // its outcome, since the test asks only that both routes agree.
    const Case cases[] = {{size.get(), R"({"width":1.9,"height":-2})"},
                          {size.get(), R"({"width":"1","height":2})"},
                          {size.get(), R"({"width":1})"},
                          {size.get(), "null"},
                          {echo.get(), R"({"text":"h\u00e9"})"},
                          {echo.get(), R"({"text":7})"}};
    for (const Case& c : cases) {
        const std::string text = Request(c.params);
        Json::Value params;
        ASSERT_TRUE(Foundation::ExtractParams(text.c_str(), params));
        const int count = static_cast<int>(params.size());
        CountingRequestText request(text);
        const bool matchedByText = c.method->MatchParams(count, text.c_str());
        EXPECT_EQ(c.method->MatchParsedParams(count, params, request), matchedByText) << c.params;
        // A refused request must not be invoked, so the reply and text checks below apply to
        // matching rows only.
        if (!matchedByText) {
            continue;
        }
        Foundation::ResultSink delegate = sink.Delegate();
        EXPECT_TRUE(c.method->Invoke(3, text.c_str(), &delegate));
        // The same id as in the text route, since the two replies are compared as whole texts.
        EXPECT_TRUE(c.method->InvokeParsed(3, params, request, &delegate));
        ASSERT_EQ(sink.replies.size(), 2u) << c.params;
        EXPECT_EQ(sink.replies[0], sink.replies[1]) << c.params;
        // Emptied for the next row, which again expects exactly two replies.
        sink.replies.clear();
        EXPECT_EQ(request.asked, 0) << c.params;
    }
}

// The same value is used throughout, so a request without params must reset it to null and not
// leave the earlier {"a":1} in place. A plain 7 is valid JSON and succeeds with null; only text
// that does not parse answers false.
TEST(ExtractParamsTest, CopiesParamsOrNull) {
    Json::Value params;
    EXPECT_TRUE(Foundation::ExtractParams(R"({"params":{"a":1}})", params));
    EXPECT_EQ(params["a"].asInt(), 1);
    EXPECT_TRUE(Foundation::ExtractParams(R"({"method":"x"})", params));
    EXPECT_TRUE(params.isNull());
    EXPECT_TRUE(Foundation::ExtractParams("7", params));
    EXPECT_TRUE(params.isNull());
    EXPECT_FALSE(Foundation::ExtractParams("{", params));
}

// Its methods take their texts by reference, by value and as a pointer, the forms a task has to
// keep alive until it runs.
struct Worker {
    std::vector<std::string> seen;
    bool Text(const std::string& a) {
        seen.push_back(a);
        return true;
    }
    bool Two(std::string a, const char* b) {
        seen.push_back(a + b);
        return true;
    }
    void Count(int* counter) { ++*counter; }
};

// Both sources are changed between making and running the tasks. "second" must not turn into
// "Zecond", so a task copies the characters behind a const char* and not just the pointer.
TEST(CTaskTest, RunsWithCopiesOfItsArguments) {
    Worker worker;
    std::string text = "first";
    char buffer[] = "second";
    Foundation::ITask* a = Foundation::MakeTask(&worker, &Worker::Text, text);
    Foundation::ITask* b =
        Foundation::MakeTask(&worker, &Worker::Two, std::string("x"), static_cast<const char*>(buffer));
    text = "changed";
    buffer[0] = 'Z';
    EXPECT_TRUE(a->Run());
    // Run does not end the task's life; Release does, and the pointer is not used after it.
    EXPECT_TRUE(a->Release());
    EXPECT_TRUE(b->Run());
    EXPECT_TRUE(b->Release());
    EXPECT_EQ(worker.seen, (std::vector<std::string>{"first", "xsecond"}));
}

// The counter is passed by pointer, so a run would show in the test's own variable. It stays 0, so
// releasing a task does not run it.
TEST(CTaskTest, ReleasedWithoutRunningCallsNothing) {
    Worker worker;
    int counter = 0;
    Foundation::ITask* task = Foundation::MakeTask(&worker, &Worker::Count, &counter);
    EXPECT_TRUE(task->Release());
    EXPECT_EQ(counter, 0);
}

}  // namespace
