/*
 * Starts programs, waits for them, kills them and finds them by executable name, using Linux
 * system calls and /proc. Exit codes come from waitpid, which yields a child's status only once,
 * so whichever of wait, waitFor and terminate reaps the child first takes it. Failures come back
 * as values, not exceptions: 0 for a process ID, -1 for an exit code.
 */
#include "platform/process/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

extern char** environ;

namespace platform {

namespace {

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of a process's executable; its first argument when the link cannot be read.
std::string executableName(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    char target[4096];
    // readlink adds no terminating zero, so the name is built from the returned length.
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof(target) - 1);
    if (length > 0) {
        std::string name = baseName(std::string(target, static_cast<std::size_t>(length)));
        // Linux appends this to the link when the file was removed or replaced while running;
        // without the cut such a process would not match its name.
        const std::string deleted = " (deleted)";
        if (name.size() > deleted.size() &&
            name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
            name.resize(name.size() - deleted.size());
        }
        return name;
    }
    std::ifstream cmdline(folder + "/cmdline");
    std::string first;
    // The arguments in cmdline are separated by zero bytes, so this reads just the first.
    std::getline(cmdline, first, '\0');
    return baseName(first);
}

}  // namespace

pid_t Process::start(const std::string& path) {
    if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end-of-file at once instead of sharing this process's input; its output
    // streams are inherited.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // argv takes pointers to writable characters, hence a copy ending in zero.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    char* argv[] = {name.data(), nullptr};
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : 0;
}

int Process::wait(pid_t pid) {
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    pid_t done = -1;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    // A child ended by a signal has no exit code and gives -1, as does a failed wait.
    if (done != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

namespace {

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the child has ended (reaped, status set), also when another thread's terminate reaped it
// first (no status then); false while it runs or on another error.
bool Reaped(pid_t pid, int& status) {
    pid_t done = -1;
    do {
        done = ::waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done < 0 && errno == ECHILD) {
        status = -1;
        return true;
    }
    return done == pid;
}

}  // namespace

Process::WaitOutcome Process::waitFor(pid_t pid, int timeoutMs, int cancelFd, int& exitCode) {
    exitCode = -1;
    if (pid <= 0) {
        return WaitOutcome::Ended;
    }
    // A negative timeout counts as 0, which still looks at the child once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    // A process descriptor becomes readable when the child ends; without one (an old kernel) the
    // child is looked at every 20 ms.
    const int processFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    WaitOutcome outcome = WaitOutcome::TimedOut;
    for (;;) {
        // Looked at before the time and the cancel descriptor, so a child that has already ended
        // is reported as Ended even with a timeout of 0.
        if (Reaped(pid, status)) {
            exitCode = ExitCodeOf(status);
            outcome = WaitOutcome::Ended;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // poll ignores negative descriptors, so both a missing process descriptor and a cancelFd
        // of -1 are allowed.
        pollfd fds[2] = {{processFd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        // The cap keeps the value within an int. A shorter slice does no harm, since the loop
        // works out the time left again.
        const int slice = processFd >= 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 
                                           static_cast<int>(std::min<long long>(left.count(), 20));
        const int ready = ::poll(fds, 2, slice);
        // The child is not reaped on this path; it still needs a later wait or terminate.
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            outcome = WaitOutcome::Cancelled;
            break;
        }
        if (ready < 0 && errno != EINTR) {
            break;
        }
    }
    if (processFd >= 0) {
        ::close(processFd);
    }
    return outcome;
}

bool Process::terminate(pid_t pid) {
    // The check on pid matters: kill takes 0 as the caller's process group and -1 as every process
    // it may signal.
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) {
        return false;
    }
    // Reap our own children so no zombie stays; others belong to their parents.
    int status = 0;
    // Blocks until our own child is gone. For a process that is not our child, waitpid fails at
    // once with ECHILD and the result is still true.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

pid_t Process::findByName(const std::string& exeName) {
    if (exeName.empty()) {
        return 0;
    }
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    const pid_t self = ::getpid();
    pid_t found = 0;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips entries of /proc that are not entirely a positive number, and this process itself.
        if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) {
            continue;
        }
        // The match is exact and case-sensitive; with several matches the first in directory order
        // wins.
        if (executableName(static_cast<pid_t>(pid)) == exeName) {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    ::closedir(proc);
    return found;
}

}  // namespace platform
