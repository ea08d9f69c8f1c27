/*
 * Holds three print switches and passes formatted text to one replaceable sink. The switches are
 * set through functions registered by name in FuncBox and read through the getters; DaemonPrintf
 * does not look at them, so a caller checks its switch itself. The sink pointer and each write to
 * it share one mutex.
 */
#include "infra/tools/CQ7Daemon.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "infra/base/CGuard.h"
#include "infra/tools/CDaemonSink.h"
#include "platform/StaticTls.h"

namespace General {
namespace NetFramework {

namespace {

constexpr int kPrintBufferSize = 4096;

std::atomic<int> g_threadPoolSwitch{0};
std::atomic<int> g_mediaStreamReceiverSwitch{0};
std::atomic<int> g_streamSenderSwitch{0};

struct SinkHolder {
    Infra::CMutex mutex;
    CDaemonSink* sink = nullptr;
};

SinkHolder& sinkHolder() {
    static SinkHolder* holder = new SinkHolder();
    return *holder;
}

// A sink sends through a stream sender, whose own "streamsender" line comes back here: the
// thread already writing to the sink writes nothing more.
PP_THREAD_LOCAL bool t_writing = false;

void setThreadPool(int value) {
    g_threadPoolSwitch = value;
}

void setMediaStreamReceiver(int value) {
    g_mediaStreamReceiverSwitch = value;
}

void setStreamSender(int value) {
    g_streamSenderSwitch = value;
}

// The three switches are in the box from load time on.
struct LoadTimeRegistration {
    // The box is reached through FuncBox, which builds it on first use, so registration at load
    // time does not depend on the order in which other globals are set up.
    LoadTimeRegistration() {
        TFuncBox& box = CQ7Daemon::FuncBox();
        box.Register(&setThreadPool, "threadpool",
                     "调整Thread打印级别(threadpool 0-关闭，threadpool 1-打印)");
        box.Register(
            &setMediaStreamReceiver, "mediastreamreceiver",
            "调整mediastreamreceiver 打印级别(mediastreamreceiver 0-关闭，mediastreamreceiver 1-打印)");
        box.Register(&setStreamSender, "streamsender",
                     "调整streamsender 打印级别(streamsender 0-关闭，streamsender 1-打印)");
    }
};

const LoadTimeRegistration g_loadTimeRegistration;

}  // namespace

TFuncBox& CQ7Daemon::FuncBox() {
    static TFuncBox* box = new TFuncBox();
    return *box;
}

int CQ7Daemon::ThreadPoolSwitch() {
    return g_threadPoolSwitch.load(std::memory_order_relaxed);
}

int CQ7Daemon::MediaStreamReceiverSwitch() {
    return g_mediaStreamReceiverSwitch.load(std::memory_order_relaxed);
}

int CQ7Daemon::StreamSenderSwitch() {
    return g_streamSenderSwitch.load(std::memory_order_relaxed);
}

// The sink is not owned. The mutex is held during a write, so once this returns no other thread is
// still writing to the previous sink; null turns output off.
void CQ7Daemon::SetSink(CDaemonSink* sink) {
    SinkHolder& holder = sinkHolder();
    Infra::CGuard hold(holder.mutex);
    holder.sink = sink;
}

void DaemonPrintf(const char* format, ...) {
    // The nested call has to return before the lock, because this thread already holds the mutex.
    if (format == nullptr || t_writing) {
        return;
    }
    SinkHolder& holder = sinkHolder();
    Infra::CGuard hold(holder.mutex);
    if (holder.sink == nullptr) {
        return;
    }
    char buffer[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the full length needed, so 4095 characters still fit with the terminator,
    // while 4096 would be cut and the whole line is dropped. Empty text and format errors are
    // dropped too.
    if (length < 1 || length > kPrintBufferSize - 1) {
        return;
    }
    t_writing = true;
    holder.sink->Write(buffer, static_cast<size_t>(length));
    t_writing = false;
}

}  // namespace NetFramework
}  // namespace General
