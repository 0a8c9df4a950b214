#include "service/tagRecvBuffer.h"

#include <cstdlib>

void tagRecvBuffer::Grow(int extra) {
    const long offset = cursor - data;
    auto* grown = static_cast<char*>(std::realloc(data, static_cast<size_t>(capacity + extra)));
    if (!grown)
        std::abort();
    data = grown;
    cursor = data + offset;
    capacity += extra;
}

void tagRecvBuffer::Free() {
    std::free(data);
    data = cursor = nullptr;
    length = capacity = 0;
}
