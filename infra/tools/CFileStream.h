#pragma once
// A file worked by the file threads: writes are kept in buffer entries and written out in file
// order, reads are filled in on a file thread, and the handler named by SetNotifyReceiver hears
// message 6 (written), 7 (read) or 8 (file error). The stream deletes itself once closed.
#include <atomic>
#include <cstdint>

#include "infra/base/CMutex.h"
#include "infra/net/CNetHandler.h"

namespace General {
namespace NetFramework {

class CFileStream : public CNetHandler {
  public:
    static constexpr int kEntryCount = 8;
    enum EntryState : int { kIdle = 0, kReadWanted = 1, kWritePending = 2, kWriteAndRelease = 3 };
    enum Message : int { kMessageWritten = 6, kMessageRead = 7, kMessageError = 8 };
    enum class WriteResult { kWritten, kBusy, kFailed };

    // Takes over an open file descriptor; it is closed with the stream.
    explicit CFileStream(int fd);

    void SetNotifyReceiver(int receiverId);

    // Keeps len bytes (at most one buffer) to be written at offset and asks a file thread to write
    // them out; releaseAfter frees the entry once written. -1 when no entry is free.
    int QueueWrite(int64_t offset, const char* data, unsigned len, bool releaseAfter, bool notify);
    // Asks a file thread to read len bytes (at most one buffer) at offset. -1 when no entry is free.
    int QueueRead(int64_t offset, unsigned len, bool notify);
    // Copies a finished read at offset and frees its entry: the bytes copied, -1 when none is ready.
    int TakeRead(int64_t offset, char* out, unsigned size, bool* endOfFile);
    // Frees an idle entry kept after its write.
    bool ReleaseEntry(int64_t offset);
    // Closes the stream after its queued jobs (at once without file threads).
    void RequestClose();
    bool ReadPending() const { return m_readPending; }

    // The file-thread jobs.
    bool WriteOut(int argument1, int argument2);
    WriteResult writeOut(int argument1, int argument2);
    bool ReadIn();
    void CloseWhenIdle();

    int handle_close(CNetHandler* handler) override;

  protected:
    ~CFileStream() override;

    // The file; tests replace them.
    virtual int64_t fileSeek(int64_t offset);
    virtual int fileRead(char* buffer, unsigned len);
    virtual int fileWrite(const char* data, unsigned len);

  private:
    struct Entry {
        int state = kIdle;
        int64_t offset = -1;
        unsigned wanted = 0;
        unsigned filled = 0;
        bool endOfFile = false;
        char* buffer = nullptr;
        Infra::CMutex mutex;
    };

    Entry* claimFreeEntry();
    void freeEntry(Entry& entry);
    void notify(int message);
    bool writeEntry(Entry& entry);
    bool readEntry(Entry& entry);

    int m_fd;
    // A seek and the read or write after it are one step: reads and writes may run on two file
    // threads at once.
    Infra::CMutex m_fileMutex;
    Entry m_entries[kEntryCount];
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_notifyReceiver{0};
    std::atomic<bool> m_readNotify{false};
    std::atomic<bool> m_writeNotify{false};
    std::atomic<bool> m_readPending{false};
};

}  // namespace NetFramework
}  // namespace General
