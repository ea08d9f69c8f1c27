#pragma once
// A buffered sender that never blocks its caller: data that the stream does not take at once is
// kept, in order, in a chain of 32 KiB chunks up to the sender's capacity, and the stream is
// registered for Write with its owner, whose handle_output calls Flush.
#include <cstdint>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

class CNetHandler;
class CSock;

class CStreamSender {
  public:
    static constexpr unsigned kChunkSize = 32768;

    // Stream type codes.
    enum StreamType : int { kTcp = 1, kSsl = 3, kLimited = 4, kSslAsync = 8 };

    // owner registers the stream for Write; exceptionReceiver (0 for none) hears about a failed
    // stream as message 2.
    CStreamSender(CNetHandler* owner, CSock* stream, int streamType, unsigned chunks,
                  int exceptionReceiver = 0);
    ~CStreamSender();
    CStreamSender(const CStreamSender&) = delete;
    CStreamSender& operator=(const CStreamSender&) = delete;

    // 0 when the data was sent or kept; -1 when it does not fit or the stream failed.
    int Put(const char* buf, unsigned len);
    // Sends what is kept, for the owner's handle_output: the bytes still kept (the Write
    // registration stays), 0 when all went out (Write is unregistered), -1 when the stream failed.
    int Flush();
    void report_exception();

    unsigned Capacity() const { return m_chunks * kChunkSize; }
    unsigned Buffered();

  private:
    struct Chunk {
        char data[kChunkSize];
        unsigned sent = 0;  // bytes of data already sent
        unsigned end = 0;   // bytes of data filled
        Chunk* next = nullptr;
        Chunk* prev = nullptr;
    };

    int sendRaw(const char* data, unsigned len);
    // Keeps buf[sent..len) behind what is kept already.
    void append(const char* buf, unsigned len, unsigned sent);
    // Once everything is out, kept data starts again at the front of one chunk: a retried TLS
    // write then finds at least the bytes it tried before in one piece.
    void keepOneEmptyChunk();
    void freeChunks();

    unsigned m_chunks;
    unsigned m_buffered = 0;
    Chunk* m_first = nullptr;
    Chunk* m_current = nullptr;
    CSock* m_stream;
    int m_streamType;
    CNetHandler* m_owner;
    int m_exceptionReceiver;
    Infra::CMutex m_mutex;
};

}  // namespace NetFramework
}  // namespace General
