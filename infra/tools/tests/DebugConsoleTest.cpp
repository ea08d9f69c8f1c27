/*
 * Drives the "ntf" debug command through a test console and compares the log lines it writes with
 * the expected text, then does the same for the event formatter, the switch box and the socket and
 * thread dumps. Console tests register a factory, let the init code find it, run command strings
 * on the console it made and read the answers back from a log capture. The flow tests need a
 * running reactor, because they register real loopback sockets and look at what registration and
 * the dumps write. Dump rule, line level, print level and the daemon's switch box are shared by
 * the whole process, so what a test changes there can reach the next one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolsTestSupport.h"
#include "infra/base/LastError.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSockAcceptor.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockStream.h"
#include "infra/net/EventBits.h"
#include "infra/net/tests/NetTestSupport.h"
#include "infra/tools/CDebugControl.h"
#include "infra/tools/CQ7Daemon.h"
#include "infra/tools/DebugConsole.h"
#include "infra/tools/EventFormat.h"
#include "infra/tools/component/CComponentHelper.h"

using namespace General::NetFramework;
using General::Component::Detail::CComponentHelper;
using ToolsTest::endsWith;
using ToolsTest::LogCapture;
using ToolsTest::TestConsole;
using ToolsTest::TestConsoleFactory;

namespace {

const std::string kTipsDash =
    "-------------------------------------------------------------------------------\n";
const std::string kTips = "-                             NetFrameWork tips                               -\n";

// The console registered as "Console"/"Local" for one test, with the "ntf" command taken.
class ConsoleTest : public ::testing::Test {
  protected:
    // The factory has to be registered before InitConsoleDebug, which looks the console component
    // up and fails without one. The console it made is then picked up from the factory, and the
    // log is cleared so that no line from the setup counts as part of a reply.
    void SetUp() override {
        General::Infra::setPrintLogLevel(4);
        ASSERT_TRUE(CComponentHelper::registerComponentFactory("Console", "Local", &m_factory));
        ASSERT_TRUE(InitConsoleDebug());
        m_console = m_factory.m_last;
        m_log.clear();
    }
    // The factory is a member and dies with the fixture, so its registration must go first. Socket
    // rule and line level are static and outlive the test; without the reset, a command such as
    // "ntf -log 1" would change what the next test sees.
    void TearDown() override {
        CComponentHelper::unregisterComponentFactory("Console", "Local");
        CDebugControl::ResetSockRule();
        CDebugControl::SetDebugLineLevel(CDebugControl::kDefaultLineLevel);
    }
    // The reply lines of one command: the tips header, the reply and the closing dash line.
    std::vector<std::string> replyOf(const std::string& reply) {
        return {kTipsDash, kTips, kTipsDash, reply, kTipsDash};
    }
    // Runs one command against an emptied log, expects 0 from the console and compares the framed
    // reply with the first lines that match. The command text is added to each log failure, since
    // many commands share this helper. An ASSERT here leaves only the helper, so a loop over
    // commands goes on with the next one.
    void expectReply(const std::string& command, const std::string& reply) {
        m_log.clear();
        EXPECT_EQ(m_console->run(command), 0);
        std::vector<std::string> expected = replyOf(reply);
        std::vector<std::string> got = m_log.texts(expected);
        // Checked before the resize, which would otherwise fill a short result with empty strings
        // and hide how many lines were really there.
        ASSERT_GE(got.size(), expected.size()) << command;
        // Lines past the five of the frame are dropped, so a command may write more after its
        // reply, as the dump commands do.
        got.resize(expected.size());
        EXPECT_EQ(got, expected) << command;
    }

    TestConsoleFactory m_factory;
    // Borrowed from the factory in SetUp; the fixture does not delete it.
    TestConsole* m_console = nullptr;
    LogCapture m_log;
};

}  // namespace

// Both formatters write the decimal value first and then the name of each known bit, lowest bit
// first, with a bar after every part.
TEST(EventFormatTest, MasksAndReadyBitsAreNamedInBitOrder) {
    struct Case {
        bool mask;
        unsigned value;
        const char* text;
    };
    // 0x821 is 2048 + 32 + 1, which gives Read, Delete and Protect. 0x108 is 256 + 8, so POLLERR
    // comes before POLLIN_TIMEOUT. 0x7ff sets eleven bits but only eight names appear: a bit
    // without a name shows up in the number alone. Zero has its own word, and that word differs
    // between masks and ready bits.
    const Case cases[] = {
        {true, 3, "3|Read|Write|"},
        {true, 0, "0|None|"},
        {true, 0x821, "2081|Read|Delete|Protect|"},
        {false, 0, "0|QV_NOPOLL|"},
        {false, 0x108, "264|QV_POLLERR|QV_POLLIN_TIMEOUT|"},
        {false, 0x7ff,
         "2047|QV_POLLIN|QV_POLLPRI|QV_POLLOUT|QV_POLLERR|QV_POLLHUP|QV_POLLIN_TIMEOUT|"
         "QV_POLLOUT_TIMEOUT|QV_POLLDEL|"},
    };
    for (const Case& c : cases) {
        char buffer[kFormatBufferSize];
        const char* text = c.mask ? FormatEventMask(c.value, buffer, sizeof(buffer))
                                  : FormatRevents(c.value, buffer, sizeof(buffer));
        EXPECT_STREQ(text, c.text) << c.value;
    }
    // Eight bytes hold seven characters and the terminator, so "264|QV_" is all that fits and the
    // text still ends properly.
    char small[8];
    EXPECT_STREQ(FormatRevents(0x108, small, sizeof(small)), "264|QV_") << "cut to the buffer";
}

// Holds only while no "Console"/"Local" factory is registered, which is why the other tests take
// theirs out again at the end.
TEST(DebugConsoleInitTest, WithoutConsoleComponentInitFailsWithTheFactoryError) {
    General::Infra::setPrintLogLevel(3);
    LogCapture log;
    EXPECT_FALSE(InitConsoleDebug());
    EXPECT_TRUE(log.contains("Get IConsole component failed. 0x10030000\n"));
}

TEST(DebugConsoleInitTest, ARefusedRegistrationIsLogged) {
    General::Infra::setPrintLogLevel(3);
    LogCapture log;
    TestConsole console;
    console.m_refuse = true;
    // The message prints the last error in hex, so a value set here beforehand must come back as
    // 0x55.
    General::Infra::setLastError(0x55);
    RegisterConsoleDebugCmd(&console);
    EXPECT_TRUE(log.contains("Register IConsole cmd ntf failed. 0x55\n"));
    // The death test runs the call in a child process, so the failed assertion ends the child and
    // this test can go on. The text is matched against what the child wrote to stderr.
    EXPECT_DEATH(RegisterConsoleDebugCmd(nullptr), "m_ptr != NULL");
}

// Init alone must have registered the command; no command has been run yet.
TEST_F(ConsoleTest, RegistersNtfWithItsHelpText) {
    EXPECT_EQ(m_console->m_name, "ntf");
    EXPECT_EQ(m_console->m_help, "ntf -h");
}

// The rows run in order on one console and share the dump rule and the line level, so a new row
// that changes the level would change the number quoted by the "-log" errors after it. Only the
// reply text is compared here; the effect of the commands is checked in the tests below.
TEST_F(ConsoleTest, CommandsAnswerWithTheirReplies) {
    struct Case {
        const char* command;
        const char* reply;
    };
    // Some rows pin down details that are easy to lose. A descriptor list is echoed with a space
    // after each number, hence "7 9 " before the line end. "-obj -102400" is read as a negative
    // object id and not as another option. A missing value after "-dump -fd", "-thd" or "-man
    // revents" means all, while "-sock -fd" without a value is an error.
    const Case cases[] = {
        {"ntf -log 7", "command error: ntf -log 1|2|3|4|5|6, The current log level is 4\n"},
        {"ntf -log", "command error: ntf -log 1|2|3|4|5|6, The current log level is 4\n"},
        {"ntf -sock",
         "command error: ntf -sock <on|off|more|less|dump|-fd <value>>, reinput it! (ntf -h for help)\n"},
        {"ntf -sock sideways", "command error, unknow param[sideways], reinput it! (ntf -h for help)\n"},
        {"ntf -sock -fd", "command error: ntf -dump -fd <all|fd-list>, reinput it! (ntf -h for help)\n"},
        {"ntf -sock on",
         "Turn on socket event flow dump, please run 'ntf -sock -fd <all>|<fd-list>' to set sock event "
         "dump\n"},
        {"ntf -sock more", "Display socket event flow level 2[more]\n"},
        {"ntf -sock mid", "Display socket event flow level 1[middle]\n"},
        {"ntf -sock less", "Display socket event flow level 0[less]\n"},
        {"ntf -sock -fd all", "Display socket event flow. [ALL]\n"},
        {"ntf -sock -fd 7 9", "Display socket event flow, fd: 7 9 \n"},
        {"ntf -sock off", "Turn off socket event flow dump, reset dump rule to default\n"},
        {"ntf -dump", "command error: ntf -dump <-fd|-obj <value>>, reinput it! (ntf -h for help)\n"},
        {"ntf -dump x", "command error, unknow param[x], reinput it! (ntf -h for help)\n"},
        {"ntf -dump -fd", "Display all fd info\n"},
        {"ntf -dump -fd 5 6", "Display Sevent info socket: 5 6 \n"},
        {"ntf -dump -obj all", "Display all obj info\n"},
        {"ntf -dump -obj -102400", "Display obj[-102400] info\n"},
        {"ntf -thd", "Display all thread info\n"},
        {"ntf -thd 12345", "Display thread[12345] info\n"},
        {"ntf -man", "command error: ntf -man mask|revents, reinput it! (ntf -h for help)\n"},
        {"ntf -man other", "Please reinput ntf -man mask|revents value for help\n"},
        {"ntf -man mask 3", "event mask type[3] = 3|Read|Write|\n"},
        {"ntf -man revents 264", "revents type[264] = 264|QV_POLLERR|QV_POLLIN_TIMEOUT|\n"},
        {"ntf -man mask all", "Display all mask info\n"},
        {"ntf -man revents", "Display all revents info\n"},
        {"ntf -bogus", "command error, Please refer to the help manual to reinput it! ( ntf -h )\n"},
    };
    for (const Case& c : cases) {
        expectReply(c.command, c.reply);
    }
    EXPECT_EQ(CDebugControl::DebugLineLevel(), 4) << "an out-of-range level leaves it unchanged";
}

// Success answers with the name of the level, while the error reply quotes the number. Reading the
// level back shows that the command changed it and did not just print it.
TEST_F(ConsoleTest, LogLevelCommandSetsTheLineLevel) {
    expectReply("ntf -log 3", "The current log level is Warn\n");
    EXPECT_EQ(CDebugControl::DebugLineLevel(), 3);
    expectReply("ntf -log 1", "The current log level is Fatal\n");
    EXPECT_EQ(CDebugControl::DebugLineLevel(), 1);
}

TEST_F(ConsoleTest, SockDumpShowsTheDescriptorList) {
    // Setting the list or the level does not turn the dump on, so the state below still shows
    // sm_sock_on as false.
    m_console->run("ntf -sock -fd 12 15");
    m_console->run("ntf -sock mid");
    m_log.clear();
    m_console->run("ntf -sock dump");
    // The list is printed as "12 15 " and followed by " .", which is where the two spaces before
    // the dot come from. The level is shown as "mid" here, although the command that sets it
    // answers "middle".
    std::vector<std::string> expected = {
        "<NetFrameWork Debug>--------------------------- socket debug info ----------------------------\n",
        "<NetFrameWork Debug> sm_sock_on    = false .\n",
        "<NetFrameWork Debug> sm_sock_level = mid .\n",
        "<NetFrameWork Debug> sm_sock_fd    = 12 15  .\n",
        "<NetFrameWork Debug>--------------------------------------------------------------------------\n",
    };
    EXPECT_EQ(m_log.texts(expected), expected);
    // "all" takes the place of the earlier list instead of being added to it.
    m_console->run("ntf -sock -fd all");
    m_log.clear();
    m_console->run("ntf -sock dump");
    EXPECT_TRUE(m_log.contains("<NetFrameWork Debug> sm_sock_fd    = all .\n"));
    // Turning the dump off also forgets the selection: the level falls back to less and the list
    // to none, so a later "on" starts without chosen descriptors.
    m_console->run("ntf -sock off");
    m_log.clear();
    m_console->run("ntf -sock dump");
    EXPECT_TRUE(m_log.contains("<NetFrameWork Debug> sm_sock_level = less .\n"));
    EXPECT_TRUE(m_log.contains("<NetFrameWork Debug> sm_sock_fd    = none .\n"));
}

// Help and version come without the tips frame that expectReply looks for, so this test compares
// the log directly.
TEST_F(ConsoleTest, HelpAndVersionWriteOnlyTheirOwnLines) {
    const std::string dash92(92, '-');
    std::vector<std::string> expected = {
        dash92 + "\n",
        "-                                 NetFrameWork Debug help                                  -\n",
        dash92 + "\n",
        "- ntf  -v                           Display version iformation.                            -\n",
        "- ntf  -h                           Display help iformation.                               -\n",
        "- ntf  -log                         Display the current log level.                         -\n",
        "- ntf  -log   1|2|3|4|5|6           Set the log level to Fatal|Error|Warn|Info|Trace|Debug -\n",
        "- ntf  -sock  on/off                Turn on/off socket event flow dump.                    -\n",
        "- ntf  -sock  more/mid/less         Dump socket event flow more/mid/less[default].         -\n",
        "- ntf  -sock  -fd  <all>|<fd-list>  Dump socket event flow (all) or (fd in fd-list).       -\n",
        "- ntf  -sock  dump                  Display socket event flow filer condition.             -\n",
        "- ntf  -dump  -fd  [all]            Dump SEvent all (all fd Sevent).                       -\n",
        "- ntf  -dump  -fd  <fd-list>        Dump SEvent that fd in fd-list                         -\n",
        "- ntf  -dump  -obj [all]            Dump SEvent all, (obj-id, obj-type) only.              -\n",
        "- ntf  -dump  -obj <obj-id>         Dump SEvent that id = obj-id                           -\n",
        "- ntf  -thd   [all]                 Dump NetFramework thread info all                      -\n",
        "- ntf  -thd   <thread-id>           Dump NetFramework thread(thread-id)                    -\n",
        "- ntf  -man   mask [all]|<value>    Display the meaning of mask [all] or <value>           -\n",
        "- ntf  -man   revents [all]|<value> Display the meaning of revents [all] or <value>        -\n",
        dash92 + "\n",
    };
    // A bare "ntf" must act like "ntf -h".
    for (const char* command : {"ntf", "ntf -h"}) {
        m_log.clear();
        m_console->run(command);
        // The total number of lines is compared as well, because texts() is given the expected
        // lines and extra output could otherwise go unnoticed.
        EXPECT_EQ(m_log.lines().size(), expected.size()) << command;
        EXPECT_EQ(m_log.texts(expected), expected) << command;
    }
    m_log.clear();
    m_console->run("ntf -v");
    // Unlike the help lines, each version line carries the <NetFrameWork Debug> prefix.
    const std::string bannerDash = "<NetFrameWork Debug>" + std::string(79, '-') + "\n";
    std::vector<std::string> banner = {
        bannerDash, "<NetFrameWork Debug>-           NetFrameWork Build:, Version:Unknown           -\n",
        bannerDash};
    EXPECT_EQ(m_log.texts(banner), banner);
}

TEST_F(ConsoleTest, MeaningListsNameEveryBit) {
    m_console->run("ntf -man revents all");
    EXPECT_TRUE(m_log.contains("<NetFrameWork Debug>revents[0] = QV_NOPOLL\n"));
    EXPECT_TRUE(m_log.contains("<NetFrameWork Debug>revents[1024] = QV_POLLDEL\n"));
    // Nine lines: the eight named ready bits and QV_NOPOLL for zero.
    EXPECT_EQ(m_log.count("<NetFrameWork Debug>revents["), 9);
    m_log.clear();
    // Leaving out the value lists everything, just as "all" does for revents above.
    m_console->run("ntf -man mask");
    EXPECT_TRUE(m_log.contains("<NetFrameWork Debug>mask[2048] = Protect\n"));
    EXPECT_EQ(m_log.count("<NetFrameWork Debug>mask["), 8);
}

// Works on the daemon's own box, the one filled at load time, so the refused entries must not stay
// in it and the switch is set back to 0 at the end. The names are compared in order, so adding or
// moving a registration means changing the list here.
TEST(TFuncBoxTest, SwitchesAreRegisteredAtLoadAndNamesAreUnique) {
    General::Infra::setPrintLogLevel(2);
    LogCapture log;
    TFuncBox& box = CQ7Daemon::FuncBox();
    std::vector<std::string> names;
    for (const TFuncBox::Entry& entry : box.Entries()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"threadpool", "mediastreamreceiver", "streamsender"}));
    // A name already taken is refused with -1 and a log line, even though the function and the
    // last argument are new.
    EXPECT_EQ(box.Register([](int) {}, "threadpool", "again"), -1);
    EXPECT_TRUE(log.contains("TFuncBox::Register already exist!\n"));
    // The name is free here, so only the null function can be the cause of the refusal.
    EXPECT_EQ(box.Register(nullptr, "nothing", ""), -1);
    EXPECT_TRUE(box.Call("streamsender", 1));
    EXPECT_EQ(CQ7Daemon::StreamSenderSwitch(), 1);
    EXPECT_TRUE(box.Call("streamsender", 0));
    EXPECT_EQ(CQ7Daemon::StreamSenderSwitch(), 0);
}

// Uses a box of its own, so that filling it leaves the daemon's box alone.
TEST(TFuncBoxTest, AFullBoxRefuses) {
    General::Infra::setPrintLogLevel(2);
    LogCapture log;
    TFuncBox box;
    for (int i = 0; i < TFuncBox::kCapacity; ++i) {
        // The running number serves as name because a repeated name would be refused before the
        // box is full.
        ASSERT_EQ(box.Register([](int) {}, std::to_string(i).c_str(), ""), 0);
    }
    // This name is new too, which leaves the capacity as the only reason for -1.
    EXPECT_EQ(box.Register([](int) {}, "one more", ""), -1);
    EXPECT_TRUE(log.contains("CQ7Daemon::Register func box full!\n"));
}

namespace {

// Records that handle_close has run. The flag is atomic because the test polls it while the
// callback may run on a reactor thread.
class QuietHandler : public CNetHandler {
  public:
    int handle_close(CNetHandler*) override {
        m_closed = true;
        return 0;
    }
    std::atomic<bool> m_closed{false};
};

class FlowTest : public NetTest::ReactorTest {
  protected:
    // The print level is set after the base setup, so nothing done there can override it.
    void SetUp() override {
        NetTest::ReactorTest::SetUp();
        General::Infra::setPrintLogLevel(4);
    }
    // The socket rule is static, so it is put back to its default even when a test stopped early
    // at an ASSERT.
    void TearDown() override {
        CDebugControl::ResetSockRule();
        NetTest::ReactorTest::TearDown();
    }
    // Close only starts the shutdown; the handler may be deleted once handle_close has been seen.
    // Both callers therefore take their sockets off first, call this and delete last.
    void closeHandler(QuietHandler& handler) {
        handler.Close();
        ASSERT_TRUE(NetTest::waitFor([&] { return handler.m_closed.load(); }));
    }
};

}  // namespace

// A listener's registration and removal are logged even with the flow dump off, while the
// register_new_event line belongs to the dump and must be missing.
TEST_F(FlowTest, ListeningSocketsAlwaysGetTheirLine) {
    LogCapture log;
    CSockAcceptor listener;
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed one.
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(listener.Open(&local), 0);
    auto* handler = new QuietHandler();
    ASSERT_EQ(handler->RegisterSock(&listener, Read, 0), 0);
    EXPECT_TRUE(log.contains("<NetFrameWork Debug>CNetSock::RegisterSock obj:"));
    // The mask is printed as a number: 1 is Read.
    EXPECT_TRUE(log.contains("socket:" + std::to_string(listener.GetHandle()) + ", mask:1, time_out:0\n"));
    EXPECT_FALSE(log.contains("register_new_event")) << "the flow dump is off";
    ASSERT_EQ(handler->RemoveSock(&listener), 0);
    EXPECT_TRUE(log.contains("<NetFrameWork Debug>CNetSock::RemoveSock obj:"));
    closeHandler(*handler);
    delete handler;
}

TEST_F(FlowTest, TheDumpWritesOnlySelectedDescriptorsAtItsLevel) {
    LogCapture log;
    CSockAcceptor listener;
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(listener.Open(&local), 0);
    CSockAddrIPv4 bound;
    listener.GetLocalAddr(&bound);
    int client = NetTest::connectLoopback(bound.GetPort());
    ASSERT_GE(client, 0);
    // With blocking on, Accept waits for the connection. Connecting and accepting one client at a
    // time also fixes which accepted stream belongs to which client.
    listener.SetBlockOpt(true);
    CSockStream selected;
    CSockStream other;
    ASSERT_EQ(listener.Accept(&selected), 0);
    int client2 = NetTest::connectLoopback(bound.GetPort());
    ASSERT_EQ(listener.Accept(&other), 0);

    // The rule must be in place before the sockets are registered, because the lines looked for
    // are written during registration.
    CDebugControl::SetSockOn(true);
    CDebugControl::SetSockLevel(CDebugControl::kMid);
    CDebugControl::SetSockFds({selected.GetHandle()});
    auto* handler = new QuietHandler();
    log.clear();
    ASSERT_EQ(handler->RegisterSock(&selected, Read, 0), 0);
    ASSERT_EQ(handler->RegisterSock(&other, Read, 0), 0);
    // The comma belongs to the search text: without it, "socket:1" would also be found in
    // "socket:12".
    std::string selectedFd = "socket:" + std::to_string(selected.GetHandle()) + ",";
    std::string otherFd = "socket:" + std::to_string(other.GetHandle()) + ",";
    EXPECT_TRUE(log.contains("CNetSock::register_new_event obj:"));
    EXPECT_TRUE(log.contains(selectedFd));
    // An accepted stream, unlike a listener, gets no line of its own outside the dump, so the
    // descriptor left out of the list must not appear at all.
    EXPECT_FALSE(log.contains(otherFd));

    // The socket dump of pool 0 shows the registration and its owner.
    log.clear();
    CNetThread::DumpSockEvent(selected.GetHandle());
    EXPECT_TRUE(log.contains("<NetFrameWork Debug>------------ Dump Sock fd[" +
                             std::to_string(selected.GetHandle()) + "][TCP] SEvent ------------\n"));
    // The type name is printed with its namespace, so renaming or moving QuietHandler changes this
    // line.
    EXPECT_TRUE(log.contains("<NetFrameWork Debug>---- obj_type: (anonymous namespace)::QuietHandler\n"));
    EXPECT_TRUE(log.contains("<NetFrameWork Debug>---- m_event_mask: 1|Read|\n"));
    // An accepted socket has the listener's local port, hence the comparison with the bound
    // address.
    EXPECT_TRUE(
        log.contains("<NetFrameWork Debug>---- local addr: 127.0.0.1 :" + std::to_string(bound.GetPort())));
    log.clear();
    // Descriptor 0 stands for all of them. Two entries are expected because the listener was never
    // registered with the reactor.
    CNetThread::DumpSockEvent(0);
    EXPECT_EQ(log.count("Dump Sock fd["), 2);
    log.clear();
    // Selecting by object id also finds both, since one handler owns the two registrations.
    CNetThread::DumpNethandlerEvent(handler->GetObjectId());
    EXPECT_EQ(log.count("Dump Sock fd["), 2);
    log.clear();
    CNetThread::DumpSockEvent(9999);
    EXPECT_TRUE(log.contains("<NetFrameWork Debug>---- sock fd[9999] not found\n"));

    // Both registrations are removed before the handler is closed and deleted, so the reactor no
    // longer refers to it.
    ASSERT_EQ(handler->RemoveSock(&selected), 0);
    ASSERT_EQ(handler->RemoveSock(&other), 0);
    closeHandler(*handler);
    delete handler;
    ::close(client);
    ::close(client2);
}

TEST_F(FlowTest, ThreadDumpNamesTheReactorThreads) {
    LogCapture log;
    // A pool thread enters the list when it starts running, which on a busy machine can come well
    // after the pool was made: dump again until it is there.
    const bool named = NetTest::waitFor(
        [&] {
            // Cleared on every try, so a match comes from the latest dump and the log does not
            // grow while waiting.
            log.clear();
            CDebugControl::DumpThreadModALL();
            return log.contains("name[NetFramework0], module[NULL]\n");
        },
        10000);
    EXPECT_TRUE(log.contains(
        "<NetFrameWork Debug>----------------------- thread module info ------------------------\n"));
    EXPECT_TRUE(named) << "no line for the pool thread NetFramework0";
    log.clear();
    // An id that is not in the list is answered with a line of its own, not with an empty dump.
    CDebugControl::DumpThreadModInfo(1);
    EXPECT_TRUE(log.contains("<NetFrameWork Debug>---- thread[1] not found\n"));
}

// Makes the pool itself instead of using the reactor fixture, because the factory must be
// registered before the pool's daemon looks for a console.
TEST(DebugConsoleDaemonTest, ThePoolDaemonOffersTheCommandToAConsole) {
    General::Infra::setPrintLogLevel(3);
    TestConsoleFactory factory;
    ASSERT_TRUE(CComponentHelper::registerComponentFactory("Console", "Local", &factory));
    LogCapture log;
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    // The daemon works on its own thread, so the test waits for its success line before it reads
    // the console from the factory.
    EXPECT_TRUE(NetTest::waitFor([&] { return log.contains("InitConsoleDebug ok! run happy.\n"); }));
    TestConsole* console = factory.m_last.load();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->m_name, "ntf");
    // The pool goes first, so no daemon thread can still be using the factory when it is
    // unregistered and leaves scope.
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
    CComponentHelper::unregisterComponentFactory("Console", "Local");
}
