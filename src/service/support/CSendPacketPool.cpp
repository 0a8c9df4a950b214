#include "service/support/CSendPacketPool.h"

#include "service/support/CCustomSocket.h"
#include "service/support/CWakeEvent.h"

#include <algorithm>
#include <sys/socket.h>

namespace norlib {

using sync::lock::CLockGuard;

CSendPacketPool::CSendPacketPool() : sendQueue_(&sendLock_), freeList_(&freeLock_) {}

CSendPacketPool::~CSendPacketPool() {
    FreeAll();
}

void CSendPacketPool::AllocateBlock(int records) {
    auto block = std::make_unique<CDataPacket[]>(static_cast<size_t>(records));
    const int total = freeList_.Count() + records;
    if (total > freeList_.Capacity())
        freeList_.SetCapacity(total);
    for (int i = 0; i < records; ++i) {
        block[i].pool = this;
        freeList_.Append(&block[i]);
    }
    blocks_.push_back(std::move(block));
}

void CSendPacketPool::Acquire(container::CBaseList<CDataPacket*>* target, int count, CDataPacket** single) {
    CLockGuard guard(&freeLock_);
    if (!target)
        count = 0;
    outstanding_.fetch_add(count + (single ? 1 : 0));
    while (count > 0 && freeList_.Count() > 0) {
        target->Append(freeList_.PopLast());
        --count;
    }
    if (single && freeList_.Count() > 0) {
        *single = freeList_.PopLast();
        single = nullptr;
    }
    if (count <= 0 && !single)
        return;
    const int records = ((std::max(count, 32) + (single ? 1 : 0)) + 32) / 32 * 32;
    AllocateBlock(records);
    for (; count > 0; --count)
        target->Append(freeList_.PopLast());
    if (single)
        *single = freeList_.PopLast();
}

void CSendPacketPool::Queue(CDataPacket* packet) {
    if (packet->dataEnd == packet->mem && packet->tailRemaining == 0) {
        packet->ClearTail();
        freeList_.Add(packet);
        outstanding_.fetch_sub(1);
        return;
    }
    packet->pos = packet->mem;
    queuedBytes_.fetch_add(packet->Size() + packet->tailRemaining, std::memory_order_relaxed);
    if (packet->HasFileTail())
        fileTails_.fetch_add(1, std::memory_order_relaxed);
    sendQueue_.Push(packet);
    // Only once the packet is listed again, so that FreeAllRecords never frees it while it is out.
    outstanding_.fetch_sub(1);
    if (wake_)
        wake_->Signal();
}

namespace {

int Clamp(int64_t n, int64_t limit) {
    return static_cast<int>(std::min(n, limit));
}

// What is left of a packet whose tail is a file, at most limit bytes: its own bytes, held back
// (MSG_MORE) so that they leave in one segment with the file's first bytes, then one call for the
// file.
int64_t SendWithFile(inet::socket::CCustomSocket& socket, CDataPacket& packet, int64_t limit, bool& whole) {
    const int own = Clamp(packet.dataEnd - packet.pos, limit);
    if (own > 0) {
        const int sent = socket.Send(packet.pos, own, MSG_MORE);
        if (sent > 0)
            packet.pos += sent;
        if (sent < own || own == limit) {
            whole = sent == own;
            return sent;
        }
    }
    const int offered = Clamp(packet.tailRemaining, limit - own);
    if (offered == 0) {
        whole = true;
        return own;
    }
    const int64_t sent = socket.SendFile(packet.tailFile.Get(), packet.tailOffset, offered);
    whole = sent == offered;
    if (sent < 1)
        return own > 0 ? own : sent;
    packet.tailOffset += sent;
    packet.tailRemaining -= sent;
    return own + sent;
}

// One socket call for what is left of the packet, at most limit bytes: its own bytes together with
// its tail. `whole` tells whether the socket took all it was offered.
int64_t SendPiece(inet::socket::CCustomSocket& socket, CDataPacket& packet, int64_t limit, bool& whole) {
    if (packet.HasFileTail())
        return SendWithFile(socket, packet, limit, whole);
    const int own = Clamp(packet.dataEnd - packet.pos, limit);
    const int tail = Clamp(packet.tailRemaining, limit - own);
    const int sent =
        tail > 0 ? socket.SendPair(packet.pos, own, packet.tailData, tail) : socket.Send(packet.pos, own, 0);
    if (sent > 0) {
        const int fromOwn = std::min(sent, own);
        packet.pos += fromOwn;
        packet.tailData += sent - fromOwn;
        packet.tailRemaining -= sent - fromOwn;
    }
    whole = sent == own + tail;
    return sent;
}

} // namespace

int64_t CSendPacketPool::SendQueued(inet::socket::CCustomSocket& socket) {
    sendQueue_.Flush();
    int64_t total = 0;
    const int count = sendQueue_.Count();
    while (sendIndex_ < count) {
        CDataPacket* packet = sendQueue_[sendIndex_];
        bool whole = true;
        while (whole && packet->HasPending()) {
            if (total >= kPassSendBytes) {
                whole = false;
                break;
            }
            const int64_t sent = SendPiece(socket, *packet, kPassSendBytes - total, whole);
            if (sent < 1)
                whole = false;
            else
                total += sent;
        }
        // The socket is full (or gone), or this call's share is sent: the rest waits for the next
        // call.
        if (!whole)
            break;
        if (packet->HasFileTail())
            fileTails_.fetch_sub(1, std::memory_order_relaxed);
        packet->ClearTail();
        packet->dataEnd = packet->pos = packet->mem;
        ++sendIndex_;
    }
    queuedBytes_.fetch_sub(total, std::memory_order_relaxed);
    if (sendIndex_ >= count && count > 0) {
        sendIndex_ = 0;
        {
            CLockGuard freeGuard(&freeLock_);
            for (int i = 0; i < count; ++i)
                freeList_.Append(sendQueue_[i]);
        }
        CLockGuard sendGuard(&sendLock_);
        sendQueue_.Empty();
    }
    return total;
}

int64_t CSendPacketPool::FreeBytes() {
    CLockGuard guard(&freeLock_);
    int64_t sum = 0;
    for (int i = 0; i < freeList_.Count(); ++i)
        sum += freeList_[i]->Capacity();
    return sum;
}

void CSendPacketPool::Trim() {
    CLockGuard guard(&freeLock_);
    if (FreeBytes() <= kTrimLimit)
        return;
    // The records stay listed for reuse; only their buffers go.
    for (int i = 0; i < freeList_.Count(); ++i)
        freeList_[i]->Release();
}

bool CSendPacketPool::HasQueued() {
    return sendQueue_.Count() > 0 || sendQueue_.IncomingCount() > 0;
}

void CSendPacketPool::FreeAll() {
    CLockGuard sendGuard(&sendLock_);
    CLockGuard freeGuard(&freeLock_);
    sendQueue_.Flush();
    for (int i = 0; i < sendQueue_.Count(); ++i)
        sendQueue_[i]->Release();
    for (int i = 0; i < freeList_.Count(); ++i)
        freeList_[i]->Release();
    sendQueue_.Empty();
    sendIndex_ = 0;
    freeList_.Empty();
    queuedBytes_.store(0, std::memory_order_relaxed);
    fileTails_.store(0, std::memory_order_relaxed);
}

void CSendPacketPool::FreeAllRecords() {
    CLockGuard sendGuard(&sendLock_);
    CLockGuard freeGuard(&freeLock_);
    FreeAll();
    sendQueue_.Clear();
    freeList_.Clear();
    // A reply being written on another thread keeps its record; the records then stay until the
    // pool goes.
    if (outstanding_.load() == 0) {
        blocks_.clear();
        blocks_.shrink_to_fit();
    }
}

} // namespace norlib
