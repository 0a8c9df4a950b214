#pragma once
// A list whose additions and removals take an optional lock shared with its owner.

#include "service/support/CBaseList.h"
#include "service/support/CBaseLock.h"

namespace norlib::container {

template <typename T> class CLockList : public CBaseList<T> {
public:
    explicit CLockList(sync::lock::CBaseLock* lock = nullptr) : lock_(lock) {}

    void Add(T element) {
        sync::lock::CLockGuard guard(lock_);
        this->Append(element);
    }
    void Remove(int index) {
        sync::lock::CLockGuard guard(lock_);
        this->RemoveAt(index);
    }
    sync::lock::CBaseLock* GetLock() const { return lock_; }

private:
    sync::lock::CBaseLock* lock_;
};

} // namespace norlib::container
