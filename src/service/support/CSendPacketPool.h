#pragma once
// Per-socket packet pool: a send queue filled from any thread and drained by the socket's
// processing thread, and a free list of packet records whose buffers are reused.

#include "service/support/CBaseList.h"
#include "service/support/CCSLock.h"
#include "service/support/CDataPacket.h"
#include "service/support/CLockList.h"
#include "service/support/CQueueList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace norlib {

namespace inet::socket {
class CCustomSocket;
}
namespace sync {
class CWakeEvent;
}

class CSendPacketPool {
public:
    CSendPacketPool();
    ~CSendPacketPool();
    CSendPacketPool(const CSendPacketPool&) = delete;
    CSendPacketPool& operator=(const CSendPacketPool&) = delete;

    // Moves count packets into target and/or one into single, allocating records in blocks of 32.
    void Acquire(container::CBaseList<CDataPacket*>* target, int count, CDataPacket** single);
    // An empty packet (no bytes, no tail) goes back to the free list; any other is queued for
    // sending.
    void Queue(CDataPacket* packet);
    // Sends what the socket accepts, in order, up to kPassSendBytes; a partly sent packet is
    // resumed by the next call.
    int64_t SendQueued(inet::socket::CCustomSocket& socket);
    // Frees the idle buffers once they add up to more than 4 MiB.
    void Trim();
    void FreeAll();
    // FreeAll, and the packet records go too unless a packet is out of the pool (acquired and
    // not yet queued); for a closed connection.
    void FreeAllRecords();

    // True while packets are queued or only partly sent.
    bool HasQueued();
    // Bytes queued and not yet sent.
    int64_t QueuedBytes() const { return queuedBytes_.load(std::memory_order_relaxed); }
    // True while fewer packets with a file tail are queued than one connection may hold open:
    // each holds a descriptor until it has left, and a peer that never reads must not hold many.
    bool MayQueueFileTail() const { return fileTails_.load(std::memory_order_relaxed) < kMaxFileTails; }
    // Signalled after each Queue so a waiting processing thread sends at once (null: none).
    void SetWakeEvent(sync::CWakeEvent* wake) { wake_ = wake; }

    int FreeCount() const { return freeList_.Count(); }
    int64_t FreeBytes();

    static constexpr int64_t kTrimLimit = 4194304;
    static constexpr int kMaxFileTails = 16;
    // Most bytes one call sends, so that a connection taking large replies holds up the others'
    // passes by a bounded time.
    static constexpr int64_t kPassSendBytes = 1 << 20;

private:
    void AllocateBlock(int records);

    sync::lock::CCSLock sendLock_;
    sync::lock::CCSLock freeLock_;
    int sendIndex_ = 0;
    container::CQueueList<CDataPacket*> sendQueue_;
    container::CLockList<CDataPacket*> freeList_;
    std::vector<std::unique_ptr<CDataPacket[]>> blocks_;
    sync::CWakeEvent* wake_ = nullptr;
    std::atomic<int64_t> queuedBytes_{0};
    // Queued packets whose tail is an open file.
    std::atomic<int> fileTails_{0};
    // Packets handed out by Acquire and not yet given back by Queue.
    std::atomic<int> outstanding_{0};
};

} // namespace norlib
