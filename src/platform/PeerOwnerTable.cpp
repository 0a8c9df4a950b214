#include "platform/PeerOwnerTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// A row is under 200 bytes; a longer line is no row of the kernel's and is skipped.
constexpr size_t kBufferBytes = 4096;
// Bounds the time a lookup can take on a machine with an enormous number of sockets.
constexpr size_t kMostRows = size_t{1} << 20;
// Fields of a row: "sl", local address, remote address, state, queues, timer, retransmits, uid.
constexpr int kUidField = 7;

bool ParseHex(std::string_view text, size_t digits, uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    return text.size() == digits && error == std::errc{} && stop == end;
}

// "ADDRESS:PORT" as the kernel prints it: each 32-bit word of the address (one for IPv4, four
// for IPv6) as the number it is in this machine's byte order, the port as a number.
bool ParseEnd(std::string_view text, std::array<uint8_t, 16>& address, uint16_t& port) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view words = text.substr(0, colon);
    uint32_t value = 0;
    if ((words.size() != 8 && words.size() != 32) || !ParseHex(text.substr(colon + 1), 4, value))
        return false;
    port = static_cast<uint16_t>(value);
    address = {};
    size_t at = 0;
    if (words.size() == 8) {
        address[10] = address[11] = 0xff;
        at = 12;
    }
    for (size_t word = 0; word < words.size(); word += 8, at += 4) {
        if (!ParseHex(words.substr(word, 8), 8, value))
            return false;
        std::memcpy(&address[at], &value, sizeof value);
    }
    return true;
}

// The owner named by `row` when it is the row of the socket `wanted`.
std::optional<uint32_t> OwnerInRow(std::string_view row, const SocketEnds& wanted) {
    std::string_view fields[kUidField + 1];
    size_t at = 0;
    for (auto& field : fields) {
        at = row.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            return std::nullopt;
        const size_t end = std::min(row.find(' ', at), row.size());
        field = row.substr(at, end - at);
        at = end;
    }
    SocketEnds ends;
    uint32_t uid = 0;
    const char* uidEnd = fields[kUidField].data() + fields[kUidField].size();
    const auto [stop, error] = std::from_chars(fields[kUidField].data(), uidEnd, uid);
    if (!ParseEnd(fields[1], ends.localAddress, ends.localPort) ||
        !ParseEnd(fields[2], ends.remoteAddress, ends.remotePort) || ends != wanted || error != std::errc{} ||
        stop != uidEnd)
        return std::nullopt;
    return uid;
}

// The lines of a file, read through a fixed buffer; a line longer than the buffer is skipped.
class LineReader {
public:
    explicit LineReader(int file) : file_(file) {}

    // The next line, without its break; false at the end of the file or on a read error.
    bool Next(std::string_view& line) {
        bool skipping = false; // inside a line longer than the buffer
        for (;;) {
            if (const void* found = std::memchr(buffer_ + start_, '\n', end_ - start_)) {
                const size_t stop = static_cast<size_t>(static_cast<const char*>(found) - buffer_);
                line = std::string_view(buffer_ + start_, stop - start_);
                start_ = stop + 1;
                if (!skipping)
                    return true;
                skipping = false;
                continue;
            }
            if (ended_) {
                // The last line counts without a break too.
                line = std::string_view(buffer_ + start_, end_ - start_);
                const bool last = !skipping && start_ < end_;
                start_ = end_;
                return last;
            }
            if (start_ == 0 && end_ == sizeof buffer_) {
                skipping = true;
                end_ = 0;
            } else {
                std::memmove(buffer_, buffer_ + start_, end_ - start_);
                end_ -= start_;
                start_ = 0;
            }
            const ssize_t received = ::read(file_, buffer_ + end_, sizeof buffer_ - end_);
            if (received < 0 && errno == EINTR)
                continue;
            if (received < 0) {
                error_ = errno;
                return false;
            }
            ended_ = received == 0;
            end_ += static_cast<size_t>(received);
        }
    }

    // The error that ended the reading, or 0.
    int Error() const { return error_; }

private:
    int file_;
    char buffer_[kBufferBytes];
    size_t start_ = 0;
    size_t end_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

} // namespace

std::optional<uint32_t> FindOwnerInSocketTable(const std::string& path, const SocketEnds& wanted,
                                               std::string& why) {
    const int table = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (table < 0) {
        why = path + ": " + std::generic_category().message(errno);
        return std::nullopt;
    }
    LineReader lines(table);
    std::string_view line;
    std::optional<uint32_t> owner;
    size_t rows = 0;
    while (!owner && rows < kMostRows && lines.Next(line)) {
        owner = OwnerInRow(line, wanted);
        ++rows;
    }
    ::close(table);
    if (owner)
        return owner;
    if (lines.Error() != 0)
        why = path + ": " + std::generic_category().message(lines.Error());
    else if (rows >= kMostRows)
        why = path + ": the socket is not among its first " + std::to_string(kMostRows) + " rows";
    else
        why = path + ": the socket is not listed";
    return std::nullopt;
}

} // namespace platform
