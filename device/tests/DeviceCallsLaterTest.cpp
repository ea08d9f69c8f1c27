// The device client's calls on the workers of its device records: the order and thread of a record's
// calls, the completion's road to the component thread, a client that goes while a call runs, and
// the logins and logouts that answer later.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/tests/DevlinkHost.h"
#include "framework/tests/PollUntil.h"
#include "interfaces/IDeviceAnswer.h"
#include "interfaces/IDeviceCall.h"

namespace {

using HostTesting::PollUntil;

// What the calls and answers of a test did, in order, from whichever thread.
class Journal {
  public:
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    // Returns a copy made under the lock, so a test can walk the lines while a worker is still
    // adding more.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }
    // Matches a whole line, not a part of one. An EXPECT_FALSE on it holds for a misspelt line
    // too, so the text must be kept exactly as the calls and answers write it.
    bool Has(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Holds a call inside its run until the test lets it go, as a device that does not answer would.
class Latch {
  public:
    // The wait tests open_ itself, so an Open that came first is not missed and a spurious wakeup
    // does not end the wait. Nothing sets open_ back to false: a latch serves for one hold.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Remembers the thread that made it as the component thread and compares later calls with that. It
// deletes itself in Release, so it has to come from new, and the journal and latch it refers to
// must outlive it.
class TestCall final : public Partsdeck::IDeviceCall {
  public:
    TestCall(Journal& journal, std::string name, Latch* latch = nullptr)
        : journal_(journal), name_(std::move(name)), latch_(latch) {}

    void Run(Partsdeck::IDeviceLine& line) override {
        const bool elsewhere = std::this_thread::get_id() != owner_;
        // Written before the wait, so a test can tell that the call is inside Run while the latch
        // still holds it. Call "1" on device 3 gives "run 1 device 3"; a run on the thread that
        // made it adds words, so comparing the line checks the thread as well.
        journal_.Add("run " + name_ + (elsewhere ? "" : " on the caller's thread") + " device " +
                     std::to_string(line.DeviceID()));
        if (latch_ != nullptr) {
            latch_->Wait();
        }
    }
    void Done(bool /*loginHeld*/) override {
        journal_.Add("done " + name_ +
                     (std::this_thread::get_id() == owner_ ? "" : " off the component thread"));
    }
    void Release() override {
        journal_.Add("release " + name_);
        delete this;
    }

  private:
    Journal& journal_;
    const std::string name_;
    Latch* latch_;
    const std::thread::id owner_ = std::this_thread::get_id();
};

// Like TestCall, it takes its maker's thread as the component thread and deletes itself on
// Release. A result of 0 for "good" reads "answer good 0", with a suffix if it came on another
// thread.
class TestAnswer final : public Partsdeck::IDeviceAnswer {
  public:
    TestAnswer(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    void Answer(int result) override {
        const bool here = std::this_thread::get_id() == owner_;
        journal_.Add("answer " + name_ + " " + std::to_string(result) +
                     (here ? "" : " off the component thread"));
    }
    void Release() override {
        journal_.Add("release " + name_);
        delete this;
    }

  private:
    Journal& journal_;
    const std::string name_;
    const std::thread::id owner_ = std::this_thread::get_id();
};

// The device takes one session at a time here: a login of the test's own shows whether the device
// still has one open.
std::string OneSessionDevices() {
    std::string text = DevlinkTesting::DevicesText();
    const std::string first = R"("address": "10.1.0.5", "port": 37777,)";
    // Goes in right after the port of the first match, so the devices text must hold that address
    // and port with exactly this spacing.
    text.insert(text.find(first) + first.size(), R"( "maxConnections": 1,)");
    return text;
}

// Probes by logging in straight through the library, past the device client. With one session
// allowed, a refusal for too many connections means that somebody holds it. A login that fails for
// another reason counts as no session open.
bool DeviceHasASessionOpen() {
    auto login = DevlinkTesting::Sim<decltype(&WIRELINK_LoginEx)>("WIRELINK_LoginEx");
    auto logout = DevlinkTesting::Sim<decltype(&WIRELINK_Logout)>("WIRELINK_Logout");
    WirelinkApi::DeviceInfo info{};
    int32_t error = 0;
    const int32_t handle = login("10.1.0.5", 37777, "admin", "secret1", 1, nullptr, &info, &error);
    if (handle <= 0) {
        return error == WirelinkApi::kLoginTooManyConnections;
    }
    // The probe has to give its own session back, or it would take up the single one and the next
    // login would be refused.
    logout(handle);
    return false;
}

class DeviceCallsLaterTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        auto setDevices =
            DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText");
        // The one-session limit is set before the client starts and adds the device, so it applies
        // to the logins the tests make.
        ASSERT_EQ(setDevices(OneSessionDevices().c_str()), 1);
        StartUp("Protocol2");
        ASSERT_FALSE(deviceSet_->PostDeviceCall.empty());
        id_ = deviceSet_->AddDevice("10.1.0.5", 37777, 37777, "admin", "secret1");
        ASSERT_GT(id_, 0);
    }
    void TearDown() override {
        // A test that stopped at a failed ASSERT may have left a call waiting in the latch. It is
        // let go before the host is taken down, so the worker is not left stuck in it.
        latch_.Open();
        DevlinkHost::TearDown();
    }

    // Runs what the workers hand to the component thread until the journal has the line.
    bool PumpUntil(const std::string& line) {
        // Pumps on the test's own thread, which therefore plays the component thread: completions
        // run inside this poll and not before it.
        return PollUntil([&] {
            tasks_.Pump();
            return journal_.Has(line);
        });
    }
    // Keeps the record's worker busy until the latch opens.
    void HoldTheWorker() {
        ASSERT_TRUE(deviceSet_->PostDeviceCall(id_, new TestCall(journal_, "held", &latch_)));
        // Waiting for the run line makes sure the call has left the queue and occupies the worker.
        // What is posted after this stays queued behind it.
        ASSERT_TRUE(PollUntil([&] { return journal_.Has("run held device " + std::to_string(id_)); }));
    }
    // The page's close: the device client goes (the library stays, as other pages use it).
    void ReleaseTheClient() { registries_.ClearInterfaces(); }
    static bool NothingLoggedIn() {
        // Polls because the logout may still be finishing on another thread when a test asks.
        return PollUntil([] { return !DeviceHasASessionOpen(); });
    }

    int id_ = 0;
    Journal journal_;
    Latch latch_;
};

TEST_F(DeviceCallsLaterTest, ARecordsCallsRunInOrderOnItsWorkerAndCompleteOnTheComponentThread) {
    for (const char* name : {"1", "2", "3"}) {
        ASSERT_TRUE(deviceSet_->PostDeviceCall(id_, new TestCall(journal_, name)));
    }
    // Nothing is pumped until the three calls have run and their three completions are queued. An
    // earlier pump could put "done 1" ahead of "run 3", and the order expected below would depend
    // on timing.
    ASSERT_TRUE(PollUntil([&] { return journal_.Lines().size() == 3 && tasks_.Pending() == 3; }));
    EXPECT_FALSE(journal_.Has("done 1")) << "a completion waits for the component thread's turn";
    ASSERT_TRUE(PumpUntil("release 3"));
    const std::string device = " device " + std::to_string(id_);
    EXPECT_EQ(journal_.Lines(),
              (std::vector<std::string>{"run 1" + device, "run 2" + device, "run 3" + device, "done 1",
                                        "release 1", "done 2", "release 2", "done 3", "release 3"}));
}

TEST_F(DeviceCallsLaterTest, AnUnknownDeviceReleasesTheCallAndAnswersFalse) {
    // The call is handed over even when the answer is false: the client releases it, without Run
    // or Done, so the caller must not delete it.
    EXPECT_FALSE(deviceSet_->PostDeviceCall(id_ + 100, new TestCall(journal_, "lost")));
    EXPECT_EQ(journal_.Lines(), std::vector<std::string>{"release lost"});
    EXPECT_FALSE(deviceSet_->PostDeviceCall(id_, nullptr));
}

TEST_F(DeviceCallsLaterTest, AClientGoneWhileACallRunsReleasesItWithoutDone) {
    HoldTheWorker();
    ASSERT_TRUE(deviceSet_->PostDeviceCall(id_, new TestCall(journal_, "queued")));
    ReleaseTheClient();
    EXPECT_TRUE(journal_.Has("release queued")) << "a queued call goes unrun with its client";
    latch_.Open();
    // This poll does not pump, so the release has to come without a turn of the component thread.
    // The pump after it gives a completion left in the queue its chance to write "done held"
    // before the check.
    ASSERT_TRUE(PollUntil([&] { return journal_.Has("release held"); }));
    tasks_.Pump();
    EXPECT_FALSE(journal_.Has("done held"));
    EXPECT_FALSE(journal_.Has("run queued device " + std::to_string(id_)));
}

TEST_F(DeviceCallsLaterTest, ALoginLaterTakesItsOutcomeOnTheComponentThread) {
    ASSERT_FALSE(deviceSet_->LoginDeviceLater.empty());
    ASSERT_TRUE(deviceSet_->LoginDeviceLater(id_, "wrong", 0, 10, new TestAnswer(journal_, "bad")));
    ASSERT_TRUE(PumpUntil("release bad"));
    ASSERT_TRUE(deviceSet_->LoginDeviceLater(id_, "secret1", 0, 10, new TestAnswer(journal_, "good")));
    // Nothing has been pumped since the login was posted, so an answer here could only have been
    // given inside the call itself.
    EXPECT_FALSE(journal_.Has("answer good 0")) << "the login is the worker's, not the caller's";
    ASSERT_TRUE(PumpUntil("release good"));
    EXPECT_EQ(journal_.Lines(),
              (std::vector<std::string>{"answer bad " + std::to_string(WirelinkApi::kLoginBadPassword),
                                        "release bad", "answer good 0", "release good"}));
    EXPECT_TRUE(deviceSet_->HasRightOf(id_, "Monitor_01"));
    EXPECT_FALSE(deviceSet_->HasRightOf(id_, "Monitor_02"));
    EXPECT_TRUE(DeviceHasASessionOpen());

    ASSERT_TRUE(deviceSet_->LogoutDeviceLater(id_, new TestAnswer(journal_, "logout")));
    ASSERT_TRUE(PumpUntil("release logout"));
    EXPECT_TRUE(journal_.Has("answer logout 1"));
    EXPECT_FALSE(DeviceHasASessionOpen());
    // As with a posted call, an unknown device answers false and the answer object is still
    // released by the client.
    EXPECT_FALSE(deviceSet_->LoginDeviceLater(id_ + 100, "secret1", 0, 10, new TestAnswer(journal_, "lost")));
    EXPECT_FALSE(deviceSet_->LogoutDeviceLater(id_ + 100, new TestAnswer(journal_, "lost logout")));
    EXPECT_TRUE(journal_.Has("release lost"));
    EXPECT_TRUE(journal_.Has("release lost logout"));
}

TEST_F(DeviceCallsLaterTest, ALoginOvertakenWhileItWaitsIsLetGoAndAnswers15) {
    struct Case {
        const char* name;
        std::function<void()> overtake;
        std::vector<std::string> answers;
        bool open;
    };
    // Each overtake runs while the login waits behind the held call. The login then answers 15,
    // and what overtook it decides whether a session is left open: both logouts leave none, the
    // newer login leaves its own.
    const std::vector<Case> cases = {
        {"a logout later",
         [&] { ASSERT_TRUE(deviceSet_->LogoutDeviceLater(id_, new TestAnswer(journal_, "second"))); },
         {"answer first 15", "answer second 1"},
         false},
        {"a waiting logout", [&] { EXPECT_TRUE(deviceSet_->LogoutDevice(id_)); }, {"answer first 15"}, false},
        {"a newer login",
         [&] {
             ASSERT_TRUE(
                 deviceSet_->LoginDeviceLater(id_, "secret1", 0, 10, new TestAnswer(journal_, "second")));
         },
         {"answer first 15", "answer second 0"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A latch stays open once opened, so every case needs a new one to hold the worker again.
        Latch latch;
        ASSERT_TRUE(deviceSet_->PostDeviceCall(id_, new TestCall(journal_, c.name, &latch)));
        ASSERT_TRUE(deviceSet_->LoginDeviceLater(id_, "secret1", 0, 10, new TestAnswer(journal_, "first")));
        c.overtake();
        latch.Open();
        // Waits for the last answer expected: with one answer that is "first", with two it is
        // "second", which was queued behind it.
        ASSERT_TRUE(PumpUntil("release " + std::string(c.answers.size() == 1 ? "first" : "second")));
        std::vector<std::string> answers;
        for (const std::string& line : journal_.Lines()) {
            // True for lines that start with "answer"; the run, done and release lines are passed
            // over.
            if (line.rfind("answer", 0) == 0) {
                answers.push_back(line);
            }
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_TRUE(PollUntil([&] { return DeviceHasASessionOpen() == c.open; }));
        // The cases share one device and one journal. A session left by the newer login would take
        // the single place, and an old "release first" would end the next case's wait too early.
        deviceSet_->LogoutDevice(id_);
        journal_.Clear();
    }
}

TEST_F(DeviceCallsLaterTest, APageThatClosesWhileItsLoginWaitsLeavesNothingLoggedIn) {
    // Opens a real session first, so the close has something to log out while the worker is held.
    ASSERT_EQ(deviceSet_->LoginDevice(id_, "secret1", 0, 10), 0);
    HoldTheWorker();
    ASSERT_TRUE(deviceSet_->LoginDeviceLater(id_, "secret1", 0, 10, new TestAnswer(journal_, "waiting")));
    // A logout may be posted with no answer object, for a caller that does not need the outcome.
    ASSERT_TRUE(deviceSet_->LogoutDeviceLater(id_, nullptr));
    ReleaseTheClient();
    EXPECT_TRUE(journal_.Has("release waiting")) << "dropped unrun, unanswered";
    EXPECT_TRUE(NothingLoggedIn()) << "the close's logout does not wait for the held call";
    latch_.Open();
    ASSERT_TRUE(PollUntil([&] { return journal_.Has("release held"); }));
    tasks_.Pump();
    EXPECT_FALSE(journal_.Has("answer waiting 15"));
    // Asked again once the worker is free, since a waiting login that ran after all would show up
    // only now.
    EXPECT_TRUE(NothingLoggedIn());
}

TEST_F(DeviceCallsLaterTest, ALoginInTheLibraryWhenThePageClosesIsLetGoWhenItReturns) {
    HoldTheWorker();
    ASSERT_TRUE(deviceSet_->LoginDeviceLater(id_, "secret1", 0, 10, new TestAnswer(journal_, "in flight")));
    // The login runs, but its completion waits for the component thread, which the page's close has.
    latch_.Open();
    // The two are the completions of the held call and of the login. Both queued and neither
    // pumped means that the login has returned from the library while the client has not yet taken
    // its outcome.
    ASSERT_TRUE(PollUntil([&] { return tasks_.Pending() == 2; }));
    EXPECT_TRUE(DeviceHasASessionOpen());
    ReleaseTheClient();
    // Runs the completions that outlived their client; after them the answer must be released
    // unanswered and the session ended.
    tasks_.Pump();
    EXPECT_FALSE(journal_.Has("answer in flight 0")) << "the client went: nobody is answered";
    EXPECT_TRUE(journal_.Has("release in flight"));
    EXPECT_TRUE(NothingLoggedIn());
}

}  // namespace
