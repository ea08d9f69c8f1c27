#include "platform/process/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof(target) - 1);
    if (length > 0) {
        std::string name = baseName(std::string(target, static_cast<std::size_t>(length)));
        const std::string deleted = " (deleted)";
        if (name.size() > deleted.size() &&
            name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
            name.resize(name.size() - deleted.size());
        }
        return name;
    }
    std::ifstream cmdline(folder + "/cmdline");
    std::string first;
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
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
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
    if (done != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

bool Process::terminate(pid_t pid) {
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) {
        return false;
    }
    // Reap our own children so no zombie stays; others belong to their parents.
    int status = 0;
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
        if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) {
            continue;
        }
        if (executableName(static_cast<pid_t>(pid)) == exeName) {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    ::closedir(proc);
    return found;
}

}  // namespace platform
