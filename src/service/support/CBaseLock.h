#pragma once
// Lock interface of the support library; a null lock pointer means "no locking" in the lists.

namespace norlib::sync::lock {

class CBaseLock {
public:
    virtual void Lock() = 0;
    virtual bool TryLock() = 0;
    virtual void Unlock() = 0;
    virtual ~CBaseLock() = default;
};

// Holds a lock (or nothing, for a null lock) for the lifetime of a scope.
class CLockGuard {
public:
    explicit CLockGuard(CBaseLock* lock) : lock_(lock) {
        if (lock_)
            lock_->Lock();
    }
    ~CLockGuard() {
        if (lock_)
            lock_->Unlock();
    }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CBaseLock* lock_;
};

} // namespace norlib::sync::lock
