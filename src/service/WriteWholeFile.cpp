#include "service/WriteWholeFile.h"

#include "service/support/CFileStream.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

using norlib::stream::CFileStream;

namespace {

std::string TemporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

bool WriteNewFile(const std::string& path, const void* data, size_t length) {
    CFileStream file(path.c_str(), norlib::stream::StreamCreate | norlib::stream::StreamWrite);
    if (!file.IsOpen())
        return false;
    // The stream moves counts as 32 bits, so large bodies go in pieces.
    constexpr size_t kPiece = size_t{1} << 30;
    const auto* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < length;) {
        size_t piece = length - done < kPiece ? length - done : kPiece;
        if (file.Write(bytes + done, static_cast<int64_t>(piece)) != static_cast<int64_t>(piece))
            return false;
        done += piece;
    }
    return true;
}

} // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t length) {
    std::string temporary = TemporaryNameFor(path);
    if (!WriteNewFile(temporary, data, length) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
