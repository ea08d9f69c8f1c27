// The component library as a host loads it: the four exports, its object under its type name, its
// page methods, and calls that find no timer service (the timer set's slots empty).
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/ComponentContext.h"
#include "framework/JsonText.h"
#include "framework/SharedPtr.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ITimerSet.h"

namespace {

// One test takes the loaded library through a host's whole cycle: init, load, the signal that
// components are loaded, eight page calls, the exit signal and clear. Calls go out under ids 1 to
// 8 and each reply is looked up in `texts` by its id, so all checks can follow after the last
// call.
TEST(BadgereaderModuleTest, HostLoadsTheComponentAndItsMethodsAnswerWithoutATimerService) {
    // Static, so it outlives the registries, signals and texts below, which are destroyed when the
    // test returns.
    static HostTesting::ComponentLibrary component("Badgereader.so");
    ASSERT_TRUE(component.Complete()) << component.library.error();

    HostTesting::PageTexts texts;
    Foundation::CHostRegistries registries(
        Foundation::CPageCallDispatcher::TextSink(&texts, &HostTesting::PageTexts::Add));
    ComponentContext context{};
    registries.FillContext(context);
    // Texts the component sends on its own join the dispatcher's replies in one record; the check
    // for absent DetectCardIssuer events relies on this.
    context.SendPageText.bind(&texts, &HostTesting::PageTexts::Add);
    Foundation::CHostSignals signals;
    signals.RegisterIn(registries.Signals());
    auto timers = HostTesting::RegisterEmptySet<Partsdeck::ITimerSet>(registries);

    EXPECT_TRUE(component.init(&context));
    EXPECT_TRUE(component.load(&context, ""));
    EXPECT_TRUE(context.HasInterface("", "class CardIssuer::Badgereader"));
    signals.implComLoaded.Emit();

    Json::Value open;
    open["cardType"] = 1;
    open["password"] = "";
    open["pasm"] = 0;
    HostTesting::DispatchCall(registries, 1, "AsynchronousOpenCardIssuer", open);
    HostTesting::DispatchCall(registries, 2, "AsynchronousReadCardNumber", Json::Value(Json::objectValue));
    HostTesting::DispatchCall(registries, 3, "ClearCardNumber", Json::Value(Json::objectValue));
    HostTesting::DispatchCall(registries, 4, "InitCardIssuer", open);
    HostTesting::DispatchCall(registries, 5, "StopReadCardNumber", Json::Value(Json::objectValue));
    HostTesting::DispatchCall(registries, 6, "CloseCardIssuer", Json::Value(Json::objectValue));
    // Differs from `open` only in that cardType is text, so the exception in reply 7 comes from
    // that type alone.
    Json::Value wrong;
    wrong["cardType"] = "1";
    wrong["password"] = "";
    wrong["pasm"] = 0;
    HostTesting::DispatchCall(registries, 7, "AsynchronousOpenCardIssuer", wrong);
    HostTesting::DispatchCall(registries, 8, "AsynchronousOpenCardIssuer", Json::Value(Json::objectValue));
    EXPECT_EQ(texts.Reply(1)["result"], true) << "an open without timers is accepted and never attempted";
    EXPECT_EQ(texts.Reply(2)["result"], false);
    EXPECT_EQ(texts.Reply(3)["result"], true);
    EXPECT_EQ(texts.Reply(4)["result"], false) << "no operator was ever obtained";
    EXPECT_EQ(texts.Reply(5)["result"], true);
    EXPECT_EQ(texts.Reply(6)["result"], true);
    EXPECT_EQ(texts.Reply(7)["ExceptionCode"], 1) << "a text card type fits no overload";
    EXPECT_EQ(texts.Reply(8)["ExceptionCode"], 1);
    EXPECT_TRUE(texts.EventParams("DetectCardIssuer").empty());

    // The exit signal goes out while methods and interfaces are still registered; clear comes
    // last, when the registries hold neither.
    signals.commonComExit.Emit();
    registries.ClearMethods();
    registries.ClearInterfaces();
    component.clear(&context);
}

}  // namespace
