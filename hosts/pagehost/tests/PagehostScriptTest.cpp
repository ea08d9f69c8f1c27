// The script dispatch object: names from the control's table, calls by name with positional
// arguments, the highest-level overload, and the object's life after its control.
#include <gtest/gtest.h>

#include "framework/CComMethod.h"
#include "framework/LocalPath.h"
#include "hosts/pagehost/tests/BrowserDriver.h"
#include "platform/com/Utf16.h"

namespace Pagehost::testing {
namespace {

namespace com = platform::com;

// The methods offered to scripts, chosen for their different parameter and result types. Those
// whose running matters leave a line in calls, so a test can prove that nothing ran as well as
// what did.
struct Component {
    int Level0(int a) {
        calls.push_back("level0");
        return a;
    }
    // Multiplies so that the result alone shows which overload ran: 7 gives 70 here and 7 from
    // Level0.
    int Level4(int b) {
        calls.push_back("level4");
        return b * 10;
    }
    bool Named(const char* text, int number) {
        calls.push_back(std::string("named:") + text + ":" + std::to_string(number));
        return true;
    }
    // The returned pointer belongs to echoed and holds only until the next call of Echo, so the
    // caller has to copy the text before that.
    const char* Echo(const char* text) {
        echoed = text;
        return echoed.c_str();
    }
    double Half(double value) { return value / 2; }
    // Above 2147483647, the largest signed 32-bit value, so a result passed on as signed would
    // come out negative.
    unsigned Big() { return 3000000000u; }
    std::vector<std::string> calls;
    std::string echoed;
};

// Holds an activated control and the script object a page would get from it. The tests register
// component methods in the control's context and then call them by name through IDispatch.
class PagehostScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin_ = browser_.CreateControl();
        ASSERT_TRUE(plugin_);
        ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
        com::IUnknown* object = nullptr;
        ASSERT_EQ(plugin_->CreatePlugin(&object), com::S_OK);
        ASSERT_EQ(object->QueryInterface(com::IID_IDispatch, script_.Out()), com::S_OK);
        // CreatePlugin handed over a reference of its own and script_ took another through
        // QueryInterface, so this one is given back.
        object->Release();
    }
    const ComponentContext& Context() { return BrowserDriver::Control(plugin_.Get()).Context(); }

    DispId Id(const std::u16string& name) {
        // Starts at a value no lookup gives, so an id that was never written cannot pass for a
        // real one. An unknown name is no error here: it gives S_OK and the id 0.
        DispId id = -5;
        EXPECT_EQ(script_->GetIDsOfNames(com::kNullGuid, {name}, 0, &id), com::S_OK);
        return id;
    }
    // A script call in call order; the result as the object answers it.
    com::HRESULT Call(const std::u16string& name, std::vector<com::Variant> args, com::Variant* result) {
        com::DispParams params = com::DispParams::Positional(std::move(args));
        // The name is looked up anew for each call, so an unknown one is invoked with id 0. Both
        // flags are passed, but the method flag is the one that counts: a property read alone runs
        // nothing.
        return script_->Invoke(Id(name), com::kNullGuid, 0, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET,
                               params, result);
    }

    BrowserDriver browser_;
    ComPtr<IPlugin> plugin_;
    ComPtr<com::IDispatch> script_;
    Component component_;
};

TEST_F(PagehostScriptTest, NamesAreLookedUpWithoutRegardToCase) {
    // The control's own three names take the ids 1 to 3, so a component's first name gets 4.
    EXPECT_EQ(Id(u"NoticeInitializedSignal"), 1);
    EXPECT_EQ(Id(u"openaudiofile"), 2);
    EXPECT_EQ(Id(u"addeventlistener"), 3);
    EXPECT_EQ(Id(u"NotThere"), 0);
    Context().RegisterMethod("Echo", 0, Foundation::MakeComMethod(&component_, &Component::Echo, "text"));
    Context().RegisterMethod("Echo", 4, Foundation::MakeComMethod(&component_, &Component::Half, "value"));
    Context().RegisterMethod("Half", 0, Foundation::MakeComMethod(&component_, &Component::Half, "value"));
    // The two registrations of Echo, at levels 0 and 4, share one entry. With an entry each, Half
    // would get 6 and not 5.
    EXPECT_EQ(Id(u"ECHO"), 4);
    EXPECT_EQ(Id(u"half"), 5);
    DispId ids[2];
    // One name at a time: asking for two is refused, although both exist.
    EXPECT_EQ(script_->GetIDsOfNames(com::kNullGuid, {u"Echo", u"Half"}, 0, ids), com::E_NOTIMPL);
}

TEST_F(PagehostScriptTest, BothMatchingOverloadsGiveTheHighestLevel) {
    Context().RegisterMethod("Pick", 0, Foundation::MakeComMethod(&component_, &Component::Level0, "a"));
    Context().RegisterMethod("Pick", 4, Foundation::MakeComMethod(&component_, &Component::Level4, "b"));
    com::Variant result;
    EXPECT_EQ(Call(u"Pick", {com::Variant::I4(7)}, &result), com::S_OK);
    // Both overloads take one number, so both match. Only the one at level 4 may run, and the
    // other must leave no line.
    EXPECT_EQ(component_.calls, std::vector<std::string>{"level4"});
    EXPECT_EQ(result.Type(), com::VT_I4);
    EXPECT_EQ(result.AsI4(), 70);
}

TEST_F(PagehostScriptTest, ArgumentsGoUnderTheParameterNamesInCallOrder) {
    Context().RegisterMethod("Named", 0,
                             Foundation::MakeComMethod(&component_, &Component::Named, "text", "number"));
    com::Variant result;
    EXPECT_EQ(Call(u"Named", {com::Variant::Text(u"t\u00e9"), com::Variant::UI2(9)}, &result), com::S_OK);
    EXPECT_EQ(component_.calls, std::vector<std::string>{"named:t\xC3\xA9:9"});
    EXPECT_EQ(result.AsBool(), com::kVariantTrue);

    // A number where the text belongs matches no overload: nothing runs and the result stays.
    com::Variant untouched = com::Variant::I4(-3);
    EXPECT_EQ(Call(u"Named", {com::Variant::I4(1), com::Variant::I4(2)}, &untouched), com::S_OK);
    EXPECT_EQ(component_.calls.size(), 1u);
    EXPECT_EQ(untouched.AsI4(), -3);
}

TEST_F(PagehostScriptTest, ResultsComeBackAsAutomationValues) {
    Context().RegisterMethod("Echo", 0, Foundation::MakeComMethod(&component_, &Component::Echo, "text"));
    Context().RegisterMethod("Half", 0, Foundation::MakeComMethod(&component_, &Component::Half, "value"));
    Context().RegisterMethod("Big", 0, Foundation::MakeComMethod(&component_, &Component::Big));
    com::Variant text;
    // Characters outside Latin show that the text survives the way from UTF-16 to UTF-8 and back.
    Call(u"Echo", {com::Variant::Text(u"\u65e5\u672c")}, &text);
    EXPECT_EQ(text.Type(), com::VT_BSTR);
    EXPECT_EQ(text.AsText(), u"\u65e5\u672c");
    com::Variant half;
    // A whole number is accepted where a double is wanted: 5 comes in as a 64-bit integer and 2.5
    // goes out as a double.
    Call(u"Half", {com::Variant::I8(5)}, &half);
    EXPECT_EQ(half.Type(), com::VT_R8);
    EXPECT_DOUBLE_EQ(half.AsR8(), 2.5);
    com::Variant big;
    Call(u"Big", {}, &big);
    EXPECT_EQ(big.Type(), com::VT_UI4);
    EXPECT_EQ(big.AsUI4(), 3000000000u);
}

TEST_F(PagehostScriptTest, OpenAudioFileReturnsTheSystemsAnswer) {
    com::Variant result;
    // Built from the first page folder, since only files inside those folders are played.
    const std::string alarm = Foundation::PageFileFolders().front() + "/alarm.wav";
    EXPECT_EQ(Call(u"OpenAudioFile", {com::Variant::Text(com::Utf8ToUtf16(alarm))}, &result), com::S_OK);
    EXPECT_EQ(result.AsBool(), com::kVariantTrue);
    // A file outside the page folders is not played.
    Call(u"OpenAudioFile", {com::Variant::Text(u"/etc/alarm.wav")}, &result);
    EXPECT_EQ(result.AsBool(), com::kVariantFalse);
    // From here the sound system itself says no, so the next false has another cause than the one
    // before.
    platform::Sound::setAccepts(false);
    const std::string other = Foundation::PageFileFolders().front() + "/other.wav";
    Call(u"OpenAudioFile", {com::Variant::Text(com::Utf8ToUtf16(other))}, &result);
    EXPECT_EQ(result.AsBool(), com::kVariantFalse);
    // The log tells the two refusals apart: other.wav was handed to the sound system and turned
    // down, while the file under /etc never got that far.
    EXPECT_EQ(platform::Sound::log(), (std::vector<std::string>{alarm, other}));
}

TEST_F(PagehostScriptTest, AddEventListenerThroughTheScriptObject) {
    // Adopt takes over the reference that Make returns instead of adding one, so the listener is
    // freed when this pointer goes.
    auto listener = ComPtr<RecordingListener>::Adopt(RecordingListener::Make());
    com::Variant ignored;
    // Unlike a component's method, the control's own one reports a wrong number of arguments as an
    // error.
    EXPECT_EQ(Call(u"AddEventListener", {com::Variant::Text(u"message")}, &ignored),
              com::DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(u"AddEventListener",
                   {com::Variant::Text(u"message"), com::Variant::Dispatch(listener.Get())}, &ignored),
              com::S_OK);
    // No component has this method, but the message is still answered under its own id, which is
    // enough to prove that the listener is in place.
    plugin_->PostMessage(u"{\"method\":\"Nothing\",\"params\":{},\"id\":4}", nullptr);
    browser_.Pump();
    ASSERT_EQ(listener->CallCount(), 1u);
    EXPECT_EQ(BrowserDriver::Parse(listener->Texts()[0])["id"], 4);
}

TEST_F(PagehostScriptTest, CallsThatDoNothing) {
    Context().RegisterMethod("Pick", 0, Foundation::MakeComMethod(&component_, &Component::Level0, "a"));
    std::vector<com::Variant> eleven(11, com::Variant::I4(1));
    // Goes through each call below and must still be -1 at the end, since none of them may write a
    // result.
    com::Variant result = com::Variant::I4(-1);
    EXPECT_EQ(Call(u"Pick", eleven, &result), com::S_OK);
    com::DispParams one = com::DispParams::Positional({com::Variant::I4(1)});
    // The name and the argument are right, and only the method flag is missing.
    EXPECT_EQ(script_->Invoke(Id(u"Pick"), com::kNullGuid, 0, com::DISPATCH_PROPERTYGET, one, &result),
              com::S_OK);
    // The id 0 is what a lookup gives for an unknown name, so invoking it has to be harmless.
    EXPECT_EQ(script_->Invoke(0, com::kNullGuid, 0, com::DISPATCH_METHOD, one, &result), com::S_OK);
    // A value of another type: the call by name answers only through its result, never as a message.
    auto message = browser_.Listen(plugin_.Get(), u"message");
    EXPECT_EQ(Call(u"Pick", {com::Variant::Text(u"abc")}, &result), com::S_OK);
    browser_.Pump();
    EXPECT_EQ(message->CallCount(), 0u);
    EXPECT_TRUE(component_.calls.empty());
    EXPECT_EQ(result.AsI4(), -1);
}

TEST_F(PagehostScriptTest, CreatePluginGivesTheSameObjectWithItsOwnReference) {
    com::IUnknown* again = nullptr;
    ASSERT_EQ(plugin_->CreatePlugin(&again), com::S_OK);
    // Both pointers are compared as IUnknown, the interface by which COM tells whether two
    // pointers mean one object.
    EXPECT_EQ(static_cast<com::IUnknown*>(script_.Get()), again);
    // Gives back only the reference of this second call. script_ keeps its own and stays usable
    // below.
    again->Release();
    ComPtr<com::IUnknown> own;
    EXPECT_EQ(script_->QueryInterface(IID_DispProvider, own.Out()), com::S_OK);
    // The script object and the control are separate COM objects, so the control's interface
    // cannot be reached from here.
    EXPECT_EQ(script_->QueryInterface(IID_IPlugin, own.Out()), com::E_NOINTERFACE);
}

TEST_F(PagehostScriptTest, AfterTheWindowNamesAreGoneAndAfterTheControlCallsFail) {
    Context().RegisterMethod("Pick", 0, Foundation::MakeComMethod(&component_, &Component::Level0, "a"));
    // First stage: the window is gone but the control lives. Even the control's own names are no
    // longer found, and a call ends with S_OK without running anything.
    browser_.Deactivate(plugin_.Get());
    EXPECT_EQ(Id(u"Pick"), 0);
    EXPECT_EQ(Id(u"AddEventListener"), 0);
    com::Variant result;
    EXPECT_EQ(Call(u"Pick", {com::Variant::I4(1)}, &result), com::S_OK);
    EXPECT_TRUE(component_.calls.empty());

    // Second stage: the control goes too. The script object lives on through the reference in
    // script_, but from now on it answers every request below with E_UNEXPECTED, even the one for
    // IUnknown.
    plugin_.Reset();
    DispId id = 0;
    EXPECT_EQ(script_->GetIDsOfNames(com::kNullGuid, {u"Pick"}, 0, &id), com::E_UNEXPECTED);
    com::DispParams none;
    EXPECT_EQ(script_->Invoke(1, com::kNullGuid, 0, com::DISPATCH_METHOD, none, &result), com::E_UNEXPECTED);
    ComPtr<com::IUnknown> other;
    EXPECT_EQ(script_->QueryInterface(com::IID_IUnknown, other.Out()), com::E_UNEXPECTED);
}

TEST_F(PagehostScriptTest, OverlongAndNonAsciiNamesGetNoEntry) {
    // At 256 characters the name is already too long for the script table.
    const std::string longName(256, 'x');
    Context().RegisterMethod(longName.c_str(), 0, Foundation::MakeComMethod(&component_, &Component::Big));
    Context().RegisterMethod("Caf\xC3\xA9", 0, Foundation::MakeComMethod(&component_, &Component::Big));
    EXPECT_EQ(Id(std::u16string(256, u'x')), 0);
    // Still the control's own three entries: neither registration added one, and neither stopped
    // the control from working.
    EXPECT_EQ(BrowserDriver::Control(plugin_.Get()).ScriptTable().Size(), 3u);
    // The message path still reaches them.
    auto message = browser_.Listen(plugin_.Get(), u"message");
    plugin_->PostMessage(com::Utf8ToUtf16("{\"method\":\"" + longName + "\",\"params\":{},\"id\":2}"),
                         nullptr);
    browser_.Pump();
    ASSERT_EQ(message->CallCount(), 1u);
    // The full name was found by way of the message, so it is only the script table that leaves
    // such methods out.
    EXPECT_EQ(BrowserDriver::Parse(message->Texts()[0])["result"].asUInt(), 3000000000u);
}

}  // namespace
}  // namespace Pagehost::testing
