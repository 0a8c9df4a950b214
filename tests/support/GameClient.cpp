#include "GameClient.h"
#include "PollUntil.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {
namespace {

constexpr uint32_t kFrameMarker = 0xCCEECCFF;

uint32_t LoadU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// A string field at offset at; false when it does not fit.
bool LoadString(std::string_view bytes, size_t& at, std::string& text) {
    if (bytes.size() < at + 2)
        return false;
    const size_t length = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                      << 8;
    if (bytes.size() < at + 2 + length + 1)
        return false;
    text.assign(bytes.substr(at + 2, length));
    at += 2 + length + 1;
    return true;
}

} // namespace

GameClient::~GameClient() {
    Close();
}

bool GameClient::Connect(int port) {
    Close();
    handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle_ < 0)
        return false;
    const int yes = 1;
    setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Close();
        return false;
    }
    return true;
}

int GameClient::ReleaseHandle() {
    const int handle = handle_;
    handle_ = -1;
    Close();
    return handle;
}

void GameClient::Close() {
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
    begin_ = end_ = 0;
}

bool GameClient::SendBytes(std::string_view bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(handle_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool GameClient::SendHello() {
    return SendBytes(HelloBytes());
}

bool GameClient::SendSetAddresses(std::string_view localFolder, std::string_view remoteBase) {
    return SendBytes(SetAddressesFrame(localFolder, remoteBase));
}

bool GameClient::SendGetFile(uint32_t echoA, uint32_t echoB, uint32_t echoC, std::string_view tag,
                             std::string_view path) {
    return SendBytes(GetFileFrame(echoA, echoB, echoC, tag, path));
}

bool GameClient::Fill(size_t wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Unread() < wanted) {
        // Take what is there first; wait only when nothing is.
        MakeRoom(std::max(wanted - Unread(), kMinRead));
        const ssize_t n = ::recv(handle_, buffer_.get() + end_, capacity_ - end_, MSG_DONTWAIT);
        if (n > 0) {
            end_ += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting{handle_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return false;
    }
    return true;
}

// Received bytes go straight into one buffer that keeps its memory from reply to reply: the
// unread part moves to the front, and the buffer grows only for a larger frame.
void GameClient::MakeRoom(size_t bytes) {
    if (capacity_ - end_ >= bytes)
        return;
    const size_t unread = Unread();
    if (capacity_ < unread + bytes) {
        const size_t grown = std::max(unread + bytes, 2 * capacity_);
        auto larger = std::make_unique_for_overwrite<char[]>(grown);
        if (unread > 0)
            std::memcpy(larger.get(), buffer_.get() + begin_, unread);
        buffer_ = std::move(larger);
        capacity_ = grown;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + begin_, unread);
    }
    begin_ = 0;
    end_ = unread;
}

std::optional<std::string> GameClient::ReadExactly(size_t n) {
    if (!Fill(n))
        return std::nullopt;
    std::string bytes(buffer_.get() + begin_, n);
    begin_ += n;
    return bytes;
}

bool GameClient::ReadGreeting() {
    const auto greeting = ReadExactly(4);
    return greeting && *greeting == "ZHZX";
}

std::optional<FileReply> GameClient::ReadReply(bool keepBody) {
    if (!Fill(8))
        return std::nullopt;
    const std::string_view header(buffer_.get() + begin_, 8);
    const uint32_t length = LoadU32(header, 4);
    if (LoadU32(header, 0) != kFrameMarker)
        return std::nullopt;
    begin_ += 8;
    if (!Fill(length))
        return std::nullopt;
    const std::string_view body(buffer_.get() + begin_, length);
    begin_ += length;
    return ParseReply(body, keepBody);
}

bool GameClient::WaitClosed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting{handle_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(handle_, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
}

bool GameClient::WaitDelivered() {
    return PollUntil(
        [this] {
            int unacknowledged = 0;
            return ioctl(handle_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
        },
        std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(1));
}

bool GameClient::NothingArrives(int waitMs) {
    if (Unread() > 0)
        return false;
    pollfd waiting{handle_, POLLIN, 0};
    return ::poll(&waiting, 1, waitMs) == 0;
}

std::string GameClient::U32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string GameClient::StringField(std::string_view text) {
    return StringField(text, static_cast<uint16_t>(text.size()));
}

std::string GameClient::StringField(std::string_view text, uint16_t declaredLength) {
    std::string field;
    field += static_cast<char>(declaredLength & 0xFF);
    field += static_cast<char>(declaredLength >> 8);
    field.append(text);
    field += '\0';
    return field;
}

std::string GameClient::Frame(uint8_t command, std::string_view fields) {
    std::string frame = U32(kFrameMarker) + U32(static_cast<uint32_t>(fields.size() + 1));
    frame += static_cast<char>(command);
    frame.append(fields);
    return frame;
}

std::string GameClient::HelloBytes() {
    return "QZJH";
}

std::string GameClient::SetAddressesFrame(std::string_view localFolder, std::string_view remoteBase) {
    return Frame(1, StringField(localFolder) + StringField(remoteBase));
}

std::string GameClient::GetFileFrame(uint32_t echoA, uint32_t echoB, uint32_t echoC, std::string_view tag,
                                     std::string_view path) {
    return Frame(2, U32(echoA) + U32(echoB) + U32(echoC) + StringField(tag) + StringField(path));
}

std::optional<FileReply> GameClient::ParseReply(std::string_view body, bool keepBody) {
    FileReply reply;
    size_t at = 1;
    if (body.size() < 13 || body[0] != 2)
        return std::nullopt;
    reply.echoA = LoadU32(body, 1);
    reply.echoB = LoadU32(body, 5);
    reply.echoC = LoadU32(body, 9);
    at = 13;
    if (!LoadString(body, at, reply.tag) || body.size() < at + 5)
        return std::nullopt;
    reply.status = static_cast<uint8_t>(body[at]);
    reply.size = LoadU32(body, at + 1);
    at += 5;
    if (reply.status == 0) {
        if (body.size() != at + reply.size)
            return std::nullopt;
        if (keepBody)
            reply.body.assign(body.substr(at));
    } else if (!LoadString(body, at, reply.failedAddress) || at != body.size()) {
        return std::nullopt;
    }
    return reply;
}

} // namespace testing_support
