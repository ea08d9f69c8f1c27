// The card reader component with the simulated reader and the real timer service: open attempts,
// the reader's settle time after its beep, polling, numbers announced once, and page calls that do
// not wait behind the component's timers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cardreader/tests/CardReaderHost.h"
#include "cardreader/tests/HidDevicesFile.h"
#include "platform/hid/SimulatedBus.h"

namespace {

using namespace std::chrono_literals;
using CardReaderTesting::Clock;
using CardReaderTesting::PageLog;
using CardReaderTesting::SteadyMs;
using platform::hid::SimulatedBus;
using platform::hid::SimulatedReader;

constexpr const char* kReaderPath = "/dev/hid/card-reader";
// Upper bounds are generous (a loaded machine); lower bounds allow for the timers' millisecond clock.
constexpr auto kEventWait = 15s;
constexpr std::uint64_t kSecondMs = 990;

Json::Value OpenParams(int cardType) {
    Json::Value params;
    params["cardType"] = cardType;
    params["password"] = "";
    params["pasm"] = 0;
    return params;
}

Json::Value Code(int code) {
    Json::Value params;
    params["code"] = code;
    return params;
}

Json::Value Number(const std::string& number) {
    Json::Value params;
    params["code"] = 6;
    params["number"] = number;
    return params;
}

std::uint64_t Ms(Clock::duration duration) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

class BadgereaderFlowTest : public ::testing::Test {
  protected:
    BadgereaderFlowTest() : cardFile_(file_.CardFile("card")) {}

    void UseReader(void (*tune)(CardReaderTesting::HidDevice&) = nullptr) {
        reader_ = CardReaderTesting::Reader(kReaderPath, cardFile_);
        if (tune != nullptr) {
            tune(reader_);
        }
        file_.Write({reader_});
    }

    // What the reader saw of kind `what` (all kinds when empty).
    static std::vector<SimulatedReader::Event> Seen(const std::string& what) {
        std::vector<SimulatedReader::Event> seen;
        for (const SimulatedReader::Event& event : SimulatedBus::Instance().ReaderEvents(kReaderPath)) {
            if (what.empty() || event.what == what) {
                seen.push_back(event);
            }
        }
        return seen;
    }
    // Waits until the reader saw `count` events of kind `what` (checked every few milliseconds).
    static bool WaitUntilSeen(const std::string& what, std::size_t count,
                              Clock::duration timeout = kEventWait) {
        const auto deadline = Clock::now() + timeout;
        while (Seen(what).size() < count) {
            if (Clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Opens a reader of card type 1 and waits for code 2; when the open was sent.
    Clock::time_point OpenAndWaitUntilOpened() {
        const int id = host_.Send("AsynchronousOpenCardIssuer", OpenParams(1));
        EXPECT_EQ(host_.Reply(id).message["result"], true);
        EXPECT_TRUE(host_.Log().WaitForEvents("DetectCardIssuer", 1, kEventWait));
        EXPECT_EQ(host_.Log().Events("DetectCardIssuer").back().message["params"], Code(2));
        return host_.SentAt(id);
    }

    static bool WaitUntilClosed(Clock::duration timeout = kEventWait) {
        const auto deadline = Clock::now() + timeout;
        while (SimulatedBus::Instance().IsOpenForReadWrite(kReaderPath)) {
            if (Clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    std::vector<Json::Value> Numbers() {
        std::vector<Json::Value> numbers;
        for (const PageLog::Entry& entry : host_.Log().Events("ReadCardNumber")) {
            numbers.push_back(entry.message["params"]);
        }
        return numbers;
    }

    CardReaderTesting::HidDevicesFile file_;
    const std::string cardFile_;
    CardReaderTesting::HidDevice reader_;
    CardReaderTesting::CardReaderHost host_;
};

TEST_F(BadgereaderFlowTest, OpenGivesOneCodeTwoAfterTheAttemptTheBeepAndTheSettleTime) {
    UseReader();
    const int open = host_.Send("AsynchronousOpenCardIssuer", OpenParams(1));
    EXPECT_EQ(host_.Reply(open).message["result"], true);
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), false) << "not opened yet";
    ASSERT_TRUE(host_.Log().WaitForEvents("DetectCardIssuer", 1, kEventWait));
    const PageLog::Entry opened = host_.Log().Events("DetectCardIssuer").front();
    EXPECT_EQ(opened.message["params"], Code(2));

    const std::vector<SimulatedReader::Event> seen = Seen("");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].what, "beep");
    EXPECT_EQ(seen[0].frame, (std::vector<std::uint8_t>{0x48, 0x01, 0x00, 0x07, 0x89, 0x01, 0xDA}));
    EXPECT_EQ(seen[1].what, "read request");
    const std::uint64_t sent = SteadyMs(host_.SentAt(open));
    EXPECT_GE(seen[0].atMs - sent, kSecondMs) << "the first attempt comes a second after the call";
    EXPECT_GE(seen[1].atMs - seen[0].atMs, kSecondMs) << "reading starts a second after the beep";
    EXPECT_GE(SteadyMs(opened.at), seen[1].atMs);
    EXPECT_GE(Ms(opened.at - host_.SentAt(open)), 2 * kSecondMs);

    // Reading works from here on; by the time a number arrives no second code was sent.
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), true);
    file_.PresentCard(cardFile_, "12AB0F");
    ASSERT_TRUE(host_.Log().WaitForEvents("ReadCardNumber", 1, kEventWait));
    EXPECT_EQ(host_.Log().Events("DetectCardIssuer").size(), 1u);
}

TEST_F(BadgereaderFlowTest, TwoOpensWithinASecondGiveOneAttemptASecondAfterTheSecond) {
    UseReader();
    const int first = host_.Send("AsynchronousOpenCardIssuer", OpenParams(1));
    const int second = host_.Send("AsynchronousOpenCardIssuer", OpenParams(1));
    EXPECT_EQ(host_.Reply(first).message["result"], true);
    EXPECT_EQ(host_.Reply(second).message["result"], true);
    ASSERT_LT(host_.SentAt(second) - host_.SentAt(first), 900ms);
    ASSERT_TRUE(host_.Log().WaitForEvents("DetectCardIssuer", 1, kEventWait));
    EXPECT_EQ(host_.Log().Events("DetectCardIssuer").front().message["params"], Code(2));
    ASSERT_EQ(Seen("beep").size(), 1u) << "one attempt";
    EXPECT_GE(Seen("beep")[0].atMs - SteadyMs(host_.SentAt(second)), kSecondMs);
    const auto added = host_.Timers().Added();
    ASSERT_GE(added.size(), 2u);
    EXPECT_TRUE(host_.Timers().WasKilled(added[0].first)) << "the first open timer";
}

TEST_F(BadgereaderFlowTest, CardTypeZeroReportsCodeOneEverySecondAndNeverOpens) {
    UseReader();
    const int open = host_.Send("AsynchronousOpenCardIssuer", OpenParams(0));
    EXPECT_EQ(host_.Reply(open).message["result"], true);
    ASSERT_TRUE(host_.Log().WaitForEvents("DetectCardIssuer", 3, kEventWait));
    EXPECT_EQ(host_.Call("CloseCardIssuer"), true);
    const std::vector<PageLog::Entry> detected = host_.Log().Events("DetectCardIssuer");
    Clock::time_point previous = host_.SentAt(open);
    for (const PageLog::Entry& entry : detected) {
        EXPECT_EQ(entry.message["params"], Code(1));
        EXPECT_GE(Ms(entry.at - previous), kSecondMs);
        previous = entry.at;
    }
    EXPECT_TRUE(Seen("beep").empty());
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), false);
    EXPECT_EQ(host_.Call("InitCardIssuer", OpenParams(0)), false) << "no operator was ever obtained";
}

TEST_F(BadgereaderFlowTest, AReaderThatCannotBeOpenedGivesCodeThreeOnce) {
    UseReader([](CardReaderTesting::HidDevice& device) { device.outputLength = 8; });
    const int open = host_.Send("AsynchronousOpenCardIssuer", OpenParams(1));
    EXPECT_EQ(host_.Reply(open).message["result"], true);
    ASSERT_TRUE(host_.Log().WaitForEvents("DetectCardIssuer", 1, kEventWait));
    EXPECT_EQ(host_.Log().Events("DetectCardIssuer").front().message["params"], Code(3));
    EXPECT_TRUE(host_.Timers().WasKilled(host_.Timers().LatestWithInterval(1000))) << "no retry";
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), false);
}

TEST_F(BadgereaderFlowTest, NumbersAreAnnouncedOnceUntilTheCardOrTheReadingChanges) {
    UseReader();
    OpenAndWaitUntilOpened();
    file_.PresentCard(cardFile_, "12ab0f");
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), true);
    ASSERT_TRUE(host_.Log().WaitForEvents("ReadCardNumber", 1, kEventWait));
    EXPECT_EQ(Numbers(), std::vector<Json::Value>{Number("12AB0F")});

    // Left on the reader: polls go on, nothing more is announced.
    ASSERT_TRUE(WaitUntilSeen("read request", Seen("read request").size() + 5));
    EXPECT_EQ(Numbers().size(), 1u);

    // Taken away (a poll brings no number) and presented again: a second announcement.
    file_.RemoveCard(cardFile_);
    ASSERT_TRUE(WaitUntilSeen("read request", Seen("read request").size() + 2));
    file_.PresentCard(cardFile_, "12AB0F");
    ASSERT_TRUE(host_.Log().WaitForEvents("ReadCardNumber", 2, kEventWait));

    // Clearing changes nothing.
    EXPECT_EQ(host_.Call("ClearCardNumber"), true);
    ASSERT_TRUE(WaitUntilSeen("read request", Seen("read request").size() + 5));
    EXPECT_EQ(Numbers().size(), 2u);

    // A new read request after a stop announces the card again.
    EXPECT_EQ(host_.Call("StopReadCardNumber"), true);
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), true);
    ASSERT_TRUE(host_.Log().WaitForEvents("ReadCardNumber", 3, kEventWait));
    EXPECT_EQ(Numbers(), (std::vector<Json::Value>{Number("12AB0F"), Number("12AB0F"), Number("12AB0F")}));

    // Initialising while reading stops the timers and closes the reader; reading waits for a new open.
    const std::uint64_t readTimer = host_.Timers().LatestWithInterval(120);
    const std::uint64_t openTimer = host_.Timers().LatestWithInterval(1000);
    EXPECT_EQ(host_.Call("InitCardIssuer", OpenParams(1)), true);
    EXPECT_TRUE(host_.Timers().WasKilled(readTimer));
    EXPECT_TRUE(host_.Timers().WasKilled(openTimer));
    // A poll in progress closes the reader once it is done.
    EXPECT_TRUE(WaitUntilClosed());
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), false);
    EXPECT_EQ(host_.Log().Events("DetectCardIssuer").size(), 1u);
}

// Two pages of one launcher open the one reader: the second open leaves the first page's reader
// open (no new scan, open or beep), both hear each card, and the reader stays
// open and read for the page that did not close it, closing with the last page.
TEST_F(BadgereaderFlowTest, TwoPagesShareTheReaderUntilTheLastClosesIt) {
    UseReader();
    OpenAndWaitUntilOpened();
    CardReaderTesting::CardReaderHost second;
    const int id = second.Send("AsynchronousOpenCardIssuer", OpenParams(1));
    EXPECT_EQ(second.Reply(id).message["result"], true);
    ASSERT_TRUE(second.Log().WaitForEvents("DetectCardIssuer", 1, kEventWait));
    EXPECT_EQ(second.Log().Events("DetectCardIssuer").back().message["params"], Code(2));
    EXPECT_EQ(Seen("beep").size(), 1u)
        << "the second open joined the open reader: no open and beep of its own";
    EXPECT_TRUE(SimulatedBus::Instance().IsOpenForReadWrite(kReaderPath));

    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), true);
    EXPECT_EQ(second.Call("AsynchronousReadCardNumber"), true);
    file_.PresentCard(cardFile_, "12ab0f");
    ASSERT_TRUE(host_.Log().WaitForEvents("ReadCardNumber", 1, kEventWait));
    ASSERT_TRUE(second.Log().WaitForEvents("ReadCardNumber", 1, kEventWait));
    file_.RemoveCard(cardFile_);
    ASSERT_TRUE(WaitUntilSeen("read request", Seen("read request").size() + 2));
    file_.PresentCard(cardFile_, "a1b2c3d4");
    ASSERT_TRUE(host_.Log().WaitForEvents("ReadCardNumber", 2, kEventWait));
    ASSERT_TRUE(second.Log().WaitForEvents("ReadCardNumber", 2, kEventWait));
    EXPECT_EQ(second.Log().Events("ReadCardNumber")[1].message["params"], Number("A1B2C3D4"));

    EXPECT_EQ(host_.Call("CloseCardIssuer"), true);
    file_.RemoveCard(cardFile_);
    ASSERT_TRUE(WaitUntilSeen("read request", Seen("read request").size() + 2));
    file_.PresentCard(cardFile_, "5566");
    ASSERT_TRUE(second.Log().WaitForEvents("ReadCardNumber", 3, kEventWait)) << "the other page reads on";
    EXPECT_TRUE(SimulatedBus::Instance().IsOpenForReadWrite(kReaderPath));
    EXPECT_EQ(Numbers().size(), 2u) << "the closed page hears nothing more";
    EXPECT_EQ(second.Call("CloseCardIssuer"), true);
    EXPECT_TRUE(WaitUntilClosed()) << "the last page's close closes the reader";
}

TEST_F(BadgereaderFlowTest, AReaderUnpluggedWhileReadingSendsNoMoreEvents) {
    UseReader();
    OpenAndWaitUntilOpened();
    file_.PresentCard(cardFile_, "12AB0F");
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), true);
    ASSERT_TRUE(host_.Log().WaitForEvents("ReadCardNumber", 1, kEventWait));

    reader_.unplugged = true;
    file_.Write({reader_});
    ASSERT_TRUE(WaitUntilClosed()) << "the operator closed itself";
    // Plugged in again with another card: the closed operator reads nothing; the page hears nothing
    // in the next polls (five poll intervals).
    reader_.unplugged = false;
    file_.Write({reader_});
    file_.PresentCard(cardFile_, "A1B2C3");
    EXPECT_FALSE(host_.Log().WaitForEvents("ReadCardNumber", 2, 600ms));
    EXPECT_EQ(host_.Log().Events("DetectCardIssuer").size(), 1u);
}

TEST_F(BadgereaderFlowTest, PageCallsDoNotWaitBehindTheSettleTime) {
    UseReader();
    const int open = host_.Send("AsynchronousOpenCardIssuer", OpenParams(1));
    EXPECT_EQ(host_.Reply(open).message["result"], true);
    ASSERT_TRUE(WaitUntilSeen("beep", 1));
    const int notice = host_.Send("NoticeInitializedSignal", Json::Value(Json::objectValue));
    const PageLog::Entry reply = host_.Reply(notice);
    EXPECT_EQ(reply.message["result"], true);
    ASSERT_TRUE(host_.Log().WaitForEvents("DetectCardIssuer", 1, kEventWait));
    const PageLog::Entry opened = host_.Log().Events("DetectCardIssuer").front();
    EXPECT_EQ(opened.message["params"], Code(2));
    EXPECT_LT(reply.at, opened.at) << "answered before reading started";
    // Well below the second the reader settles (on an idle machine a few milliseconds).
    EXPECT_LT(reply.at - host_.SentAt(notice), 500ms);
    EXPECT_GE(SteadyMs(opened.at) - Seen("beep")[0].atMs, kSecondMs);
}

TEST_F(BadgereaderFlowTest, ASilentReaderHoldsPageCallsOnlyForItsReportWaits) {
    UseReader([](CardReaderTesting::HidDevice& device) { device.silent = true; });
    const int open = host_.Send("AsynchronousOpenCardIssuer", OpenParams(1));
    EXPECT_EQ(host_.Reply(open).message["result"], true);
    // The beep is written after the open's read waited its 500 ms; its own write now waits.
    ASSERT_TRUE(WaitUntilSeen("beep", 1));
    EXPECT_GE(Seen("beep")[0].atMs - SteadyMs(host_.SentAt(open)), kSecondMs + 490);
    const int notice = host_.Send("NoticeInitializedSignal", Json::Value(Json::objectValue));
    const PageLog::Entry reply = host_.Reply(notice);
    EXPECT_EQ(reply.message["result"], true);
    EXPECT_LT(reply.at - host_.SentAt(notice), 3000ms) << "about 1.5 s at most";

    ASSERT_TRUE(host_.Log().WaitForEvents("DetectCardIssuer", 1, kEventWait));
    const PageLog::Entry opened = host_.Log().Events("DetectCardIssuer").front();
    EXPECT_EQ(opened.message["params"], Code(2)) << "a timed-out report counts as done";
    const std::vector<SimulatedReader::Event> requests = Seen("read request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_GE(requests[0].atMs - Seen("beep")[0].atMs, kSecondMs + 490)
        << "the beep's write, then the settle time";
    EXPECT_GE(SteadyMs(opened.at) - requests[0].atMs, 490u) << "the request's write";
}

// Each poll of a reader that never answers waits for its report and its read request; the page's
// calls meanwhile are answered at once, and the calls that end reading too.
TEST_F(BadgereaderFlowTest, PageCallsWhileASilentReaderIsReadAreAnsweredAtOnce) {
    UseReader([](CardReaderTesting::HidDevice& device) { device.silent = true; });
    OpenAndWaitUntilOpened();
    const std::size_t requests = Seen("read request").size();
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), true);
    ASSERT_TRUE(WaitUntilSeen("read request", requests + 2)) << "the polls go on";
    const auto answeredAtOnce = [&](const char* method) {
        const int id = host_.Send(method, Json::Value(Json::objectValue));
        const PageLog::Entry reply = host_.Reply(id);
        EXPECT_EQ(reply.message["result"], true) << method;
        EXPECT_LT(reply.at - host_.SentAt(id), 100ms) << method;
    };
    const auto until = Clock::now() + 1500ms;
    while (Clock::now() < until) {
        answeredAtOnce("ClearCardNumber");
        std::this_thread::sleep_for(50ms);
    }
    answeredAtOnce("StopReadCardNumber");
    EXPECT_EQ(host_.Call("AsynchronousReadCardNumber"), true);
    std::this_thread::sleep_for(300ms);
    answeredAtOnce("CloseCardIssuer");
    EXPECT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(Numbers().empty());
}

}  // namespace
