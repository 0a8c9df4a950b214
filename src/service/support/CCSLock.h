#pragma once
// Reentrant lock: the owning thread may take it again without blocking itself.

#include "service/support/CBaseLock.h"

#include <mutex>

namespace norlib::sync::lock {

class CCSLock : public CBaseLock {
public:
    CCSLock() = default;
    CCSLock(const CCSLock&) = delete;
    CCSLock& operator=(const CCSLock&) = delete;

    void Lock() override { mutex_.lock(); }
    bool TryLock() override { return mutex_.try_lock(); }
    void Unlock() override { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

} // namespace norlib::sync::lock
