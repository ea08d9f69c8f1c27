/*
 * Carries messages between handlers in pooled records. A sender's call fills a record and queues
 * it for the receiver's pool, chosen from the receiver's id, or for the shared I/O queue.
 * handle_message later looks the receiver up by id, so a message whose receiver is no longer in
 * the map is dropped. A record goes back to SEventPool once it is handled or proves undeliverable.
 */
#include "infra/net/CMessage.h"

#include "infra/base/CThread.h"
#include "infra/base/CTime.h"
#include "infra/net/BTree.h"
#include "infra/net/CEventQueue.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEventPool.h"
#include "infra/tools/CFileThread.h"
#include "infra/tools/CQ7Daemon.h"

namespace General {
namespace NetFramework {

namespace {

// In a message record obj_id holds the sender; the receiver has a field of its own.
SEvent* makeMessage(int64_t senderId, int receiverId, int type, int64_t attachment) {
    SEvent* record = SEventPool::instance().Get();
    record->key = kKeyMessage;
    record->obj_id = senderId;
    record->receiverId() = receiverId;
    record->attachment() = attachment;
    record->d = type;
    record->next = nullptr;
    return record;
}

}  // namespace

CEventQueue& CMessage::IoQueue() {
    // Never deleted, so the queue outlives static destruction and threads still running at exit
    // can use it.
    static CEventQueue* queue = new CEventQueue();
    return *queue;
}

void CMessage::Notify(int64_t senderId, int receiverId, int type, int64_t attachment, bool isIo) {
    // Object ids are negative, so zero or above cannot name a receiver.
    if (receiverId >= 0) {
        NET_LOG(2, "CMessage::Notify, invalid receiver id: %ld, sender:%lld, type:%d, info:%lld, is_io:%d\n",
                static_cast<long>(receiverId), static_cast<long long>(senderId), type,
                static_cast<long long>(attachment), isIo ? 1 : 0);
        return;
    }
    SEvent* record = makeMessage(senderId, receiverId, type, attachment);
    if (isIo) {
        // Queued before the job is submitted, so the job cannot start ahead of its record.
        IoQueue().Push(record);
        CFileThread::Submit(nullptr, CFileThread::kJobIoMessage, 0, 0);
        return;
    }
    CNetThread::PostToPool(poolOfId(receiverId), record);
}

// Jumps ahead of the messages already waiting in the receiver's pool and carries no attachment.
void CMessage::NotifyUrgent(int64_t senderId, int receiverId, int type) {
    SEvent* record = makeMessage(senderId, receiverId, type, 0);
    CThreadPool* pool = CNetThread::GetPool(poolOfId(receiverId));
    if (pool == nullptr) {
        // Without a pool no queue takes the record over, so it is returned here.
        SEventPool::instance().Put(record);
        return;
    }
    pool->GetEventQueue().PushFront(record);
}

void CMessage::handle_message(SEvent* record) {
    int64_t receiver = record->receiverId();
    CThreadPool* pool = CNetThread::GetPool(poolOfId(receiver));
    auto* entry = pool ? static_cast<SObjectEntry*>(pool->GetObjectMap().Find(receiver)) : nullptr;
    // A missing pool and an unknown receiver end alike: the record is returned and no handler
    // runs.
    if (entry == nullptr) {
        SEventPool::instance().Put(record);
        return;
    }
    CNetHandler* handler = entry->owner;
    int type = record->messageType();
    int64_t attachment = record->attachment();
    // Read once, so a switch flipped during the call cannot leave a begin line without its end
    // line.
    bool timing = CQ7Daemon::ThreadPoolSwitch() != 0;
    if (timing) {
        DaemonPrintf("thread:%d, object:%p,class:%s, handle message begin at %llu us,msg:%d,attach:%lld\n",
                     Infra::CThread::currentThreadId(), static_cast<void*>(handler),
                     handler->ClassName().c_str(),
                     static_cast<unsigned long long>(Infra::CTime::getCurrentMicroSecond()), type,
                     static_cast<long long>(attachment));
    }
    // Only a close that an object sent to itself removes it; from another sender the same type
    // goes to the handler as an ordinary message.
    if (type == kMessageClose && record->obj_id == receiver) {
        NET_LOG(5, "Ready to close NetHandler object:%p, obj_id: %ld, class_type:%s\n",
                static_cast<void*>(handler), static_cast<long>(receiver), handler->ClassName().c_str());
        pool->RemoveObject(handler->record());
    } else {
        CThreadPool::SetThreadModule(handler);
        handler->handle_message(static_cast<int>(record->obj_id), type, static_cast<int>(attachment));
        CThreadPool::SetThreadModule(nullptr);
    }
    if (timing) {
        DaemonPrintf("thread:%d, object:%p,class:%s, handle message end at %llu us,msg:%d,attach:%lld\n",
                     Infra::CThread::currentThreadId(), static_cast<void*>(handler),
                     handler->ClassName().c_str(),
                     static_cast<unsigned long long>(Infra::CTime::getCurrentMicroSecond()), type,
                     static_cast<long long>(attachment));
    }
    // Released last, because the end line above still uses the handler.
    handler->Release();
    SEventPool::instance().Put(record);
}

}  // namespace NetFramework
}  // namespace General
