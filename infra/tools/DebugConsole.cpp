/*
 * Puts the command "ntf" on the debug console and answers it. InitConsoleDebug obtains a console
 * from the component system and registers OnConsole as the handler. OnConsole picks a function by
 * the first word, and that function reads the remaining words, changes a setting in CDebugControl
 * or starts a dump through CNetThread or CDebugControl. Answers are log lines written at the
 * current debug level, mostly framed by reply, so nothing is returned to the console but 0.
 */
#include "infra/tools/DebugConsole.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "infra/base/CustomAbort.h"
#include "infra/base/LastError.h"
#include "infra/net/CNetThread.h"
#include "infra/net/NetLog.h"
#include "infra/tools/CDebugControl.h"
#include "infra/tools/EventFormat.h"
#include "infra/tools/component/CComponentHelper.h"
#include "infra/tools/component/IConsole.h"
#include "infra/tools/component/OldUnknown.h"

namespace General {
namespace NetFramework {

namespace {

// The level that "ntf -log" sets is also the level these lines are logged with, and it is read
// again for each line.
#define DEBUG_LINE(...) NET_LOG(CDebugControl::DebugLineLevel(), __VA_ARGS__)

constexpr const char* kTipsDash =
    "-------------------------------------------------------------------------------\n";
constexpr const char* kHelpDash =
    "--------------------------------------------------------------------------------------------\n";
constexpr const char* kBannerDash =
    "<NetFrameWork Debug>-------------------------------------------------------------------------------\n";

// Plain texts, printed through "%s", so a percent sign in one would come out as it stands. Each
// has to bring its own line end.
constexpr const char* kUsageLines[] = {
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
};

// Indexed by level - 1, so the order must follow the levels 1 to 6: level 3 gives the third text,
// Warn.
constexpr const char* kLevelLines[] = {
    "The current log level is Fatal\n", "The current log level is Error\n",
    "The current log level is Warn\n",  "The current log level is Info\n",
    "The current log level is Trace\n", "The current log level is Debug\n",
};

// line is a printf format with one %d, which value fills.
struct MeaningLine {
    int value;
    const char* line;
};

// Apart from 0 each entry is a single bit, and bits without an entry, such as 64, are not listed.
// A combined value such as 3, Read and Write together, is explained by FormatEventMask instead.
constexpr MeaningLine kMaskLines[] = {
    {0, "<NetFrameWork Debug>mask[%d] = None\n"},    {1, "<NetFrameWork Debug>mask[%d] = Read\n"},
    {2, "<NetFrameWork Debug>mask[%d] = Write\n"},   {4, "<NetFrameWork Debug>mask[%d] = Except\n"},
    {8, "<NetFrameWork Debug>mask[%d] = Timeout\n"}, {16, "<NetFrameWork Debug>mask[%d] = Dealing\n"},
    {32, "<NetFrameWork Debug>mask[%d] = Delete\n"}, {2048, "<NetFrameWork Debug>mask[%d] = Protect\n"},
};

// Built like the mask table, with a gap between 16 and 256. These numbers have meanings of their
// own: 4 is QV_POLLOUT here but Except in a mask.
constexpr MeaningLine kReventLines[] = {
    {0, "<NetFrameWork Debug>revents[%d] = QV_NOPOLL\n"},
    {1, "<NetFrameWork Debug>revents[%d] = QV_POLLIN\n"},
    {2, "<NetFrameWork Debug>revents[%d] = QV_POLLPRI\n"},
    {4, "<NetFrameWork Debug>revents[%d] = QV_POLLOUT\n"},
    {8, "<NetFrameWork Debug>revents[%d] = QV_POLLERR\n"},
    {16, "<NetFrameWork Debug>revents[%d] = QV_POLLHUP\n"},
    {256, "<NetFrameWork Debug>revents[%d] = QV_POLLIN_TIMEOUT\n"},
    {512, "<NetFrameWork Debug>revents[%d] = QV_POLLOUT_TIMEOUT\n"},
    {1024, "<NetFrameWork Debug>revents[%d] = QV_POLLDEL\n"},
};

// The console the command was registered with; kept for the life of the process.
std::atomic<Manager::IConsole*> g_console{nullptr};

// A word matches a keyword by its leading characters.
bool is(const char* word, const char* keyword) {
    // "only" therefore matches "on", while "al" does not match "all". No keyword within one chain
    // of tests below begins another, so the order of the tests does not matter; a new keyword must
    // keep that or be tested before its shorter relative.
    return word != nullptr && std::strncmp(word, keyword, std::strlen(keyword)) == 0;
}

// Every reply begins with the tips header and its line, then a dash line.
void reply(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Words typed by the user have to be passed as arguments and not built into format, where a
// percent sign would be read as a conversion.
void reply(const char* format, ...) {
    int level = CDebugControl::DebugLineLevel();
    DEBUG_LINE("%s", kTipsDash);
    DEBUG_LINE("-                             NetFrameWork tips                               -\n");
    DEBUG_LINE("%s", kTipsDash);
    va_list args;
    va_start(args, format);
    // The arguments are a va_list by now, which the variadic NET_LOG cannot take, so the text goes
    // to the log function directly, at the same level as the frame.
    Infra::vprintLog(level, "Unknown", __FILE__, NET_FN, __LINE__, "Unknown", format, args);
    va_end(args);
    DEBUG_LINE("%s", kTipsDash);
}

// "%d " for each number, as much as 128 characters hold.
std::string numberList(const std::vector<int>& numbers) {
    std::string text;
    for (int number : numbers) {
        std::string piece = std::to_string(number) + " ";
        // A three-digit number takes 4 characters, so 31 of them make 124, and the next would
        // reach 128 and is left out. This shortens the reply alone: the commands work with the
        // full vector.
        if (text.size() + piece.size() >= static_cast<size_t>(kFormatBufferSize)) {
            break;
        }
        text += piece;
    }
    return text;
}

// One number per word, from index first on. atoi reads the leading digits and gives 0 for a word
// without any, so "5 x 7" becomes 5, 0, 7, and "5,7" in one word becomes 5.
std::vector<int> numbersOf(int argc, char** argv, int first) {
    std::vector<int> numbers;
    for (int i = first; i < argc; ++i) {
        numbers.push_back(std::atoi(argv[i]));
    }
    return numbers;
}

// argv[0] is "-sock" itself, so the setting is in argv[1] and a descriptor list starts at argv[2].
void sockCommand(int argc, char** argv) {
    if (argc < 2) {
        reply(
            "command error: ntf -sock <on|off|more|less|dump|-fd <value>>, reinput it! (ntf -h for help)\n");
        return;
    }
    const char* word = argv[1];
    // Turns the dump on and leaves the choice of descriptors to "-sock -fd", as the reply tells
    // the user.
    if (is(word, "on")) {
        CDebugControl::SetSockOn(true);
        reply(
            "Turn on socket event flow dump, please run 'ntf -sock -fd <all>|<fd-list>' to set sock event "
            "dump\n");
    } else if (is(word, "off")) {
        // Off resets the whole rule and not just the switch, so level and descriptors have to be
        // chosen again after the next "on".
        CDebugControl::ResetSockRule();
        reply("Turn off socket event flow dump, reset dump rule to default\n");
    } else if (is(word, "dump")) {
        CDebugControl::ShowSockDumpRule();
    } else if (is(word, "more")) {
        CDebugControl::SetSockLevel(CDebugControl::kMore);
        reply("Display socket event flow level %d[more]\n", CDebugControl::kMore);
    } else if (is(word, "mid")) {
        CDebugControl::SetSockLevel(CDebugControl::kMid);
        reply("Display socket event flow level %d[middle]\n", CDebugControl::kMid);
    } else if (is(word, "less")) {
        CDebugControl::SetSockLevel(CDebugControl::kLess);
        reply("Display socket event flow level %d[less]\n", CDebugControl::kLess);
    } else if (is(word, "-fd")) {
        if (argc < 3) {
            reply("command error: ntf -dump -fd <all|fd-list>, reinput it! (ntf -h for help)\n");
        } else if (is(argv[2], "all")) {
            CDebugControl::SetSockFdAll();
            reply("Display socket event flow. [ALL]\n");
        } else {
            // "-sock -fd 7 9" has argc 4 and gives the list 7, 9. The new list is set before the
            // reply, which may show it shortened.
            std::vector<int> fds = numbersOf(argc, argv, 2);
            CDebugControl::SetSockFds(fds);
            reply("Display socket event flow, fd: %s\n", numberList(fds).c_str());
        }
    } else {
        reply("command error, unknow param[%s], reinput it! (ntf -h for help)\n", word);
    }
}

void dumpCommand(int argc, char** argv) {
    if (argc < 2) {
        reply("command error: ntf -dump <-fd|-obj <value>>, reinput it! (ntf -h for help)\n");
        return;
    }
    const char* word = argv[1];
    // A missing value means all. The count is tested first, so argv[2] is read only when it
    // exists, and past the checks for all below it is known to exist.
    bool all = argc < 3 || is(argv[2], "all");
    if (is(word, "-fd")) {
        if (all) {
            reply("Display all fd info\n");
            // 0 asks for all sockets. A typed list takes the array call further down instead, so
            // descriptor 0 can still be named there.
            CNetThread::DumpSockEvent(0);
            return;
        }
        std::vector<int> fds = numbersOf(argc, argv, 2);
        reply("Display Sevent info socket: %s\n", numberList(fds).c_str());
        CNetThread::DumpSockEventArray(fds);
    } else if (is(word, "-obj")) {
        if (all) {
            reply("Display all obj info\n");
            CNetThread::DumpNethandlerEvent(0);
            return;
        }
        // An id of 0, which is also what atoi gives for a word without digits, leads to the same
        // call as "all".
        int id = std::atoi(argv[2]);
        reply("Display obj[%d] info\n", id);
        CNetThread::DumpNethandlerEvent(static_cast<long long>(id));
    } else {
        reply("command error, unknow param[%s], reinput it! (ntf -h for help)\n", word);
    }
}

void threadCommand(int argc, char** argv) {
    // Here the value is the second word, not the third, so "ntf -thd" alone already means all
    // threads.
    if (argc < 2 || is(argv[1], "all")) {
        reply("Display all thread info\n");
        CDebugControl::DumpThreadModALL();
        return;
    }
    int id = std::atoi(argv[1]);
    reply("Display thread[%d] info\n", id);
    CDebugControl::DumpThreadModInfo(id);
}

void manCommand(int argc, char** argv) {
    if (argc < 2) {
        reply("command error: ntf -man mask|revents, reinput it! (ntf -h for help)\n");
        return;
    }
    const char* word = argv[1];
    bool all = argc < 3 || is(argv[2], "all");
    char text[kFormatBufferSize];
    if (is(word, "mask")) {
        if (!all) {
            // The value is read as decimal: "16" is the Dealing bit, while "0x10" stops at the x
            // and gives 0. The reply shows the word as typed next to its meaning.
            FormatEventMask(static_cast<unsigned>(std::atoi(argv[2])), text, sizeof(text));
            reply("event mask type[%s] = %s\n", argv[2], text);
            return;
        }
        reply("Display all mask info\n");
        // reply has closed its frame by now, so the table lines follow below it.
        for (const MeaningLine& line : kMaskLines) {
            DEBUG_LINE(line.line, line.value);
        }
    } else if (is(word, "revents")) {
        if (!all) {
            FormatRevents(static_cast<unsigned>(std::atoi(argv[2])), text, sizeof(text));
            reply("revents type[%s] = %s\n", argv[2], text);
            return;
        }
        reply("Display all revents info\n");
        for (const MeaningLine& line : kReventLines) {
            DEBUG_LINE(line.line, line.value);
        }
    } else {
        reply("Please reinput ntf -man mask|revents value for help\n");
    }
}

void logCommand(int argc, char** argv) {
    // A missing level becomes 0 and fails the range test, so a bare "ntf -log" takes the same path
    // as a bad number and gets the current level from its text. The test also keeps the index into
    // kLevelLines within 0 to 5.
    int level = argc >= 2 ? std::atoi(argv[1]) : 0;
    if (level < 1 || level > 6) {
        reply("command error: ntf -log 1|2|3|4|5|6, The current log level is %d\n",
              CDebugControl::DebugLineLevel());
        return;
    }
    // Set before the reply, so the confirmation is already logged at the new level.
    CDebugControl::SetDebugLineLevel(level);
    reply("%s", kLevelLines[level - 1]);
}

}  // namespace

// True means that a console was obtained and stored. A failed registration of the command is
// logged by RegisterConsoleDebugCmd but does not change the result.
bool InitConsoleDebug() {
    Component::ClassID local{"Local"};
    Component::IFactoryUnknown* factory = Component::Detail::CComponentHelper::getComponentFactory(
        "Console", &local, &Component::localServerInfo, nullptr);
    auto* consoleFactory = dynamic_cast<Manager::IConsole::IFactory*>(factory);
    Manager::IConsole* console = consoleFactory != nullptr ? consoleFactory->create() : nullptr;
    if (console == nullptr) {
        NET_LOG(3, "Get IConsole component failed. 0x%X\n", static_cast<unsigned>(Infra::getLastError()));
        return false;
    }
    RegisterConsoleDebugCmd(console);
    // The exchange is atomic: g_console takes the new console, and the one it replaces after a
    // repeated call is released once.
    Component::release(g_console.exchange(console));
    return true;
}

// Null ends the process here, so a caller that can live without a console must test first, as
// InitConsoleDebug does.
void RegisterConsoleDebugCmd(Manager::IConsole* console) {
    if (console == nullptr) {
        custom_abort("m_ptr != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    if (!console->registerCommand("ntf", "ntf -h", &OnConsole)) {
        NET_LOG(3, "Register IConsole cmd %s failed. 0x%X\n", "ntf",
                static_cast<unsigned>(Infra::getLastError()));
    }
}

// argv starts with the option and not with "ntf". The result is 0 for unknown commands as well;
// the user learns of a mistake from the reply.
int OnConsole(int argc, char** argv) {
    // The order matters: argv[0] is read only after the count and the pointer have been tested.
    // Without any word the help is shown.
    if (argc < 1 || argv == nullptr || is(argv[0], "-h")) {
        Usage();
        return 0;
    }
    const char* command = argv[0];
    if (is(command, "-v")) {
        Version();
    } else if (is(command, "-sock")) {
        sockCommand(argc, argv);
    } else if (is(command, "-dump")) {
        dumpCommand(argc, argv);
    } else if (is(command, "-thd")) {
        threadCommand(argc, argv);
    } else if (is(command, "-man")) {
        manCommand(argc, argv);
    } else if (is(command, "-log")) {
        logCommand(argc, argv);
    } else {
        reply("command error, Please refer to the help manual to reinput it! ( ntf -h )\n");
    }
    return 0;
}

// Has a frame of its own, since the help lines are wider than the one reply draws.
void Usage() {
    DEBUG_LINE("%s", kHelpDash);
    DEBUG_LINE(
        "-                                 NetFrameWork Debug help                                  -\n");
    DEBUG_LINE("%s", kHelpDash);
    for (const char* line : kUsageLines) {
        DEBUG_LINE("%s", line);
    }
    DEBUG_LINE("%s", kHelpDash);
}

void Version() {
    DEBUG_LINE("%s", kBannerDash);
    // %-7s pads a shorter version to seven characters, so that the closing dash keeps its column;
    // "Unknown" fills them exactly.
    DEBUG_LINE("<NetFrameWork Debug>-           NetFrameWork Build:%s, Version:%-7s           -\n", "",
               "Unknown");
    DEBUG_LINE("%s", kBannerDash);
}

}  // namespace NetFramework
}  // namespace General
