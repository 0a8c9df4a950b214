#pragma once
// One of a work socket's two receive buffers: bytes [data, data + length) were received, bytes
// before cursor are consumed. A zero byte always follows the data once the buffer exists.

struct tagRecvBuffer {
    char* data = nullptr;
    char* cursor = nullptr;
    int length = 0;
    int capacity = 0;

    int Unconsumed() const { return length - static_cast<int>(cursor - data); }
    void Discard() {
        cursor = data;
        length = 0;
    }
    // Grows the capacity by extra bytes, keeping the data and the cursor's offset.
    void Grow(int extra);
    void Free();
};
