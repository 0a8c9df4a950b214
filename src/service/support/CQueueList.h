#pragma once
// Many producers, one consumer: producers Push into an incoming part under the lock; the consumer
// Flushes the incoming part into the main list and then walks the main list without the lock.

#include "service/support/CLockList.h"

namespace norlib::container {

template <typename T> class CQueueList : public CLockList<T> {
public:
    explicit CQueueList(sync::lock::CBaseLock* lock = nullptr) : CLockList<T>(lock) {}

    void Push(T element) {
        sync::lock::CLockGuard guard(this->GetLock());
        incoming_.Append(element);
    }

    void Flush() {
        sync::lock::CLockGuard guard(this->GetLock());
        const int incoming = incoming_.Count();
        if (incoming == 0)
            return;
        const int total = this->Count() + incoming;
        if (total > this->Capacity())
            this->SetCapacity(total);
        for (int i = 0; i < incoming; ++i)
            this->Append(incoming_[i]);
        incoming_.Empty();
    }

    int IncomingCount() {
        sync::lock::CLockGuard guard(this->GetLock());
        return incoming_.Count();
    }

    void Clear() override {
        CLockList<T>::Clear();
        incoming_.Clear();
    }

private:
    CBaseList<T> incoming_;
};

} // namespace norlib::container
