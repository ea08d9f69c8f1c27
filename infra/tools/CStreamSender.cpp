/*
 * Sends directly while nothing is waiting and falls back to a chain of chunks when the stream
 * takes less than it was given. Put adds to the end of the chain and Flush drains it from the
 * front, both under m_mutex, so bytes leave in the order of the Put calls. The Write registration
 * follows the chain: it is made when the chain gets its first bytes and dropped when Flush has
 * emptied it. sendRaw hides which stream class does the sending.
 */
#include "infra/tools/CStreamSender.h"

#include <cstring>

#include "infra/base/CGuard.h"
#include "infra/base/CustomAbort.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSockStream.h"
#include "infra/net/CSslStream.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/tools/CBandwidthLimitedStream.h"
#include "infra/tools/CQ7Daemon.h"
#include "infra/tools/CSslAsyncStream.h"

namespace General {
namespace NetFramework {

// Owner and stream are borrowed: the destructor frees the chunks alone, so both must outlive the
// last Put or Flush.
CStreamSender::CStreamSender(CNetHandler* owner, CSock* stream, int streamType, unsigned chunks,
                             int exceptionReceiver)
    : m_chunks(chunks),
      m_stream(stream),
      m_streamType(streamType),
      m_owner(owner),
      m_exceptionReceiver(exceptionReceiver) {}

CStreamSender::~CStreamSender() {
    freeChunks();
}

unsigned CStreamSender::Buffered() {
    Infra::CGuard hold(m_mutex);
    return m_buffered;
}

int CStreamSender::Put(const char* buf, unsigned len) {
    // More than the whole capacity could not be kept even by an empty sender, so it is refused
    // before anything is sent.
    if (buf == nullptr || len > Capacity() || m_stream == nullptr) {
        NET_LOG(3, "this:%p %s buf size :%u smaller than data len :%u!, buf :%p, m_stream :%p\n",
                static_cast<void*>(this), "General::NetFramework::CStreamSender::Put", Capacity(), len,
                static_cast<const void*>(buf), static_cast<void*>(m_stream));
        return -1;
    }
    if (CQ7Daemon::StreamSenderSwitch() != 0) {
        DaemonPrintf("%s, object:%p, class:%s, strem:%p, fd:%d\n",
                     "General::NetFramework::CStreamSender::Put", static_cast<void*>(m_owner),
                     m_owner ? m_owner->ClassName().c_str() : "NULL", static_cast<void*>(m_stream),
                     m_stream->GetHandle());
    }
    if (len == 0) {
        return 0;
    }
    Infra::CGuard hold(m_mutex);
    // With a capacity of 65536 and 60000 bytes kept, 5536 are free, and a Put of 6000 is refused
    // whole. No registration is needed here, since the Put that kept the first bytes made it.
    if (m_buffered > 0) {
        // Behind what is kept, so that the order holds; all or nothing.
        if (Capacity() - m_buffered < len) {
            return -1;
        }
        append(buf, len, 0);
        return 0;
    }
    int sent = sendRaw(buf, len);
    if (sent < 0) {
        report_exception();
        return -1;
    }
    if (static_cast<unsigned>(sent) >= len) {
        return 0;
    }
    // If 16384 of 20000 bytes went out, the last 3616 are kept and the caller still gets 0: from
    // here on the sender is responsible for them.
    append(buf, len, static_cast<unsigned>(sent));
    if (m_owner != nullptr) {
        m_owner->RegisterSock(m_stream, Write, 0);
    }
    return 0;
}

int CStreamSender::Flush() {
    Infra::CGuard hold(m_mutex);
    while (m_buffered > 0 && m_first != nullptr) {
        Chunk* chunk = m_first;
        unsigned pending = chunk->end - chunk->sent;
        // append leaves m_current at the last chunk, so a drained chunk that is not m_current has
        // a successor to become the new front.
        if (pending == 0) {
            if (chunk == m_current) {
                break;
            }
            m_first = chunk->next;
            m_first->prev = nullptr;
            delete chunk;
            continue;
        }
        int sent = sendRaw(chunk->data + chunk->sent, pending);
        if (sent < 0) {
            report_exception();
            return -1;
        }
        // The stream takes nothing more for now. The chain and the Write registration stay, so the
        // next Write event goes on from chunk->sent.
        if (sent == 0) {
            return static_cast<int>(m_buffered);
        }
        chunk->sent += static_cast<unsigned>(sent);
        m_buffered -= static_cast<unsigned>(sent);
    }
    // Still under m_mutex: otherwise a Put on another thread could keep bytes and register between
    // the last send and the unregistering, and its data would wait without a Write event.
    keepOneEmptyChunk();
    if (m_owner != nullptr) {
        m_owner->UnregisterSock(m_stream, Write);
    }
    return 0;
}

// Put and Flush call this with m_mutex held. Without a receiver or an owner the failure shows only
// in their -1.
void CStreamSender::report_exception() {
    if (m_exceptionReceiver == 0 || m_owner == nullptr) {
        return;
    }
    NET_LOG(3, "this:%p %s on line:%d CStreamSender socket exception! fd: %d\n", static_cast<void*>(this),
            "General::NetFramework::CStreamSender::report_exception", __LINE__, m_stream->GetHandle());
    m_owner->Notify(m_exceptionReceiver, 2, 0);
}

// The casts are unchecked, so the type code given to the constructor must match the real class of
// the stream.
int CStreamSender::sendRaw(const char* data, unsigned len) {
    switch (m_streamType) {
        case kTcp:
            return static_cast<CSockStream*>(m_stream)->Send(data, len);
        case kSsl:
            return static_cast<CSslStream*>(m_stream)->Send(data, len);
        case kSslAsync:
            return static_cast<CSslAsyncStream*>(m_stream)->Send(data, len);
        case kLimited:
            return static_cast<CBandwidthLimitedStream*>(m_stream)->Send(data, len);
        default:
            custom_abort("unknown stream type", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
}

// The caller has checked the capacity and holds m_mutex. With 32000 bytes filled in the last
// chunk, 1000 new ones are split into 768 there and 232 in a new chunk.
void CStreamSender::append(const char* buf, unsigned len, unsigned sent) {
    INFRA_ASSERT(len > sent);
    if (m_first == nullptr) {
        m_first = new Chunk();
        m_current = m_first;
    }
    const char* data = buf + sent;
    unsigned left = len - sent;
    while (left > 0) {
        unsigned room = kChunkSize - m_current->end;
        if (room == 0) {
            if (m_current->next == nullptr) {
                m_current->next = new Chunk();
                m_current->next->prev = m_current;
            }
            m_current = m_current->next;
            continue;
        }
        unsigned piece = left < room ? left : room;
        std::memcpy(m_current->data + m_current->end, data, piece);
        m_current->end += piece;
        data += piece;
        left -= piece;
    }
    // Counts unsent bytes, not filled chunk space: the sent front part of a chunk is not used
    // again until the chain is reset, so the chain can hold more chunks than m_chunks.
    m_buffered += len - sent;
}

// Drops the chunks' contents without a look at them, so it may run only when nothing is left to
// send.
void CStreamSender::keepOneEmptyChunk() {
    if (m_first == nullptr) {
        return;
    }
    Chunk* rest = m_first->next;
    while (rest != nullptr) {
        Chunk* next = rest->next;
        delete rest;
        rest = next;
    }
    m_first->next = nullptr;
    m_first->sent = 0;
    m_first->end = 0;
    m_current = m_first;
}

void CStreamSender::freeChunks() {
    Chunk* chunk = m_first;
    while (chunk != nullptr) {
        Chunk* next = chunk->next;
        delete chunk;
        chunk = next;
    }
    m_first = nullptr;
    m_current = nullptr;
    m_buffered = 0;
}

}  // namespace NetFramework
}  // namespace General
