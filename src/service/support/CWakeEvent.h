#pragma once
// Wakes a thread that waits in poll: Signal from any thread makes Handle() readable until the
// waiting thread calls Consume. Signals between two Consume calls collapse into one.

#include <atomic>

namespace norlib::sync {

class CWakeEvent {
public:
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    void Signal();
    void Consume();
    int Handle() const { return handle_; }

private:
    int handle_;
    std::atomic<bool> pending_{false};
};

} // namespace norlib::sync
