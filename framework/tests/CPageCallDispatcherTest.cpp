/*
 * Feeds JSON request texts to a page-call dispatcher and checks which C++ method ran and which
 * reply text went out. The fixture's sink appends each reply to `sent`, and the fake component
 * notes its calls in `calls`, so a typical test registers methods, dispatches a request and
 * compares those two lists. Synchronous calls hand their reply back as text, and `sent` then has
 * to stay empty. Methods have to be registered before the request that names them. Later tests
 * cover overload choice by level, methods that throw, malformed texts and requests that arrive
 * already parsed.
 */
#include "framework/CPageCallDispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"

namespace {

// The styled text of a JSON value given as compact text.
std::string Styled(const char* json) {
    Json::Value value;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a bad literal is reported
    // here and the helper carries on. Passing the expected text through the same writer lets the
    // tests state replies compactly, without caring about indentation.
    EXPECT_TRUE(Foundation::ParseJson(json, value)) << json;
    return Foundation::WriteStyledJson(value);
}

// Methods of a fake component; each records what it received.
struct Calculator {
    std::vector<std::string> calls;
    int Add(int a, int b) {
        // Records the name alone, without the arguments; the sum shows up in the reply, where the
        // tests check it.
        calls.push_back("Add");
        return a + b;
    }
    bool TakeInt(int value) {
        calls.push_back("int:" + std::to_string(value));
        return true;
    }
    bool TakeText(const char* value) {
        calls.push_back(std::string("text:") + value);
        return true;
    }
    bool First() {
        calls.push_back("First");
        return true;
    }
    bool Second() {
        calls.push_back("Second");
        return true;
    }
    bool WithId(int value, int id) {
        calls.push_back("value:" + std::to_string(value) + " id:" + std::to_string(id));
        return true;
    }
    // Leaves no record in `calls`; its result is checked through the reply. A string literal lives
    // as long as the program, so the returned pointer stays valid.
    const char* Version() { return "3.0.1"; }
};

// Common base of the tests below. Each test gets a fresh fixture, so registrations, recorded calls
// and replies do not carry over from one test to the next.
class CPageCallDispatcherTest : public ::testing::Test {
  protected:
    CPageCallDispatcherTest()
        : dispatcher(Foundation::CPageCallDispatcher::TextSink(this, &CPageCallDispatcherTest::Send)) {}

    // emplace_back builds a std::string, so the list keeps its own copy and does not depend on the
    // buffer behind `text`.
    void Send(const char* text) { sent.emplace_back(text); }
    void Register(const char* name, int level, Foundation::IComInterface* method) {
        // ASSERT_TRUE leaves only this helper when it fails, not the test that called it; the test
        // is marked as failed but runs on.
        ASSERT_TRUE(dispatcher.RegisterMethod(name, level, method));
    }

    // The order of these members matters: they are destroyed in reverse, so the dispatcher goes
    // first, while the calculator its methods point to and the list its sink writes to still
    // exist.
    Calculator calc;
    std::vector<std::string> sent;
    Foundation::CPageCallDispatcher dispatcher;
};

TEST_F(CPageCallDispatcherTest, AddRepliesWithStyledResult) {
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":1,"b":2},"id":7})"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Styled(R"({"id":7,"result":3})"));
    // Pins the layout byte for byte: three spaces of indentation, a space on both sides of the
    // colon and a closing newline. The comparison above cannot show this, because both of its
    // sides come from the same writer.
    EXPECT_EQ(sent[0], "{\n   \"id\" : 7,\n   \"result\" : 3\n}\n");
}

struct ReplyCase {
    // Becomes the last part of the test's name, so it has to be unique within the suite and made
    // of letters and digits.
    const char* name;
    const char* request;
    // Serves twice: as the expected return value of DispatchRequest and as the expected number of
    // recorded calls, one or none.
    bool invoked;
    const char* reply;  // null: nothing sent
};

class DispatchReplyTest : public CPageCallDispatcherTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(DispatchReplyTest, SendsExactlyTheExpectedReply) {
    // The registry holds one two-number method and two overloads of "Pick" that share the
    // parameter name "value", so for "Pick" only the JSON type can decide.
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    Register("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::TakeInt, "value"));
    Register("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::TakeText, "value"));
    const ReplyCase& c = GetParam();
    // The return value tells whether a method was invoked, not whether a reply went out: the
    // UnknownName case sends an error reply and still returns false.
    EXPECT_EQ(dispatcher.DispatchRequest(c.request), c.invoked);
    EXPECT_EQ(calc.calls.size(), c.invoked ? 1u : 0u);
    if (c.reply == nullptr) {
        // The streamed `sent[0]` is evaluated only when the check fails, that is when there is an
        // element to print, so an empty list is not indexed.
        EXPECT_TRUE(sent.empty()) << sent[0];
        return;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Styled(c.reply));
}

// The cases fall into two groups. A request is dropped in silence when its root is no object, its
// method is no text, its params are an array, or its id is missing or no number. Once that outer
// form holds, an unknown name, a differing count, a wrong parameter name or a wrong type gives an
// ExceptionCode reply. Null members count as present, so a null id comes back as 0, and a real id
// loses its fraction: 9.7 comes back as 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchReplyTest,
    ::testing::Values(ReplyCase{"UnknownName", R"({"method":"Nope","params":{},"id":7})", false,
                                R"({"ExceptionCode":1,"id":7})"},
                      ReplyCase{"NoId", R"({"method":"Nope","params":{}})", false, nullptr},
                      ReplyCase{"NoParams", R"({"method":"Add","id":3})", false, nullptr},
                      ReplyCase{"NoMethod", R"({"params":{},"id":3})", false, nullptr},
                      ReplyCase{"NullMembersArePresent", R"({"method":"Nope","params":null,"id":null})",
                                false, R"({"ExceptionCode":1,"id":0})"},
                      ReplyCase{"CountDiffers", R"({"method":"Pick","params":{"value":1,"other":2},"id":4})",
                                false, R"({"ExceptionCode":1,"id":4})"},
                      ReplyCase{"NumberPicksInt", R"({"method":"Pick","params":{"value":5},"id":1})", true,
                                R"({"id":1,"result":true})"},
                      ReplyCase{"StringPicksText", R"({"method":"Pick","params":{"value":"x"},"id":2})", true,
                                R"({"id":2,"result":true})"},
                      // Parameters that pass the count but fit no overload: nothing is called, and
                      // the page hears it.
                      ReplyCase{"BoolMatchesNeither", R"({"method":"Pick","params":{"value":true},"id":3})",
                                false, R"({"ExceptionCode":1,"id":3})"},
                      ReplyCase{"TextForAnInt", R"({"method":"Add","params":{"a":"abc","b":2},"id":12})",
                                false, R"({"ExceptionCode":1,"id":12})"},
                      ReplyCase{"WrongNameRefused", R"({"method":"Add","params":{"a":1,"c":2},"id":5})",
                                false, R"({"ExceptionCode":1,"id":5})"},
                      ReplyCase{"MismatchWithoutIdStaysSilent",
                                R"({"method":"Pick","params":{"value":true}})", false, nullptr},
                      ReplyCase{"RootNotObject", R"([1,2,3])", false, nullptr},
                      ReplyCase{"MethodNotString", R"({"method":5,"params":{},"id":1})", false, nullptr},
                      ReplyCase{"IdNotNumber", R"({"method":"Nope","params":{},"id":"x"})", false, nullptr},
                      ReplyCase{"ParamsArray", R"({"method":"Add","params":[1,2],"id":1})", false, nullptr},
                      ReplyCase{"NumericParamsCountAsNone", R"({"method":"Nope","params":0,"id":6})", false,
                                R"({"ExceptionCode":1,"id":6})"},
                      ReplyCase{"RealIdTruncated", R"({"method":"Nope","params":{},"id":9.7})", false,
                                R"({"ExceptionCode":1,"id":9})"},
                      ReplyCase{"Malformed", R"({"method":"Add","params":{"a":1,)", false, nullptr},
                      ReplyCase{"Empty", "", false, nullptr}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(CPageCallDispatcherTest, OverloadsArePickedByJsonType) {
    Register("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::TakeInt, "value"));
    Register("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::TakeText, "value"));
    dispatcher.DispatchRequest(R"({"method":"Pick","params":{"value":5},"id":1})");
    dispatcher.DispatchRequest(R"({"method":"Pick","params":{"value":"x"},"id":2})");
    // A JSON boolean is turned neither into a number nor into a text, so this third request
    // reaches no overload and leaves no record; two calls remain.
    dispatcher.DispatchRequest(R"({"method":"Pick","params":{"value":false},"id":3})");
    EXPECT_EQ(calc.calls, (std::vector<std::string>{"int:5", "text:x"}));
}

TEST_F(CPageCallDispatcherTest, NothingRegisteredSendsNothing) {
    // The same request gets an error reply as soon as some method is registered, as the
    // UnknownName case shows. With an empty registry and the options untouched it goes unanswered.
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Nope","params":{},"id":7})"));
    EXPECT_TRUE(sent.empty());
}

TEST_F(CPageCallDispatcherTest, PageHostOptionAnswersEvenWithEmptyRegistry) {
    // With these options an unknown name is answered although nothing is registered; the request
    // is the same one that stays silent in the test above.
    dispatcher.SetOptions({true, false});
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Nope","params":{},"id":7})"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Styled(R"({"ExceptionCode":1,"id":7})"));
}

TEST_F(CPageCallDispatcherTest, UninitializedHostIgnoresRequests) {
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    // The flag is checked against both outcomes: the first request would otherwise run Add and
    // reply with 3, the second would get an error reply. Neither may happen.
    dispatcher.SetUninitialized(true);
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":1,"b":2},"id":7})"));
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Nope","params":{},"id":7})"));
    EXPECT_TRUE(sent.empty());
}

struct LevelCase {
    const char* name;
    int firstLevel;
    int secondLevel;
    const char* expectedCall;  // the overload that stays
    // The number of overloads left under the name. It is 1 in each case, since a method of the
    // same signature either takes the place of the earlier one or is discarded.
    size_t overloads;
};

class RegistrationLevelTest : public CPageCallDispatcherTest,
                              public ::testing::WithParamInterface<LevelCase> {};

TEST_P(RegistrationLevelTest, SameSignatureReplacedOnlyByEqualOrHigherLevel) {
    const LevelCase& c = GetParam();
    Register("Set", c.firstLevel, Foundation::MakeComMethod(&calc, &Calculator::TakeInt, "value"));
    // Same signature, told apart by what it records.
    struct Other {
        Calculator* calc;
        bool Take(int value) {
            calc->calls.push_back("second:" + std::to_string(value));
            return true;
        }
    };
    // Static, because the registered method object keeps a pointer to it and the fixture's
    // dispatcher is destroyed only after the test body has returned. One object therefore serves
    // all the cases, and its `calc` has to be set anew for each fixture.
    static Other other;
    other.calc = &calc;
    // Register asserts success, so this also demands that RegisterMethod returns true when the new
    // method is discarded for its lower level. The outcome shows only in the overload count and in
    // the recorded call.
    Register("Set", c.secondLevel, Foundation::MakeComMethod(&other, &Other::Take, "value"));
    ASSERT_NE(dispatcher.Methods().Find("Set"), nullptr);
    EXPECT_EQ(dispatcher.Methods().Find("Set")->size(), c.overloads);
    dispatcher.DispatchRequest(R"({"method":"Set","params":{"value":1},"id":1})");
    EXPECT_EQ(calc.calls, (std::vector<std::string>{c.expectedCall}));
}

// The later method wins when its level is at least that of the earlier one: 4 after 0 and 3 after
// 3 replace and record "second:1", while 0 after 4 and -1 after 0 are discarded, so "int:1" stays.
INSTANTIATE_TEST_SUITE_P(Levels, RegistrationLevelTest,
                         ::testing::Values(LevelCase{"ZeroThenFourReplaces", 0, 4, "second:1", 1},
                                           LevelCase{"FourThenZeroDiscarded", 4, 0, "int:1", 1},
                                           LevelCase{"EqualLevelReplaces", 3, 3, "second:1", 1},
                                           LevelCase{"NegativeBelowZero", 0, -1, "int:1", 1}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CPageCallDispatcherTest, ParameterlessMethodsAreBothKeptAndTheFirstIsInvoked) {
    Register("Go", 0, Foundation::MakeComMethod(&calc, &Calculator::First));
    // Level 4 after level 0 would replace a method that takes parameters. Without parameters no
    // replacement takes place: both stay, and the request goes to the one registered first,
    // whatever its level.
    Register("Go", 4, Foundation::MakeComMethod(&calc, &Calculator::Second));
    EXPECT_EQ(dispatcher.Methods().Find("Go")->size(), 2u);
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Go","params":{},"id":1})"));
    EXPECT_EQ(calc.calls, (std::vector<std::string>{"First"}));
}

TEST_F(CPageCallDispatcherTest, DifferentSignaturesAreAppended) {
    Register("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::TakeInt, "value"));
    Register("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::TakeText, "value"));
    // All three share level 0, which would replace an equal signature. A different parameter type
    // (int or text) or a different count makes a signature of its own, so the list grows to 3.
    Register("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    EXPECT_EQ(dispatcher.Methods().Find("Pick")->size(), 3u);
}

TEST_F(CPageCallDispatcherTest, NullMethodIsRefused) {
    // Calls the dispatcher directly, since the fixture's Register would treat the refusal as a
    // failure.
    EXPECT_FALSE(dispatcher.RegisterMethod("X", 0, nullptr));
}

// A request for a level-5 method together with the single record it has to leave. No reply is
// listed, because a level-5 call that runs sends none.
struct Level5Case {
    const char* name;
    const char* request;
    const char* expectedCall;
};

class Level5Test : public CPageCallDispatcherTest, public ::testing::WithParamInterface<Level5Case> {};

TEST_P(Level5Test, IdIsHandedInParamsAndNoReplyIsSent) {
    // WithId takes two parameters while the page may send just one. At level 5 the request's own
    // id is put into the params under "id" before the overload is checked, and this fills the
    // second parameter.
    Register("Watch", 5, Foundation::MakeComMethod(&calc, &Calculator::WithId, "value", "id"));
    EXPECT_TRUE(dispatcher.DispatchRequest(GetParam().request));
    EXPECT_EQ(calc.calls, (std::vector<std::string>{GetParam().expectedCall}));
    EXPECT_TRUE(sent.empty());
}

// IdAdded starts with one parameter and reaches two through the added id 42. OwnIdReplaced already
// has two, but its 9 is overwritten by 42, so both cases record the same call.
INSTANTIATE_TEST_SUITE_P(
    Rewrite, Level5Test,
    ::testing::Values(Level5Case{"IdAdded", R"({"method":"Watch","params":{"value":3},"id":42})",
                                 "value:3 id:42"},
                      Level5Case{"OwnIdReplaced", R"({"method":"Watch","params":{"value":3,"id":9},"id":42})",
                                 "value:3 id:42"}),
    [](const ::testing::TestParamInfo<Level5Case>& info) { return std::string(info.param.name); });

// A method that reads only the request text, as one outside the framework's own templates would.
class TextOnlyMethod : public Foundation::IComInterface {
  public:
    int GetParamCount() override { return 2; }
    const char* GetParamDescription() override { return "{}"; }
    // Accepts only two parameters. The page sends one in the test below, so the call can get
    // through only if the id was added before the count is checked.
    bool CheckParams(char*, int count) override { return count == 2; }
    bool MatchParams(int, const char* request) override {
        // Keeps a copy of each request text it is shown, so that the test can parse it once the
        // dispatch is over.
        texts.emplace_back(request);
        return true;
    }
    bool Invoke(int id, const char*, Foundation::ResultSink* sink) override {
        // A null or empty sink means that no reply is wanted. Were a usable sink passed in that
        // led to the page, this method would write to it and the test's check for an empty `sent`
        // would fail.
        if (sink != nullptr && !sink->empty()) {
            (*sink)(Foundation::WriteMethodReply(id, true).c_str());
        }
        return true;
    }
    std::vector<std::string> texts;
};

TEST_F(CPageCallDispatcherTest, TextOnlyMethodReadsTheRequestTextWithTheIdInParams) {
    // The bare pointer is kept to read `texts` after the dispatch. This relies on the registered
    // object staying alive in the dispatcher, so the test must not clear the methods before it has
    // read them.
    auto* method = new TextOnlyMethod;
    Register("Watch", 5, method);
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Watch","params":{"value":3},"id":42})"));
    // One examined overload gives one recorded text; the assertion also guards the access to
    // `texts[0]` below.
    ASSERT_EQ(method->texts.size(), 1u);
    Json::Value text;
    ASSERT_TRUE(Foundation::ParseJson(method->texts[0].c_str(), text));
    EXPECT_EQ(text["params"]["id"].asInt(), 42);
    EXPECT_EQ(text["params"]["value"].asInt(), 3);
    EXPECT_TRUE(sent.empty());
}

// A later overload examined first does not hide an overload of another level registered after it
// (another component's): that one sees the parameters the page sent, its own "id" among them.
TEST_F(CPageCallDispatcherTest, AnOverloadAfterALaterOneSeesThePagesOwnParameters) {
    Register("Watch", 5, Foundation::MakeComMethod(&calc, &Calculator::WithId, "value", "id"));
    // For the second request the level-5 overload is examined first and finds no "value". Add must
    // then see the params as the page sent them: 1 + 9 gives 10. If the id written in for the
    // level-5 overload were still there, the sum would be 1 + 43 = 44.
    Register("Watch", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "id"));
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Watch","params":{"value":3},"id":42})"));
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Watch","params":{"a":1,"id":9},"id":43})"));
    EXPECT_EQ(calc.calls, (std::vector<std::string>{"value:3 id:42", "Add"}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Styled(R"({"id":43,"result":10})")) << "the page's own id, not the request's";
}

TEST_F(CPageCallDispatcherTest, Level5IgnoredWhenTheHostIgnoresLevels) {
    // Under these options level 5 has no special meaning: the id is not put into the params, so
    // WithId is offered one parameter where it takes two, and the refusal is answered like any
    // other.
    dispatcher.SetOptions({true, false});
    Register("Watch", 5, Foundation::MakeComMethod(&calc, &Calculator::WithId, "value", "id"));
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Watch","params":{"value":3},"id":42})"));
    ASSERT_EQ(sent.size(), 1u);  // the count differs: an error reply
    EXPECT_EQ(sent[0], Styled(R"({"ExceptionCode":1,"id":42})"));
}

TEST_F(CPageCallDispatcherTest, CallMethodSyncReturnsStyledReply) {
    Register("GetVersion", 4, Foundation::MakeComMethod(&calc, &Calculator::Version));
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    EXPECT_EQ(std::string(dispatcher.CallMethodSync(R"({"method":"GetVersion","params":{}})")),
              Styled(R"({"id":0,"result":"3.0.1"})"));
    // The request's id of 9 is not echoed: synchronous replies carry id 0 whether or not the
    // request has one, as both calls here show.
    EXPECT_EQ(std::string(dispatcher.CallMethodSync(R"({"method":"Add","params":{"a":2,"b":2},"id":9})")),
              Styled(R"({"id":0,"result":4})"));
    EXPECT_TRUE(sent.empty());  // nothing goes to the page
}

TEST_F(CPageCallDispatcherTest, CallMethodSyncFailuresGiveEmptyText) {
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    // In order: an unknown name, a text where a number is needed, no params, a text that is no
    // JSON and a root that is no object. None of them yields an ExceptionCode reply here, unlike
    // in DispatchRequest.
    const char* requests[] = {
        R"({"method":"Nope","params":{}})",
        R"({"method":"Add","params":{"a":"1","b":2}})",
        R"({"method":"Add"})",
        "not json",
        R"([])",
    };
    for (const char* request : requests) {
        // EXPECT_STREQ tells a null pointer from an empty text, so a caller may count on getting a
        // text it can read even after a failure.
        EXPECT_STREQ(dispatcher.CallMethodSync(request), "") << request;
    }
    EXPECT_STREQ(dispatcher.CallMethodSync(nullptr), "");
    EXPECT_TRUE(sent.empty());
}

// A method that calls back into the dispatcher while it runs.
struct Reentrant {
    Foundation::CPageCallDispatcher* dispatcher;
    std::string inner;
    bool Outer() {
        // Assigning to a std::string copies the reply here, so the test can compare it after the
        // outer call has ended.
        inner = dispatcher->CallMethodSync(R"({"method":"Add","params":{"a":1,"b":1}})");
        return true;
    }
};

TEST_F(CPageCallDispatcherTest, MethodMayCallMethodSyncWhileInvoked) {
    Reentrant reentrant{&dispatcher, ""};
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    Register("Outer", 0, Foundation::MakeComMethod(&reentrant, &Reentrant::Outer));
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Outer","params":{},"id":3})"));
    // The two replies must not mix: the inner one has id 0 and 1 + 1 = 2 and is only returned,
    // while the outer one keeps id 3 and is the sole text sent to the page.
    EXPECT_EQ(reentrant.inner, Styled(R"({"id":0,"result":2})"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Styled(R"({"id":3,"result":true})"));
}

// Methods that fail while they run: one throws a library's error, one an object of no known type
// after it called back into the dispatcher.
struct Failing {
    Foundation::CPageCallDispatcher* dispatcher = nullptr;
    bool Convert(const char* text) {
        Json::Value value(text);
        return value.asBool();  // jsoncpp throws: a text is no boolean
    }
    // The unused int takes the id that is put into the params at level 5, so the same failure can
    // be provoked where no reply is wanted.
    bool ConvertWithId(const char* text, int) { return Convert(text); }
    bool AfterSyncCall() {
        // The reply is ignored on purpose: a successful inner call has to come before the failure,
        // so that a test can tell whether its text leaks out as the result of the outer call.
        dispatcher->CallMethodSync(R"({"method":"Add","params":{"a":1,"b":1}})");
        // An int does not derive from std::exception, so only a catch-all handler, or one for int,
        // stops it.
        throw 7;
    }
};

// A method object of the host's own library that throws out of Invoke.
class ThrowingMethod : public Foundation::IComInterface {
  public:
    int GetParamCount() override { return 0; }
    const char* GetParamDescription() override { return ""; }
    bool CheckParams(char*, int count) override { return count == 0; }
    bool MatchParams(int count, const char*) override { return count == 0; }
    // Throws straight from the interface method, with no wrapper made by MakeComMethod in between,
    // so whoever calls Invoke has to deal with the exception.
    bool Invoke(int, const char*, Foundation::ResultSink*) override { throw std::runtime_error("broken"); }
};

// Names a set of dispatcher options, so that the failure tests can run once for each kind of host.
struct HostDispatch {
    const char* name;
    Foundation::CPageCallDispatcher::Options options;
};

class FailingMethodTest : public CPageCallDispatcherTest,
                          public ::testing::WithParamInterface<HostDispatch> {};

TEST_P(FailingMethodTest, AnswersTheErrorReplyAndTheHostKeepsAnswering) {
    dispatcher.SetOptions(GetParam().options);
    Failing failing{&dispatcher};
    Register("Convert", 0, Foundation::MakeComMethod(&failing, &Failing::Convert, "text"));
    Register("AfterSyncCall", 0, Foundation::MakeComMethod(&failing, &Failing::AfterSyncCall));
    Register("Throwing", 0, new ThrowingMethod);
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    // The counter may already be above zero from earlier work, so the check at the end uses the
    // difference to this value.
    const unsigned long logged = Foundation::FormattedLogLineCount();
    // Returns true although the method throws: a matching method was invoked, and its failure
    // shows only in the reply and the log.
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Convert","params":{"text":"yes"},"id":7})"));
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"AfterSyncCall","params":{},"id":8})"));
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Throwing","params":{},"id":9})"));
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":2,"b":3},"id":10})"));
    EXPECT_EQ(sent, (std::vector<std::string>{
                        Styled(R"({"ExceptionCode":1,"id":7})"), Styled(R"({"ExceptionCode":1,"id":8})"),
                        Styled(R"({"ExceptionCode":1,"id":9})"), Styled(R"({"id":10,"result":5})")}));
    // Convert, AfterSyncCall and Throwing add one line each; the Add call that succeeds after them
    // adds none.
    EXPECT_EQ(Foundation::FormattedLogLineCount(), logged + 3) << "each failure is logged";
}

// Applies to each TEST_P of this fixture, including the one defined below, because GoogleTest
// expands the combinations at start-up: two tests under two sets of options make four runs.
INSTANTIATE_TEST_SUITE_P(BothHosts, FailingMethodTest,
                         ::testing::Values(HostDispatch{"Bus", {false, true}},
                                           HostDispatch{"PageHost", {true, false}}),
                         [](const ::testing::TestParamInfo<HostDispatch>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(FailingMethodTest, ParamsThatFitNoOverloadAnswerTheErrorReplyAndCallNothing) {
    dispatcher.SetOptions(GetParam().options);
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    Register("Watch", 5, Foundation::MakeComMethod(&calc, &Calculator::WithId, "value", "id"));
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":true,"b":2},"id":3})"));
    // The count is right and both values are numbers, so only the comparison of parameter names
    // can refuse "bb".
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":1,"bb":2},"id":4})"));
    // Refused under both sets of options, for different reasons. Where the id is added, the count
    // is two but "x" is no number; where it is not, one parameter meets a method that takes two.
    // The refusal is answered, although a level-5 call that runs stays silent.
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Watch","params":{"value":"x"},"id":5})"));
    EXPECT_TRUE(calc.calls.empty());
    EXPECT_EQ(sent, (std::vector<std::string>{Styled(R"({"ExceptionCode":1,"id":3})"),
                                              Styled(R"({"ExceptionCode":1,"id":4})"),
                                              Styled(R"({"ExceptionCode":1,"id":5})")}));
}

TEST_F(CPageCallDispatcherTest, AFailingMethodWithoutAWantedReplySendsNothing) {
    Failing failing{&dispatcher};
    Register("Convert", 5, Foundation::MakeComMethod(&failing, &Failing::ConvertWithId, "text", "id"));
    // The added id 7 fills the second parameter, so the method runs and throws. Level 5 wants no
    // reply, and that covers the error reply too; only the return value shows that something was
    // invoked.
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Convert","params":{"text":"yes"},"id":7})"));
    EXPECT_TRUE(sent.empty());
}

TEST_F(CPageCallDispatcherTest, AFailingMethodCalledSynchronouslyGivesEmptyText) {
    Failing failing{&dispatcher};
    // The inner call of AfterSyncCall needs this method. Without it that call would give an empty
    // text itself, and the check below could not notice a leftover reply.
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    Register("AfterSyncCall", 0, Foundation::MakeComMethod(&failing, &Failing::AfterSyncCall));
    Register("Throwing", 0, new ThrowingMethod);
    EXPECT_STREQ(dispatcher.CallMethodSync(R"({"method":"AfterSyncCall","params":{}})"), "")
        << "not the reply of the call it made before it failed";
    EXPECT_STREQ(dispatcher.CallMethodSync(R"({"method":"Throwing","params":{}})"), "");
    EXPECT_TRUE(sent.empty());
}

TEST_F(CPageCallDispatcherTest, HostileTextsSurvive) {
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    // Nesting this deep could exhaust the stack of a parser that recurses without a limit, so the
    // text has to be refused before that happens.
    const std::string deepArray(100000, '[');
    const std::string deepObject = [] {
        std::string text;
        for (int i = 0; i < 20000; ++i) {
            // Each round opens one more object as the value of "a", so the depth limit has to hold
            // for objects as well as for arrays.
            text += R"({"a":)";
        }
        return text;
    }();
    const std::string deepParams = [] {
        // Begins like a proper call, so the depth comes from inside the params: the root, the
        // params object and 300 arrays make 302 open levels.
        std::string text = R"({"method":"Add","id":1,"params":{"a":)";
        for (int i = 0; i < 300; ++i) {
            text += "[";
        }
        return text;
    }();
    // Besides the deep texts, the bytes 0xff and 0xfe do not occur in valid UTF-8, and 1e400 is
    // above the largest double, about 1.8e308, so it cannot serve as an int argument.
    const std::string texts[] = {deepArray,
                                 deepObject,
                                 deepParams,
                                 "\xff\xfe",
                                 "{\"method\":\"Add\"\0}",
                                 R"({"method":"Add","params":{"a":1e400,"b":2},"id":1})"};
    for (const std::string& text : texts) {
        EXPECT_FALSE(dispatcher.DispatchRequest(text));
        // Both entry points get each text, since they report a refusal differently: one returns
        // false, the other gives an empty text.
        EXPECT_STREQ(dispatcher.CallMethodSync(text.c_str()), "");
    }
    EXPECT_TRUE(calc.calls.empty());
    // An id out of the int range is ignored (CallMethodSync needs no id).
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":1,"b":2},"id":1e300})"));
    EXPECT_TRUE(sent.empty());
    // Still serving afterwards.
    EXPECT_TRUE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":1,"b":2},"id":7})"));
}

// A request parsed by the thread that read it is dispatched and refused as its text would be.
TEST_F(CPageCallDispatcherTest, AParsedRequestIsTakenAsItsText) {
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    const auto parsed = [](const char* text) {
        Json::Value root;
        EXPECT_TRUE(Foundation::ParseJson(text, root)) << text;
        return root;
    };
    EXPECT_TRUE(dispatcher.DispatchParsedRequest(parsed(R"({"method":"Add","params":{"a":1,"b":2},"id":7})")));
    EXPECT_FALSE(dispatcher.DispatchParsedRequest(parsed(R"({"method":"Nothing","params":{},"id":8})")));
    EXPECT_FALSE(dispatcher.DispatchParsedRequest(parsed(R"([1,2])")));
    EXPECT_FALSE(dispatcher.DispatchParsedRequest(parsed(R"({"method":"Add","params":"x","id":9})")));
    // Four requests give two replies: the call that ran and the unknown name. The array root and
    // the text params are dropped in silence, as they are when sent as text.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Styled(R"({"id":7,"result":3})"));
    EXPECT_EQ(sent[1], Styled(R"({"ExceptionCode":1,"id":8})"));
    dispatcher.SetUninitialized(true);
    EXPECT_FALSE(dispatcher.DispatchParsedRequest(parsed(R"({"method":"Add","params":{"a":1,"b":2},"id":10})")));
    // Still the one call from the start of the test: the last request would match Add, but the
    // uninitialized host ignores it.
    EXPECT_EQ(calc.calls.size(), 1u);
}

TEST_F(CPageCallDispatcherTest, ClearMethodsDeletesEveryOverload) {
    Register("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    dispatcher.ClearMethods();
    EXPECT_TRUE(dispatcher.Methods().Empty());
    // The request would have replied with 3 before the clearing. Now the dispatcher behaves as if
    // nothing had ever been registered and sends not even an error reply.
    EXPECT_FALSE(dispatcher.DispatchRequest(R"({"method":"Add","params":{"a":1,"b":2},"id":7})"));
    EXPECT_TRUE(sent.empty());
}

}  // namespace
