/*
 * Checks that LowerThisThreadPriority moves only the calling thread to the idle I/O class and
 * niceness 19, comparing the kernel values read per thread id in the main thread and inside a
 * worker.
 */
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The kernel's I/O priority of a thread: its class in the bits from 13 up.
int IoClass(pid_t thread) {
    // Who 1 asks about a single task, so a thread id yields that thread's own priority rather than
    // the whole process's.
    return static_cast<int>(syscall(SYS_ioprio_get, 1, thread)) >> 13;
}

TEST(ThreadPriorityTest, OnlyTheCallingThreadGoesIdle) {
    const pid_t main = static_cast<pid_t>(syscall(SYS_gettid));
    const int mainNice = getpriority(PRIO_PROCESS, static_cast<id_t>(main));
    const int mainClass = IoClass(main);
    pid_t worker = 0;
    int workerClass = -1, workerNice = -100;
    bool lowered = false;
    std::thread([&] {
        worker = static_cast<pid_t>(syscall(SYS_gettid));
        lowered = platform::LowerThisThreadPriority();
        workerClass = IoClass(worker);
        workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(worker));
    }).join();
    EXPECT_TRUE(lowered);
    EXPECT_EQ(workerClass, 3); // idle
    EXPECT_EQ(workerNice, 19);
    EXPECT_EQ(IoClass(main), mainClass);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(main)), mainNice);
}

} // namespace
