#pragma once
// Wakes a thread that waits in poll: Signal from any other thread makes Handle() readable until the
// waiting thread calls Consume. Signals between two Consume calls collapse into one, and the
// waiting thread's own signals are dropped since it runs a pass before it waits again.

#include <atomic>
#include <thread>

namespace norlib::sync {

class CWakeEvent {
public:
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    void Signal();
    void Consume();
    // The thread that waits on this event.
    void SetWaiter(std::thread::id waiter) { waiter_.store(waiter); }
    int Handle() const { return handle_; }

private:
    int handle_;
    std::atomic<bool> pending_{false};
    std::atomic<std::thread::id> waiter_{};
};

} // namespace norlib::sync
