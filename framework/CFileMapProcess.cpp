#include "framework/CFileMapProcess.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "framework/LogLevelTable.h"
#include "framework/LogWriter.h"
#include "framework/Settings.h"
#include "platform/ModulePath.h"
#include "platform/NamedMutex.h"
#include "platform/process/Process.h"
#include "platform/process/SharedMemory.h"

namespace Foundation {

namespace {

constexpr const char* kExeSuffix = ".exe";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string WithoutExeSuffix(std::string name) {
    if (EndsWith(name, kExeSuffix)) {
        name.resize(name.size() - std::strlen(kExeSuffix));
    }
    return name;
}

// The helper programs this launcher started and that still run, by the name of their channel. Only
// these are ended before a program of the same name starts again: another launcher's helper of that
// name, with named objects of its own, goes on with its job.
class OwnHelpers {
  public:
    static OwnHelpers& Instance() {
        static OwnHelpers helpers;
        return helpers;
    }
    // Ends the helper running on the channel `name`, if this launcher started one, and starts
    // `program` as the channel's helper, in one step: a run of that name on another worker finds
    // the earlier helper or the new one, never a helper started and not yet known.
    pid_t StartInPlaceOf(const std::string& name, const std::string& program) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = running_.find(name); found != running_.end()) {
            platform::Process::terminate(found->second);
            running_.erase(found);
        }
        const pid_t pid = platform::Process::start(program);
        if (pid > 0) {
            running_[name] = pid;
        }
        return pid;
    }
    void Ended(const std::string& name, pid_t pid) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = running_.find(name); found != running_.end() && found->second == pid) {
            running_.erase(found);
        }
    }

  private:
    std::mutex mutex_;  // runs of several workers start and end helpers
    std::map<std::string, pid_t> running_;
};

// The channel's error lines carry the source and line numbers its log readers know.
constexpr const char* kLogModule = "Foundation";
constexpr const char* kLogSource = "..\\..\\..\\Src\\Win32\\FileMapProcess";
constexpr int kErrorLevel = 4;

CFileMapProcess::LogSink g_logSink = nullptr;

constexpr const char* kTimeoutSetting = "helperProgramTimeoutSeconds";
constexpr int kDefaultTimeoutSeconds = 600;
constexpr int kMaxTimeoutSeconds = 86400;

bool Stopped(int stopFd) {
    pollfd fd{stopFd, POLLIN, 0};
    return stopFd >= 0 && ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

void LogError(const std::string& text, int line, const char* function) {
    WriteLogLevel4(kLogModule, text, kLogSource, line, function);
    CFileMapProcess::LogSink sink = g_logSink;
    LogLevelTable* table = LogLevelTable::Instance();
    if (sink == nullptr || table == nullptr || !table->IsEnabled(kLogModule, kErrorLevel)) {
        return;
    }
    const std::string formatted = FormatLogLine(kLogModule, text, kLogSource, line, function);
    if (formatted.size() >= 3) {
        sink((formatted + "\n").c_str());
    }
}

void LogClientError(const char* text, int line) {
    LogError(std::string(text) + std::to_string(errno), line, "Foundation::CFileMapProcess::OpenFileMemo");
}

bool Waited(platform::NamedMutex* mutex, int line, const char* function) {
    const platform::WaitResult waited = mutex != nullptr ? mutex->wait() : platform::WaitResult::Failed;
    if (waited == platform::WaitResult::Signaled || waited == platform::WaitResult::Abandoned) {
        return true;
    }
    LogError("WaitForSingleObject fail,ret: " + std::to_string(static_cast<int>(waited)), line, function);
    return false;
}

}  // namespace

CFileMapProcess::CFileMapProcess() : stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CFileMapProcess::~CFileMapProcess() {
    Close();
    if (stopFd_ >= 0) {
        ::close(stopFd_);
    }
    if (child_ > 0) {
        platform::Process::terminate(child_);
        child_ = 0;
    }
}

std::string CFileMapProcess::ProgramPath(const std::string& exePath) {
    std::string path = exePath;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return WithoutExeSuffix(path);
}

bool CFileMapProcess::Run(const std::string& name, const std::string& exePath, const void* data,
                          std::size_t length) {
    if (!CreateFileMemo(name) || !WriteData(data, length) || !RunProcessAndWait(exePath, name)) {
        Close();
        return false;
    }
    return true;
}

bool CFileMapProcess::CreateFileMemo(const std::string& name) {
    if (region_) {
        char handle[32];
        std::snprintf(handle, sizeof(handle), "%p", static_cast<void*>(region_.get()));
        WriteLogLevel2("Foundation", std::string("CreateFileMapping handle already exist: ") + handle,
                       __FILE__, __LINE__, "Foundation::CFileMapProcess::CreateFileMemo");
        return true;
    }
    region_ = platform::SharedMemory::create(name, kRegionSize);
    if (!region_) {
        // ENOSPC: the shared-memory folder has not the channel's room, which is reserved up front so
        // that no write into it can end the process.
        LogError(
            "CreateFileMapping fail,errCode: " + std::to_string(errno) + " (" + std::strerror(errno) + ")",
            __LINE__, "Foundation::CFileMapProcess::CreateFileMemo");
        return false;
    }
    mutexName_ = name + "_mutex";
    mutex_ = platform::NamedMutex::create(mutexName_, false);
    if (!mutex_) {
        region_.reset();
        return false;
    }
    return true;
}

void CFileMapProcess::SetLogSink(LogSink sink) {
    g_logSink = sink;
}

// A missing mapping or view does not stop the opening: the later reads and writes fail on the
// missing view, and only the mutex decides the result.
bool CFileMapProcess::OpenFileMemo(const std::string& name) {
    Close();
    region_ = platform::SharedMemory::open(name);
    if (!region_) {
        LogClientError("OpenFileMapping fail,errCode: ", 91);
    } else if (region_->size() < kRegionSize) {
        errno = EINVAL;
        LogClientError("MapViewOfFile fail,errCode: ", 98);
        region_.reset();
    }
    mutexName_ = name + "_mutex";
    errno = 0;
    mutex_ = platform::NamedMutex::open(mutexName_);
    if (!mutex_) {
        if (errno == 0) {
            errno = ENOENT;
        }
        LogClientError("OpenMutex fail,errCode: ", 105);
        return false;
    }
    return true;
}

bool CFileMapProcess::WriteData(const void* data, std::size_t length) {
    constexpr const char* kFunction = "Foundation::CFileMapProcess::WriteData";
    if (!region_) {
        LogError("WriteData  m_pMemo is null ", 119, kFunction);
        return false;
    }
    if (length > kRegionSize) {
        LogError("WriteData  nSize is overrange:" + std::to_string(length), 125, kFunction);
        return false;
    }
    if (data == nullptr && length > 0) {
        return false;
    }
    if (!Waited(mutex_.get(), 132, kFunction)) {
        return false;
    }
    std::memset(region_->data(), 0, kRegionSize);
    if (length > 0) {
        std::memcpy(region_->data(), data, length);
    }
    mutex_->release();
    return true;
}

bool CFileMapProcess::ReadData(void* buffer, std::size_t length) {
    if (!region_ || length > kRegionSize || (buffer == nullptr && length > 0)) {
        return false;
    }
    if (!Waited(mutex_.get(), 159, "Foundation::CFileMapProcess::ReadData")) {
        return false;
    }
    if (length > 0) {
        std::memcpy(buffer, region_->data(), length);
    }
    std::memset(region_->data(), 0, kRegionSize);
    mutex_->release();
    return true;
}

void CFileMapProcess::Stop() {
    if (stopFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof(one));
    }
}

int CFileMapProcess::RunTimeoutMs() const {
    if (runTimeoutMs_ >= 0) {
        return runTimeoutMs_;
    }
    const std::string install =
        platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&LogError));
    const CSettings settings = CSettings::LoadFor(install.empty() ? "." : install);
    const int seconds = settings.GetInt(kTimeoutSetting, kDefaultTimeoutSeconds);
    return seconds > 0 && seconds <= kMaxTimeoutSeconds ? seconds * 1000 : kDefaultTimeoutSeconds * 1000;
}

bool CFileMapProcess::RunProcessAndWait(const std::string& exePath, const std::string& name) {
    if (Stopped(stopFd_)) {
        return false;
    }
    const pid_t pid = OwnHelpers::Instance().StartInPlaceOf(name, ProgramPath(exePath));
    if (pid <= 0) {
        return false;
    }
    child_ = pid;
    const int timeoutMs = RunTimeoutMs();
    int exitCode = 0;
    const platform::Process::WaitOutcome outcome =
        platform::Process::waitFor(pid, timeoutMs, stopFd_, exitCode);
    OwnHelpers::Instance().Ended(name, pid);
    if (outcome != platform::Process::WaitOutcome::Ended) {
        // A program that hangs would hold its caller's worker for good: it is ended instead.
        platform::Process::terminate(pid);
        child_ = 0;
        LogError(outcome == platform::Process::WaitOutcome::TimedOut
                     ? "RunProcessAndWait: program did not end within " + std::to_string(timeoutMs) +
                           " ms: " + ProgramPath(exePath)
                     : "RunProcessAndWait: stopped: " + ProgramPath(exePath),
                 __LINE__, "Foundation::CFileMapProcess::RunProcessAndWait");
        return false;
    }
    child_ = 0;  // reaped: nothing is left to end
    return true;
}

void CFileMapProcess::Close() {
    mutex_.reset();
    region_.reset();
}

}  // namespace Foundation
