// launcher-preview end to end: the program plays our probe movie in the real player and prints
// its traces, calls and fscommands; its sockets reach TCP peers of the test through the relay.
#include "PreviewRun.h"
#include "support/ChildProcess.h"
#include "support/FreePort.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::TempDir;

using namespace preview_test;

namespace {

// A TCP peer on loopback that takes one connection and runs `session` on it in a thread of its
// own. Every wait in it ends at the deadline, or at once when the test is over.
class LoopbackPeer {
public:
    using Session = std::function<void(LoopbackPeer& peer, int fd, Clock::time_point deadline)>;
    explicit LoopbackPeer(Session session) {
        listener_ = testing_support::ListenOnLoopback(&port_, 4);
        thread_ = std::thread([this, session] {
            const auto deadline = Clock::now() + std::chrono::milliseconds(kRunMs);
            if (!Readable(listener_, deadline))
                return;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            session(*this, fd, deadline);
            close(fd);
        });
    }
    ~LoopbackPeer() {
        stop_ = true;
        Join();
        close(listener_);
    }
    // Waits for the session to end (by the peer's close or the deadline).
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    int Port() const { return port_; }

    // Reads until `done` holds for what arrived, the peer closes (sets *closed) or time is up.
    std::string Receive(int fd, Clock::time_point deadline,
                        const std::function<bool(const std::string&)>& done, bool* closed) {
        std::string data;
        char buffer[4096];
        while (!done(data) && Readable(fd, deadline)) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                *closed = got == 0;
                break;
            }
            data.append(buffer, size_t(got));
        }
        return data;
    }

private:
    bool Readable(int fd, Clock::time_point deadline) {
        while (!stop_ && Clock::now() < deadline) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 100) > 0)
                return true;
        }
        return false;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The program's own message among what the player's engine writes to standard error.
bool ErrorLine(const std::string& err) {
    for (const std::string& line : Lines(err))
        if (line.rfind("launcher-preview: ", 0) == 0 && line.size() > 20)
            return true;
    return false;
}

std::string ProbeMovie() {
    const char* path = std::getenv("PREVIEW_PROBE_SWF");
    return path ? path : "";
}

const std::vector<std::string> kProbeStart{
    "trace: probe starts", "trace: two", "trace: lines", "trace: ", "trace: 汉字 \"quoted\" <b>&amp;",
};

std::vector<std::string> ProbeCalls(const std::string& answer) {
    return {
        "call: <invoke name=\"Echo\" returntype=\"xml\"><arguments><string>a&amp;b&lt;c</string>"
        "<number>7</number></arguments></invoke>",
        "trace: Echo answered " + answer,
        "call: <invoke name=\"Other\" returntype=\"xml\"><arguments></arguments></invoke>",
        "trace: Other answered null",
        "fscommand: status calls done",
    };
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PreviewEndToEnd, MovieTracesCallsOutAndItsSocketsReachTheTestsPeers) {
    ASSERT_FALSE(ProbeMovie().empty());
    // Binary socket: takes the movie's 256 bytes, answers with them reversed, then closes its
    // sending side only (a half-close) and still reads until the movie closes.
    std::string binaryReceived, binaryAfterHalfClose;
    bool binaryClosed = false;
    LoopbackPeer binary([&](LoopbackPeer& peer, int fd, Clock::time_point deadline) {
        binaryReceived = peer.Receive(
            fd, deadline, [](const std::string& d) { return d.size() >= 256; }, &binaryClosed);
        std::string reply;
        for (int i = 255; i >= 0; --i)
            reply += char(i);
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        binaryAfterHalfClose = peer.Receive(
            fd, deadline, [](const std::string&) { return false; }, &binaryClosed);
    });
    // XML socket: answers the first message, then reads everything until the movie closes.
    std::string xmlReceived;
    bool xmlClosed = false;
    LoopbackPeer xml([&](LoopbackPeer& peer, int fd, Clock::time_point deadline) {
        xmlReceived = peer.Receive(
            fd, deadline, [](const std::string& d) { return d.find('\0') != std::string::npos; }, &xmlClosed);
        const std::string reply("<pong n=\"1\"/>", 14);
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        xmlReceived += peer.Receive(
            fd, deadline, [](const std::string&) { return false; }, &xmlClosed);
    });
    const int refusedPort = testing_support::FreePort();

    const PreviewRun run =
        Preview({ProbeMovie(), "--flashvars", "mode=full&other=1", "--answer", "Echo=pong & <ok>", "--answer",
                 "Unused=x", "--socket", "binary.test:4000=127.0.0.1:" + std::to_string(binary.Port()),
                 "--socket", "xml.test:4001=localhost:" + std::to_string(xml.Port()), "--socket",
                 "refused.test:4002=127.0.0.1:" + std::to_string(refusedPort), "--size", "320x240"});
    EXPECT_EQ(run.status, 0) << run.err;

    std::string reversedHex;
    char digits[3];
    for (int i = 255; i >= 0; --i) {
        std::snprintf(digits, sizeof digits, "%02X", i);
        reversedHex += digits;
    }
    const std::vector<std::string> expected =
        Joined(Joined(kProbeStart, Joined({"trace: mode full"}, ProbeCalls("pong & <ok>"))),
               {"trace: socket connected", "trace: socket got " + reversedHex,
                "trace: socket closed by the peer", "trace: xmlsocket connected",
                "trace: xmlsocket got <pong n=\"1\"/>", "trace: refused socket ioError", "fscommand: quit "});
    EXPECT_EQ(Lines(run.out), expected) << run.err;

    binary.Join();
    xml.Join();
    std::string sent;
    for (int i = 0; i < 256; ++i)
        sent += char(i);
    EXPECT_EQ(binaryReceived, sent);
    EXPECT_EQ(binaryAfterHalfClose, "");
    EXPECT_TRUE(binaryClosed);
    EXPECT_EQ(xmlReceived, std::string("<ping n=\"1\"/>", 14));
    EXPECT_TRUE(xmlClosed) << "the movie's close reaches the peer";
}

TEST(PreviewEndToEnd, BrokenMovieEndsWithStatusOneAndTheReasonOnStandardError) {
    TempDir dir;
    std::ifstream probe(ProbeMovie(), std::ios::binary);
    const std::string movie((std::istreambuf_iterator<char>(probe)), std::istreambuf_iterator<char>());
    ASSERT_GT(movie.size(), 100u);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text.swf", "this is not a movie\n"},
        {"cut.swf", movie.substr(0, 60)},
    };
    for (const auto& broken : cases) {
        std::ofstream(dir / broken.name, std::ios::binary) << broken.bytes;
        const PreviewRun run = Preview({(dir / broken.name).string(), "--seconds", "200"});
        EXPECT_EQ(run.status, 1) << broken.name;
        EXPECT_TRUE(ErrorLine(run.err)) << broken.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << broken.name;
    }
    const PreviewRun missing = Preview({(dir / "missing.swf").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.swf"), std::string::npos) << missing.err;
}

TEST(PreviewEndToEnd, GameLoaderPlaysWithItsKeyAndNotWithAnother) {
    TempDir dir;
    const std::string key = "0123456789abcdef";
    const std::string loader = (dir / "GameLoader.dat").string();
    ChildProcess encrypt({BuiltProgram("launcher-tool"), "encrypt-frame", "--key", key, "--in", ProbeMovie(),
                          "--out", loader});
    ASSERT_EQ(encrypt.Wait(60000), 0);

    const PreviewRun run =
        Preview({loader, "--key", key, "--flashvars", "mode=short", "--answer", "Echo=from key"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out),
              Joined(Joined(kProbeStart, Joined({"trace: mode short"}, ProbeCalls("from key"))),
                     {"fscommand: quit "}))
        << run.err;

    const PreviewRun wrongKey = Preview({loader, "--key", "fedcba9876543210", "--seconds", "200"});
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_TRUE(ErrorLine(wrongKey.err)) << wrongKey.err;
}

TEST(PreviewEndToEnd, PlaysOnAnXDisplayToo) {
    // Xvfb on a display number of this run's own; it is ready once its socket exists.
    const std::string display = std::to_string(300 + getpid() % 400);
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + display;
    ASSERT_FALSE(std::filesystem::exists(socket)) << "display :" << display << " is taken";
    ChildProcess xvfb({"/usr/bin/Xvfb", ":" + display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    testing_support::PollUntil([&] { return std::filesystem::exists(socket) || !xvfb.Running(); },
                               std::chrono::seconds(30), std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(socket));

    const PreviewRun run =
        Preview({ProbeMovie(), "--flashvars", "mode=short"}, {"DISPLAY=:" + display, "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), Joined(Joined(kProbeStart, Joined({"trace: mode short"}, ProbeCalls("null"))),
                                     {"fscommand: quit "}))
        << run.err;
}

TEST(PreviewEndToEnd, EndsAfterTheSecondsGivenWhileTheMovieRuns) {
    const PreviewRun run = Preview({ProbeMovie(), "--flashvars", "mode=stay", "--seconds", "3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(run.seconds, 3.0);
    // Whatever the movie reached in that time, it was printed in order from its start.
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_LE(lines.size(), kProbeStart.size() + 1 + ProbeCalls("").size());
    const std::vector<std::string> all =
        Joined(kProbeStart, Joined({"trace: mode stay"}, ProbeCalls("null")));
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), all.begin()));
}

TEST(PreviewEndToEnd, MovieOfOthersCallsOutAsItsPageExpects) {
    // video.js's Flash fallback (videojs-swf, Apache-2.0, pinned in third_party/test-movies):
    // once started it tells its page through ExternalInterface, with its object id (none here).
    const char* movie = std::getenv("VIDEOJS_SWF");
    ASSERT_TRUE(movie && std::filesystem::exists(movie))
        << "run scripts/bootstrap (npm ci in third_party/test-movies)";
    const PreviewRun run = Preview({movie, "--seconds", "45"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out),
              std::vector<std::string>{"call: <invoke name=\"videojs.Flash.onReady\" "
                                       "returntype=\"xml\"><arguments><null/></arguments></invoke>"})
        << run.err;
}

TEST(PreviewEndToEnd, UsageErrorsAndForeignSocketTargetsEndWithStatusTwo) {
    // The command line itself is checked in the unit tests; here the program's own answers.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {ProbeMovie(), "--seconds", "x"}, {ProbeMovie(), "--socket", "game.test:80=192.0.2.1:80"}}) {
        const PreviewRun run = Preview(arguments);
        EXPECT_EQ(run.status, 2) << (arguments.empty() ? "" : arguments.back());
        EXPECT_NE(run.err, "");
    }
}

} // namespace
