#pragma once
// The game movie's side of the loopback resource protocol, over a real TCP connection: hello,
// greeting, set-addresses, get-file commands (pipelined if wanted) and their file replies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

struct FileReply {
    uint32_t echoA = 0;
    uint32_t echoB = 0;
    uint32_t echoC = 0;
    std::string tag;
    uint8_t status = 0;
    uint32_t size = 0;
    std::string body;          // status 0
    std::string failedAddress; // status 1
};

class GameClient {
public:
    GameClient() = default;
    ~GameClient();
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    bool Connect(int port);
    void Close();
    // Hands the connected socket over to the caller, who then owns it; this client is closed.
    int ReleaseHandle();

    bool SendBytes(std::string_view bytes);
    bool SendHello();
    bool SendSetAddresses(std::string_view localFolder, std::string_view remoteBase);
    bool SendGetFile(uint32_t echoA, uint32_t echoB, uint32_t echoC, std::string_view tag,
                     std::string_view path);

    // Exactly n bytes, or nothing when the time ran out or the server closed first.
    std::optional<std::string> ReadExactly(size_t n);
    bool ReadGreeting();
    // The next frame, parsed as a file reply; without keepBody the body is only measured
    // (`size`), not copied.
    std::optional<FileReply> ReadReply(bool keepBody = true);
    // True when the server closes the connection before the time runs out (pending bytes are
    // skipped).
    bool WaitClosed();
    // True when no byte arrives within waitMs.
    bool NothingArrives(int waitMs);
    // True once the server's end has acknowledged every byte sent so far (they wait in its
    // socket or were read), within timeoutMs.
    bool WaitDelivered();

    int timeoutMs = 10000;

    // Wire builders, also for hand-made byte sequences.
    static std::string U32(uint32_t value);
    static std::string StringField(std::string_view text);
    static std::string StringField(std::string_view text, uint16_t declaredLength);
    static std::string Frame(uint8_t command, std::string_view fields);
    static std::string HelloBytes();
    static std::string SetAddressesFrame(std::string_view localFolder, std::string_view remoteBase);
    static std::string GetFileFrame(uint32_t echoA, uint32_t echoB, uint32_t echoC, std::string_view tag,
                                    std::string_view path);
    // Parses one reply frame body (after the 8-byte header).
    static std::optional<FileReply> ParseReply(std::string_view body, bool keepBody = true);

private:
    static constexpr size_t kMinRead = 64 * 1024;

    bool Fill(size_t wanted);
    void MakeRoom(size_t bytes);
    size_t Unread() const { return end_ - begin_; }

    int handle_ = -1;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0; // first unread byte
    size_t end_ = 0;   // end of the received bytes
};

} // namespace testing_support
