/*
 * Moves file data between callers and file threads through eight entries, each with its own mutex,
 * state and pooled buffer. QueueWrite and QueueRead claim a free entry, fill it in and submit a
 * job; a file thread then runs writeOut or ReadIn over the waiting entries, and read data is
 * fetched with TakeRead. An entry is free when it is idle and its offset is -1; an idle entry with
 * a real offset still holds data. Where both locks are needed, the entry mutex is taken before the
 * file mutex.
 */
#include "infra/tools/CFileStream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "infra/base/CGuard.h"
#include "infra/tools/CFileBufferPool.h"
#include "infra/tools/CFileThread.h"

namespace General {
namespace NetFramework {

CFileStream::CFileStream(int fd) : m_fd(fd) {}

CFileStream::~CFileStream() {
    for (Entry& entry : m_entries) {
        CFileBufferPool::instance().Put(entry.buffer);
        entry.buffer = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// The stream is gone when this returns, so the caller must not touch it afterwards.
int CFileStream::handle_close(CNetHandler* /*handler*/) {
    delete this;
    return 0;
}

void CFileStream::SetNotifyReceiver(int receiverId) {
    m_notifyReceiver = receiverId;
}

// The mutex of the found entry stays held so that the caller can fill it in before another thread
// sees it; the caller must leave it. Null means that all eight are in use.
CFileStream::Entry* CFileStream::claimFreeEntry() {
    for (Entry& entry : m_entries) {
        entry.mutex.enter();
        if (entry.state == kIdle && entry.offset == -1) {
            return &entry;  // returned entered
        }
        entry.mutex.leave();
    }
    return nullptr;
}

void CFileStream::freeEntry(Entry& entry) {
    entry.state = kIdle;
    entry.offset = -1;
    entry.wanted = 0;
    entry.filled = 0;
    entry.endOfFile = false;
    CFileBufferPool::instance().Put(entry.buffer);
    entry.buffer = nullptr;
}

int CFileStream::QueueWrite(int64_t offset, const char* data, unsigned len, bool releaseAfter, bool notify) {
    if (data == nullptr || len == 0 || len > CFileBufferPool::kBufferSize || offset < 0) {
        return -1;
    }
    Entry* entry = claimFreeEntry();
    if (entry == nullptr) {
        return -1;
    }
    // The data is copied, so the caller may reuse its memory as soon as the call returns.
    entry->buffer = CFileBufferPool::instance().Get();
    std::memcpy(entry->buffer, data, len);
    entry->offset = offset;
    entry->filled = len;
    entry->state = releaseAfter ? kWriteAndRelease : kWritePending;
    entry->mutex.leave();
    // Set before Submit, because a fast file thread could otherwise finish the job before the flag
    // is up and send no message.
    if (notify) {
        m_writeNotify = true;
    }
    CFileThread::Submit(this, CFileThread::kJobWrite, 1, 0);
    return 0;
}

int CFileStream::QueueRead(int64_t offset, unsigned len, bool notify) {
    if (len == 0 || len > CFileBufferPool::kBufferSize || offset < 0) {
        return -1;
    }
    Entry* entry = claimFreeEntry();
    if (entry == nullptr) {
        return -1;
    }
    entry->offset = offset;
    entry->wanted = len;
    entry->filled = 0;
    entry->state = kReadWanted;
    entry->mutex.leave();
    if (notify) {
        m_readNotify = true;
    }
    m_readPending = true;
    CFileThread::Submit(this, CFileThread::kJobRead, 0, 0);
    return 0;
}

int CFileStream::TakeRead(int64_t offset, char* out, unsigned size, bool* endOfFile) {
    for (Entry& entry : m_entries) {
        Infra::CGuard hold(entry.mutex);
        // A kept write is idle too, but its wanted is 0, which tells it from a finished read. A
        // read still waiting is ruled out by its state.
        if (entry.offset != offset || entry.state != kIdle || entry.wanted == 0) {
            continue;
        }
        // With 1000 bytes read and a size of 400, 400 are copied and the other 600 are dropped
        // with the entry.
        unsigned copied = std::min(size, entry.filled);
        if (out != nullptr && copied > 0) {
            std::memcpy(out, entry.buffer, copied);
        }
        if (endOfFile != nullptr) {
            *endOfFile = entry.endOfFile;
        }
        freeEntry(entry);
        return static_cast<int>(copied);
    }
    return -1;
}

bool CFileStream::ReleaseEntry(int64_t offset) {
    for (Entry& entry : m_entries) {
        Infra::CGuard hold(entry.mutex);
        if (entry.offset == offset && entry.state == kIdle) {
            freeEntry(entry);
            return true;
        }
    }
    return false;
}

void CFileStream::RequestClose() {
    // Submit queues nothing without file threads, so the stream is closed on the calling thread
    // instead.
    if (!CFileThread::Running()) {
        Close();
        return;
    }
    CFileThread::Submit(this, CFileThread::kJobClose, 0, 0);
}

void CFileStream::notify(int message) {
    int receiver = m_notifyReceiver;
    if (receiver != 0) {
        Notify(receiver, message, 0);
    }
}

bool CFileStream::writeEntry(Entry& entry) {
    Infra::CGuard file(m_fileMutex);
    if (fileSeek(entry.offset) != entry.offset) {
        return false;
    }
    unsigned written = 0;
    // One call may take fewer bytes than asked: if 100 of 300 are taken, the next call offers 200
    // from buffer + 100.
    while (written < entry.filled) {
        int n = fileWrite(entry.buffer + written, entry.filled - written);
        if (n <= 0) {
            return false;
        }
        written += static_cast<unsigned>(n);
    }
    return true;
}

bool CFileStream::WriteOut(int argument1, int argument2) {
    return writeOut(argument1, argument2) == WriteResult::kWritten;
}

CFileStream::WriteResult CFileStream::writeOut(int argument1, int argument2) {
    // The exchange tests and claims the stream in one step, so a second thread gets kBusy at once
    // instead of waiting.
    if (m_busy.exchange(true)) {
        return WriteResult::kBusy;
    }
    std::vector<Entry*> pending;
    for (Entry& entry : m_entries) {
        Infra::CGuard hold(entry.mutex);
        if (entry.state == kWritePending || entry.state == kWriteAndRelease) {
            pending.push_back(&entry);
        }
    }
    // No entry mutex is held for the sort: a pending entry changes only in this method, and m_busy
    // keeps other threads out. Offsets 4096, 0 and 8192 are written as 0, 4096, 8192.
    std::sort(pending.begin(), pending.end(), [](Entry* a, Entry* b) { return a->offset < b->offset; });
    for (Entry* entry : pending) {
        Infra::CGuard hold(entry->mutex);
        if (!writeEntry(*entry)) {
            // The failed entry and those after it stay pending, so a later write job tries them
            // again.
            notify(kMessageError);
            m_busy = false;
            return WriteResult::kFailed;
        }
        if (entry->state == kWriteAndRelease) {
            freeEntry(*entry);
        }
        // An entry that was not released keeps its offset and buffer, and stays taken until
        // ReleaseEntry frees it.
        entry->state = kIdle;
    }
    if (argument1 == 1 && argument2 == 0 && m_writeNotify.exchange(false)) {
        notify(kMessageWritten);
    }
    m_busy = false;
    return WriteResult::kWritten;
}

bool CFileStream::readEntry(Entry& entry) {
    // A read that failed earlier still has its buffer and uses it again.
    if (entry.buffer == nullptr) {
        entry.buffer = CFileBufferPool::instance().Get();
    }
    Infra::CGuard file(m_fileMutex);
    if (fileSeek(entry.offset) != entry.offset) {
        return false;
    }
    entry.filled = 0;
    while (entry.filled < entry.wanted) {
        int n = fileRead(entry.buffer + entry.filled, entry.wanted - entry.filled);
        if (n < 0) {
            return false;
        }
        // Reaching the end is a success: with 300 bytes wanted and 100 left in the file, filled is
        // 100 and endOfFile is set.
        if (n == 0) {
            entry.endOfFile = true;
            break;
        }
        entry.filled += static_cast<unsigned>(n);
    }
    return true;
}

bool CFileStream::ReadIn() {
    bool anyRead = false;
    for (Entry& entry : m_entries) {
        Infra::CGuard hold(entry.mutex);
        if (entry.state != kReadWanted) {
            continue;
        }
        if (!readEntry(entry)) {
            notify(kMessageError);
            return false;
        }
        entry.state = kIdle;
        anyRead = true;
    }
    // One run serves all the reads it finds waiting, so the job of a second read may find nothing
    // to do; it then sends no message.
    if (!anyRead) {
        return true;
    }
    m_readPending = false;
    if (m_readNotify.exchange(false)) {
        notify(kMessageRead);
    }
    return true;
}

void CFileStream::CloseWhenIdle() {
    Close();
}

int64_t CFileStream::fileSeek(int64_t offset) {
    return static_cast<int64_t>(::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET));
}

int CFileStream::fileRead(char* buffer, unsigned len) {
    return static_cast<int>(::read(m_fd, buffer, len));
}

int CFileStream::fileWrite(const char* data, unsigned len) {
    return static_cast<int>(::write(m_fd, data, len));
}

}  // namespace NetFramework
}  // namespace General
