#include "service/support/CCustomSocket.h"
#include "service/support/CSendPacketPool.h"

#include <gtest/gtest.h>

#include <string>

using norlib::CDataPacket;
using norlib::CSendPacketPool;

namespace {

// Accepts at most `window` bytes per call, like a kernel buffer that is nearly full.
class ThrottledSocket : public norlib::inet::socket::CCustomSocket {
public:
    int Send(const void* buffer, int size, int) override {
        const int taken = size < window ? size : window;
        if (taken == 0)
            return -2;
        received.append(static_cast<const char*>(buffer), static_cast<size_t>(taken));
        ++calls;
        return taken;
    }
    int window = 1 << 30;
    int calls = 0;
    std::string received;
};

CDataPacket* Written(CSendPacketPool& pool, const std::string& bytes) {
    CDataPacket* packet = nullptr;
    pool.Acquire(nullptr, 0, &packet);
    packet->Reset();
    packet->WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
    return packet;
}

} // namespace

TEST(SendPacketPool, AcquireAllocatesRecordsInBlocksOf32) {
    struct Case {
        int count;
        bool single;
        int handedOut;
        int leftFree;
    };
    // Blocks hold ((max(count, 32) + single) + 32) rounded down to 32 records.
    const Case cases[] = {{0, true, 1, 63}, {10, false, 10, 54}, {40, false, 40, 24}, {64, true, 65, 31}};
    for (const Case& c : cases) {
        CSendPacketPool pool;
        norlib::container::CBaseList<CDataPacket*> target;
        CDataPacket* single = nullptr;
        pool.Acquire(&target, c.count, c.single ? &single : nullptr);
        EXPECT_EQ(target.Count() + (single ? 1 : 0), c.handedOut) << c.count;
        EXPECT_EQ(pool.FreeCount(), c.leftFree) << c.count;
        if (single) {
            EXPECT_EQ(single->pool, &pool);
            EXPECT_EQ(single->mem, nullptr);
        }
    }
}

TEST(SendPacketPool, AcquireTakesFromTheFreeListBeforeAllocating) {
    CSendPacketPool pool;
    CDataPacket* first = nullptr;
    pool.Acquire(nullptr, 0, &first);
    norlib::container::CBaseList<CDataPacket*> target;
    pool.Acquire(&target, 63, nullptr);
    EXPECT_EQ(pool.FreeCount(), 0);
    CDataPacket* next = nullptr;
    pool.Acquire(nullptr, 0, &next);
    EXPECT_EQ(pool.FreeCount(), 63);
}

TEST(SendPacketPool, QueueOfAnEmptyPacketReturnsItToTheFreeListAndSendsNothing) {
    CSendPacketPool pool;
    CDataPacket* packet = nullptr;
    pool.Acquire(nullptr, 0, &packet);
    packet->Reset();
    pool.Queue(packet);
    EXPECT_EQ(pool.FreeCount(), 64);
    EXPECT_FALSE(pool.HasQueued());
    ThrottledSocket socket;
    EXPECT_EQ(pool.SendQueued(socket), 0);
    EXPECT_EQ(socket.calls, 0);
}

TEST(SendPacketPool, PacketsLeaveInOrderAndTheirRecordsAreReused) {
    CSendPacketPool pool;
    pool.Queue(Written(pool, "one,"));
    pool.Queue(Written(pool, "two"));
    ThrottledSocket socket;
    EXPECT_EQ(pool.SendQueued(socket), 7);
    EXPECT_EQ(socket.received, "one,two");
    EXPECT_FALSE(pool.HasQueued());
    EXPECT_EQ(pool.FreeCount(), 64);
}

TEST(SendPacketPool, PartialSendIsResumedWithTheRestOnTheNextCall) {
    CSendPacketPool pool;
    pool.Queue(Written(pool, "abcdefgh"));
    pool.Queue(Written(pool, "XY"));
    ThrottledSocket socket;
    socket.window = 5;
    EXPECT_EQ(pool.SendQueued(socket), 5);
    EXPECT_EQ(socket.received, "abcde");
    EXPECT_TRUE(pool.HasQueued());
    socket.window = 0;
    EXPECT_EQ(pool.SendQueued(socket), 0);
    socket.window = 100;
    EXPECT_EQ(pool.SendQueued(socket), 5);
    EXPECT_EQ(socket.received, "abcdefghXY");
    EXPECT_FALSE(pool.HasQueued());
}

TEST(SendPacketPool, TrimFreesIdleBuffersOnlyAbove4MiB) {
    CSendPacketPool pool;
    norlib::container::CBaseList<CDataPacket*> packets;
    pool.Acquire(&packets, 65, nullptr);
    const std::string block(65536 - 256, 'z'); // each buffer becomes exactly 64 KiB
    for (int i = 0; i < 64; ++i) {
        packets[i]->Reset();
        packets[i]->WriteBytes(block.data(), static_cast<int64_t>(block.size()));
        packets[i]->Reset();
        pool.Queue(packets[i]);
    }
    EXPECT_EQ(pool.FreeBytes(), CSendPacketPool::kTrimLimit);
    pool.Trim();
    EXPECT_EQ(pool.FreeBytes(), CSendPacketPool::kTrimLimit);

    CDataPacket* extra = packets[64];
    extra->Reset();
    extra->WriteU8(1);
    extra->Reset();
    pool.Queue(extra);
    ASSERT_GT(pool.FreeBytes(), CSendPacketPool::kTrimLimit);
    pool.Trim();
    EXPECT_EQ(pool.FreeBytes(), 0);
    // Trimmed records are still usable.
    pool.Queue(Written(pool, "again"));
    ThrottledSocket socket;
    pool.SendQueued(socket);
    EXPECT_EQ(socket.received, "again");
}
