#pragma once
// Growable array of pointers. The list never owns its elements, only the array holding them.

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace norlib::container {

template <typename T> class CBaseList {
    static_assert(std::is_trivially_copyable_v<T>, "lists hold plain values such as pointers");

public:
    CBaseList() = default;
    CBaseList(const CBaseList&) = delete;
    CBaseList& operator=(const CBaseList&) = delete;
    virtual ~CBaseList() { std::free(items_); }

    virtual void Clear() {
        std::free(items_);
        items_ = nullptr;
        capacity_ = 0;
        count_ = 0;
    }

    // Reallocates to exactly n elements; a size not above the count changes nothing.
    virtual void SetCapacity(int n) {
        if (n <= count_ || n == capacity_)
            return;
        auto* grown = static_cast<T*>(std::realloc(items_, sizeof(T) * static_cast<size_t>(n)));
        if (!grown)
            std::abort();
        items_ = grown;
        capacity_ = n;
    }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    T& operator[](int index) { return items_[index]; }
    const T& operator[](int index) const { return items_[index]; }

    // Unlocked building blocks; the locked operations of the derived lists use them.
    void Append(T element) {
        if (count_ >= capacity_)
            SetCapacity(capacity_ <= 0 ? 16 : capacity_ * 2);
        items_[count_++] = element;
    }
    T PopLast() { return items_[--count_]; }
    void RemoveAt(int index) {
        std::memmove(items_ + index, items_ + index + 1, sizeof(T) * static_cast<size_t>(count_ - index - 1));
        --count_;
    }
    // Forgets every element but keeps the array.
    void Empty() { count_ = 0; }

private:
    T* items_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
};

} // namespace norlib::container
