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

bool WriteNewFile(const std::string& path, std::initializer_list<FilePiece> pieces) {
    CFileStream file(path.c_str(), norlib::stream::StreamCreate | norlib::stream::StreamWrite);
    if (!file.IsOpen())
        return false;
    // The stream moves counts as 32 bits, so large bodies go in parts.
    constexpr size_t kPart = size_t{1} << 30;
    for (const FilePiece& piece : pieces) {
        const auto* bytes = static_cast<const char*>(piece.data);
        for (size_t done = 0; done < piece.length;) {
            size_t part = piece.length - done < kPart ? piece.length - done : kPart;
            if (file.Write(bytes + done, static_cast<int64_t>(part)) != static_cast<int64_t>(part))
                return false;
            done += part;
        }
    }
    return true;
}

} // namespace

bool WriteWholeFile(const std::string& path, std::initializer_list<FilePiece> pieces) {
    std::string temporary = TemporaryNameFor(path);
    if (!WriteNewFile(temporary, pieces) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
