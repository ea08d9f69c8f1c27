// Round trips of a no-op page call over loopback against the launcher, one session and twenty at
// once, beside a loopback TCP echo that moves the same number of bytes each way. Prints each figure
// with the echo's from the same run and their ratio, first on the machine as it is (quiet), then
// with busy threads of its own on every processor (loaded), the same for the launcher and the echo.
//
// The page's side is a client as lean as the echo's: one send and one blocking receive per call
// into reused buffers. `--client test` times the tests' client instead, which waits with `poll`
// before each receive and builds each frame anew. Beside the twenty sessions' figure stands the CPU
// the clients took per call (their threads' own time), the project's and the echo's. On the quiet
// machine a fairness line follows: one page's slowest single call and ping while another page floods
// the service with pipelined calls, beside the same with no flood.
//
//   WebSocketRoundTripBench [--calls N] [--seconds S] [--load THREADS] [--client lean|test] [--fairness 0|1]
//   (20000 calls, 3 s, twice the processors this process may run on; --load 0: quiet figures only)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BusyLoad.h"
#include "bench/LoopbackSocket.h"
#include "bench/LeanPageClient.h"
#include "webservice/tests/TestClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using HttpServer::TestClient;

constexpr const char* kGreeting = "pushport connect ok";
constexpr int kSessions = 20;

// A call that does nothing but answer: the host's capability check, a lookup in a small map.
// (The version call reads its file at every call, which would time the file system as well.)
constexpr std::string_view kCallHead =
    R"({"method":"ConfirmSupportCapability","params":{"capability":"MethodCallExceptionCode"},"id":)";
constexpr std::string_view kReplyIdHead = "\"id\" : ";

std::string Call(long id) {
    return std::string(kCallHead) + std::to_string(id) + "}";
}

// Writes `head`, the id and `tail` into `out` (which has room for them); returns their length.
size_t WithId(char* out, std::string_view head, long id, char tail) {
    std::memcpy(out, head.data(), head.size());
    char* end = std::to_chars(out + head.size(), out + head.size() + 24, id).ptr;
    *end++ = tail;
    return static_cast<size_t>(end - out);
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A page session past the handshake and the greeting.
class Session {
  public:
    explicit Session(int port) : client_(port), host_("127.0.0.1:" + std::to_string(port)) {}
    bool Open() {
        if (!client_.connected() || !client_.Handshake(host_)) {
            return false;
        }
        const auto greeting = client_.ReadMessage(2000);
        return greeting && *greeting == kGreeting;
    }
    // One call and its reply; false when the reply is missing or answers another id.
    bool RoundTrip(long id) {
        client_.SendMessage(Call(id));
        const auto reply = client_.ReadMessage(5000);
        if (reply && reply->find("\"id\" : " + std::to_string(id) + ",") != std::string::npos) {
            return true;
        }
        std::fprintf(stderr, "call %ld: %s\n", id, reply ? reply->c_str() : "no reply within 5 s");
        return false;
    }
    TestClient& Client() { return client_; }

  private:
    TestClient client_;
    std::string host_;
};

// A page session on the lean client: the call's text and the reply's id are written into buffers
// of its own, the same check as the tests' client makes.
class LeanSession {
  public:
    explicit LeanSession(int port) : client_(port, 5000), host_("127.0.0.1:" + std::to_string(port)) {}
    bool Open() { return client_.Open(host_, kGreeting); }
    bool RoundTrip(long id) {
        const size_t callLength = WithId(call_, kCallHead, id, '}');
        std::string_view reply;
        if (client_.SendMessage({call_, callLength}) && client_.ReadMessage(reply)) {
            const size_t needleLength = WithId(needle_, kReplyIdHead, id, ',');
            if (reply.find({needle_, needleLength}) != std::string_view::npos) {
                return true;
            }
        }
        std::fprintf(stderr, "call %ld: %.*s\n", id, static_cast<int>(reply.size()),
                     reply.empty() ? "no reply within 5 s" : reply.data());
        return false;
    }

  private:
    LeanPageClient client_;
    std::string host_;
    char call_[kCallHead.size() + 32];
    char needle_[kReplyIdHead.size() + 32];
};

// The launcher in its install folder, stopped with SIGTERM when this ends.
class Launcher {
  public:
    bool Start(const std::string& out) {
        const int base = FreePort();
        const std::string objects = (std::filesystem::temp_directory_path() / "pushport-rtt-XXXXXX").string();
        std::vector<char> folder(objects.begin(), objects.end());
        folder.push_back('\0');
        if (::mkdtemp(folder.data()) == nullptr) {
            return false;
        }
        objects_ = folder.data();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("PP_NAMED_OBJECTS_DIR", objects_.c_str(), 1);
            if (::chdir(out.c_str()) != 0) {
                _exit(127);
            }
            const std::string program = out + "/Pushport";
            const std::string portText = std::to_string(base);
            ::execl(program.c_str(), program.c_str(), portText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < deadline) {
            for (int port = base; port < base + 9; ++port) {
                Session probe(port);
                if (probe.Open()) {
                    port_ = port;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    ~Launcher() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!objects_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(objects_, ignored);
        }
    }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string objects_;
};

// A loopback TCP echo: each request of `requestBytes` is answered with `replyBytes`, a thread per
// connection.
class EchoServer {
  public:
    EchoServer(size_t requestBytes, size_t replyBytes) : request_(requestBytes), reply_(replyBytes, 'r') {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 64);
        acceptor_ = std::thread([this] { AcceptAll(); });
    }
    ~EchoServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        for (std::thread& thread : connections_) {
            thread.join();
        }
    }
    int Port() const { return port_; }

  private:
    void AcceptAll() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            Bench::NoDelay(fd);
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd) {
        std::vector<char> buffer(request_);
        while (Bench::ReceiveExactly(fd, buffer.data(), buffer.size())) {
            if (!Bench::SendAll(fd, reply_.data(), reply_.size())) {
                break;
            }
        }
        ::close(fd);
    }

    size_t request_;
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

// A client of the echo with the sizes of one call's frames.
class EchoClient {
  public:
    EchoClient(int port, size_t requestBytes, size_t replyBytes)
        : request_(requestBytes, 'q'), reply_(replyBytes) {
        fd_ = Bench::ConnectLoopback(port);
        connected_ = fd_ >= 0;
    }
    ~EchoClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool RoundTrip(long) {
        return connected_ && Bench::SendAll(fd_, request_.data(), request_.size()) &&
               Bench::ReceiveExactly(fd_, reply_.data(), reply_.size());
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string request_;
    std::vector<char> reply_;
};

struct Latency {
    double p50 = 0;
    double p99 = 0;
};

// Appends the microseconds of `count` sequential round trips; false when one was lost.
template <class Client>
bool Measure(Client& client, int count, long& id, std::vector<double>& times) {
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!client.RoundTrip(++id)) {
            return false;
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return true;
}

Latency Percentiles(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

struct Throughput {
    double callsPerSecond = 0;
    long lost = 0;
    double clientCpuPerCall = 0;  // microseconds of the calling threads' own CPU
    double clientSwitchesPerCall = 0;  // times a calling thread left its processor, waiting or not
    double serverCpuPerCall = 0;  // microseconds of the serving process's CPU, where it is known
};

// The CPU a process took so far, in microseconds (from its clock ticks); -1 when unknown.
long ProcessCpuMicroseconds(pid_t pid) {
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr) {
        return -1;
    }
    char text[1024] = {};
    const size_t got = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    const char* rest = std::strrchr(text, ')');
    unsigned long user = 0;
    unsigned long system = 0;
    if (got == 0 || rest == nullptr ||
        std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2) {
        return -1;
    }
    return static_cast<long>((user + system) * 1000000UL / static_cast<unsigned long>(::sysconf(_SC_CLK_TCK)));
}

struct ThreadUse {
    long cpuMicroseconds = 0;
    long switches = 0;
};

ThreadUse ThisThreadsUse() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec,
            usage.ru_nvcsw + usage.ru_nivcsw};
}

// Calls per second of `sessions` clients calling back to back for `seconds`.
template <class MakeClient>
Throughput MeasureConcurrent(MakeClient make, int sessions, double seconds, pid_t server = -1) {
    std::atomic<long> answered{0};
    std::atomic<long> lost{0};
    std::atomic<long> clientCpu{0};
    std::atomic<long> clientSwitches{0};
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < sessions; ++s) {
        threads.emplace_back([&, s] {
            auto client = make();
            ready.fetch_add(1);
            if (!client) {
                lost.fetch_add(1);
                return;
            }
            while (!go.load()) {
                std::this_thread::yield();
            }
            const auto until = Clock::now() + std::chrono::duration<double>(seconds);
            const ThreadUse atStart = ThisThreadsUse();
            long id = static_cast<long>(s) * 100000000L;
            while (Clock::now() < until) {
                if (!client->RoundTrip(++id)) {
                    lost.fetch_add(1);
                    break;
                }
                answered.fetch_add(1);
            }
            const ThreadUse atEnd = ThisThreadsUse();
            clientCpu.fetch_add(atEnd.cpuMicroseconds - atStart.cpuMicroseconds);
            clientSwitches.fetch_add(atEnd.switches - atStart.switches);
        });
    }
    while (ready.load() < sessions) {
        std::this_thread::yield();
    }
    const long serverCpuAtStart = server > 0 ? ProcessCpuMicroseconds(server) : -1;
    const auto start = Clock::now();
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long serverCpuAtEnd = server > 0 ? ProcessCpuMicroseconds(server) : -1;
    const double calls = static_cast<double>(std::max(1L, answered.load()));
    const double serverCpu =
        serverCpuAtStart >= 0 && serverCpuAtEnd >= 0 ? static_cast<double>(serverCpuAtEnd - serverCpuAtStart) : -calls;
    return {static_cast<double>(answered.load()) / elapsed, lost.load(), static_cast<double>(clientCpu.load()) / calls,
            static_cast<double>(clientSwitches.load()) / calls, serverCpu / calls};
}

// The frame sizes of one call, as they cross the wire.
void FrameSizes(int port, size_t& requestBytes, size_t& replyBytes) {
    std::vector<uint8_t> payload;
    HttpServer::CPayloadScrambler scrambler(HttpServer::CServiceConfig::kDefaultScrambleKey);
    const std::string call = Call(1);
    payload = scrambler.Encode(reinterpret_cast<const uint8_t*>(call.data()), call.size());
    std::vector<uint8_t> header;
    HttpServer::AppendFrameHeader(header, HttpServer::kOpText, payload.size());
    requestBytes = header.size() + 4 + payload.size();
    Session session(port);
    replyBytes = 0;
    if (session.Open()) {
        session.Client().SendMessage(call);
        if (auto frame = session.Client().ReadFrame(5000)) {
            replyBytes = frame->headerLength + frame->payload.size();
        }
    }
}

struct Figures {
    Latency project;
    Latency reference;
    Throughput many;
    Throughput manyEcho;
};

// One session, then twenty at once, each beside the echo, with `PageSession` as the page's client;
// false when a session did not open or a single round trip was lost.
template <class PageSession>
bool MeasureAll(pid_t launcher, int port, int echoPort, size_t requestBytes, size_t replyBytes, int calls, double seconds,
                Figures& figures) {
    // The service takes twenty sessions at most: the single session closes before the twenty open.
    {
        PageSession session(port);
        EchoClient echoClient(echoPort, requestBytes, replyBytes);
        if (!session.Open()) {
            std::fprintf(stderr, "the session did not open\n");
            return false;
        }
        // Rounds of both in turn, so that both see the same machine; the first round warms up.
        constexpr int kRounds = 10;
        std::vector<double> projectTimes;
        std::vector<double> referenceTimes;
        long id = 0;
        for (int round = 0; round <= kRounds; ++round) {
            const size_t projectKept = round == 0 ? 0 : projectTimes.size();
            const size_t referenceKept = round == 0 ? 0 : referenceTimes.size();
            if (!Measure(session, calls / kRounds, id, projectTimes) ||
                !Measure(echoClient, calls / kRounds, id, referenceTimes)) {
                std::fprintf(stderr, "a round trip was lost\n");
                return false;
            }
            if (round == 0) {
                projectTimes.resize(projectKept);
                referenceTimes.resize(referenceKept);
            }
        }
        figures.project = Percentiles(projectTimes);
        figures.reference = Percentiles(referenceTimes);
    }
    // The closed session gives its slot back once the launcher has seen the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    figures.many = MeasureConcurrent(
        [port]() -> std::unique_ptr<PageSession> {
            auto client = std::make_unique<PageSession>(port);
            if (client->Open()) {
                return client;
            }
            std::fprintf(stderr, "a session did not open\n");
            return nullptr;
        },
        kSessions, seconds, launcher);
    figures.manyEcho = MeasureConcurrent(
        [echoPort, requestBytes, replyBytes] {
            return std::make_unique<EchoClient>(echoPort, requestBytes, replyBytes);
        },
        kSessions, seconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
}

// The slowest single call and ping of one page, made in turn kFairnessGapMs apart.
struct Slowest {
    double callMs = 0;
    double pingMs = 0;
    int calls = 0;
    int pings = 0;
};

constexpr int kFloodCalls = 20000;
constexpr int kFloodRounds = 5;
constexpr int kFairnessGapMs = 5;
constexpr int kFairnessAtLeast = 100;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One page's flood: kFloodRounds times kFloodCalls pipelined calls in one write, each round's
// replies read before the next; false when a reply is missing.
bool Flood(LeanPageClient& page) {
    std::vector<uint8_t> burst;
    long id = 1'000'000;
    for (int i = 0; i < kFloodCalls; ++i) {
        page.AppendMessage(Call(++id), burst);
    }
    for (int round = 0; round < kFloodRounds; ++round) {
        // Written beside the reading: the service stops reading a page whose replies are not read.
        bool sent = false;
        std::thread writer([&] { sent = page.SendBytes(burst); });
        int replies = 0;
        std::string_view reply;
        while (replies < kFloodCalls && page.ReadMessage(reply)) {
            ++replies;
        }
        writer.join();
        if (!sent || replies < kFloodCalls) {
            std::fprintf(stderr, "the flooding page got %d of %d replies\n", replies, kFloodCalls);
            return false;
        }
    }
    return true;
}

// Another page's calls and pings in turn, at least kFairnessAtLeast of each and on until `until`
// says stop; false when one was lost.
bool CallAndPing(LeanPageClient& page, const std::function<bool()>& until, Slowest& slowest) {
    char call[kCallHead.size() + 32];
    char needle[kReplyIdHead.size() + 32];
    long id = 0;
    while (slowest.calls < kFairnessAtLeast || slowest.pings < kFairnessAtLeast || !until()) {
        const bool pingNow = slowest.pings < slowest.calls;
        const auto start = Clock::now();
        std::string_view answer;
        if (pingNow) {
            const std::string payload = "ping " + std::to_string(++id);
            if (!page.SendPing(payload) || !page.ReadPong(answer) || answer != payload) {
                std::fprintf(stderr, "ping %ld: no pong\n", id);
                return false;
            }
            slowest.pingMs = std::max(slowest.pingMs, MillisecondsSince(start));
            ++slowest.pings;
        } else {
            const size_t callLength = WithId(call, kCallHead, ++id, '}');
            const size_t needleLength = WithId(needle, kReplyIdHead, id, ',');
            if (!page.SendMessage({call, callLength}) || !page.ReadMessage(answer) ||
                answer.find({needle, needleLength}) == std::string_view::npos) {
                std::fprintf(stderr, "call %ld: no reply\n", id);
                return false;
            }
            slowest.callMs = std::max(slowest.callMs, MillisecondsSince(start));
            ++slowest.calls;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kFairnessGapMs));
    }
    return true;
}

// The other page's slowest call and ping beside a flooding page, or with none.
bool MeasureBeside(int port, bool withFlood, Slowest& slowest) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    LeanPageClient page(port, 5000);
    LeanPageClient flooding(port, 10000);
    if (!page.Open(host, kGreeting) || (withFlood && !flooding.Open(host, kGreeting))) {
        std::fprintf(stderr, "a page did not open\n");
        return false;
    }
    std::atomic<bool> floodDone{!withFlood};
    bool flooded = true;
    std::thread flood;
    if (withFlood) {
        flood = std::thread([&] {
            flooded = Flood(flooding);
            floodDone.store(true);
        });
    }
    const auto floodEnded = [&] { return floodDone.load(); };
    const bool measured = CallAndPing(page, floodEnded, slowest);
    if (flood.joinable()) {
        flood.join();
    }
    return measured && flooded;
}

void PrintFairness(const Slowest& flooded, const Slowest& alone) {
    std::printf(
        "fairness: beside a page flooding %d x %d pipelined calls, another page's slowest call %.1f ms, "
        "slowest ping %.1f ms (%d calls, %d pings, %d ms apart); with no flood %.1f ms and %.1f ms\n",
        kFloodRounds, kFloodCalls, flooded.callMs, flooded.pingMs, flooded.calls, flooded.pings,
        kFairnessGapMs, alone.callMs, alone.pingMs);
}

void Print(const char* label, const Figures& f) {
    std::printf("%s: WebSocket round trip p50: project %.1f us, reference %.1f us (loopback TCP echo), ratio %.2f\n",
                label, f.project.p50, f.reference.p50, f.project.p50 / f.reference.p50);
    std::printf("%s: WebSocket round trip p99: project %.1f us, reference %.1f us (loopback TCP echo), ratio %.2f\n",
                label, f.project.p99, f.reference.p99, f.project.p99 / f.reference.p99);
    std::printf("%s: %d sessions calling at once: project %.0f calls/s, reference %.0f calls/s (loopback TCP echo), "
                "ratio %.2f, calls lost %ld\n",
                label, kSessions, f.many.callsPerSecond, f.manyEcho.callsPerSecond,
                f.many.callsPerSecond / f.manyEcho.callsPerSecond, f.many.lost);
    std::printf("%s: CPU per call, %d sessions: project client %.1f us (%.2f switches), launcher %.1f us; reference "
                "client %.1f us (%.2f switches) (loopback TCP echo)\n",
                label, kSessions, f.many.clientCpuPerCall, f.many.clientSwitchesPerCall, f.many.serverCpuPerCall,
                f.manyEcho.clientCpuPerCall, f.manyEcho.clientSwitchesPerCall);
}

bool MeasureWith(bool testClient, pid_t launcher, int port, int echoPort, size_t requestBytes, size_t replyBytes, int calls,
                 double seconds, Figures& figures) {
    return testClient ? MeasureAll<Session>(launcher, port, echoPort, requestBytes, replyBytes, calls, seconds, figures)
                      : MeasureAll<LeanSession>(launcher, port, echoPort, requestBytes, replyBytes, calls, seconds, figures);
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = std::getenv("PP_OUT_DIR");
    if (out == nullptr) {
        std::fprintf(stderr, "PP_OUT_DIR names the install folder\n");
        return 1;
    }
    int calls = 20000;
    double seconds = 3;
    int load = BusyLoad::DefaultThreads();
    bool testClient = false;
    bool fairness = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--calls") == 0) {
            calls = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--load") == 0) {
            load = std::max(0, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--client") == 0) {
            testClient = std::strcmp(argv[i + 1], "test") == 0;
        } else if (std::strcmp(argv[i], "--fairness") == 0) {
            fairness = std::strcmp(argv[i + 1], "0") != 0;
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    Launcher launcher;
    if (!launcher.Start(out)) {
        std::fprintf(stderr, "the launcher did not start\n");
        return 1;
    }
    size_t requestBytes = 0;
    size_t replyBytes = 0;
    FrameSizes(launcher.Port(), requestBytes, replyBytes);
    if (replyBytes == 0) {
        std::fprintf(stderr, "no reply to the sizing call\n");
        return 1;
    }
    EchoServer echo(requestBytes, replyBytes);
    std::printf("one call: %zu bytes out, %zu bytes back; %d processors; page client: %s\n", requestBytes,
                replyBytes, BusyLoad::Processors(), testClient ? "the tests' (poll, then recv)" : "lean (blocking recv)");

    Figures quiet;
    if (!MeasureWith(testClient, launcher.Pid(), launcher.Port(), echo.Port(), requestBytes, replyBytes, calls, seconds,
                     quiet)) {
        return 1;
    }
    Print("quiet", quiet);
    std::fflush(stdout);
    if (fairness) {
        Slowest alone;
        Slowest flooded;
        if (!MeasureBeside(launcher.Port(), false, alone) || !MeasureBeside(launcher.Port(), true, flooded)) {
            return 1;
        }
        PrintFairness(flooded, alone);
        std::fflush(stdout);
        // The closed pages give their slots back once the launcher has seen the close.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    long lost = quiet.many.lost;
    if (load > 0) {
        Figures loaded;
        bool measured = false;
        {
            // Started before the timed part and stopped after it, for the launcher and the echo alike.
            BusyLoad busy(load);
            measured = MeasureWith(testClient, launcher.Pid(), launcher.Port(), echo.Port(), requestBytes, replyBytes,
                                   calls, seconds, loaded);
        }
        if (!measured) {
            return 1;
        }
        const std::string label = "loaded (" + std::to_string(load) + " busy threads)";
        Print(label.c_str(), loaded);
        lost += loaded.many.lost;
    }
    return lost == 0 ? 0 : 1;
}
