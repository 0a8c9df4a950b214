#include "service/support/CBaseStream.h"

#include <algorithm>
#include <vector>

namespace norlib::stream {

int64_t CBaseStream::Size() {
    const int64_t position = Seek(0, SeekCurrent);
    const int64_t size = Seek(0, SeekEnd);
    Seek(position, SeekBegin);
    return size;
}

int64_t CBaseStream::CopyFrom(CBaseStream& source, int64_t count) {
    const int64_t position = source.Seek(0, SeekCurrent);
    if (count == 0) {
        source.Seek(0, SeekBegin);
        count = source.Size();
    }
    if (count <= 0)
        return count;
    constexpr int64_t kChunk = 8192;
    std::vector<char> buffer(kChunk);
    int64_t total = 0;
    while (total < count) {
        const int64_t got = source.Read(buffer.data(), std::min(count - total, kChunk));
        if (got <= 0)
            break;
        Write(buffer.data(), got);
        total += got;
    }
    source.Seek(position, SeekBegin);
    return total;
}

} // namespace norlib::stream
