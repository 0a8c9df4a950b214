// What a movie gets from its host, seen by a movie of ours played by launcher-preview in the
// real player, the way the game window plays the game frame.
#include "PreviewRun.h"
#include "support/ChildProcess.h"
#include "support/HttpServerThread.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

using namespace preview_test;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::TempDir;

namespace {

// An unset variable gives an empty path; only the first test asserts it is set, and the others
// pass it on as it is.
std::string HostMovie() {
    const char* path = std::getenv("HOST_FEATURES_SWF");
    return path ? path : "";
}

// The address a desktop player gives a movie opened from a file (the build folder's path has no
// characters that need escaping).
std::string FileAddress(const std::string& path) {
    return "file://" + std::filesystem::absolute(path).string();
}

mode_t Mode(const std::filesystem::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    // Only the permission bits are kept, so a directory with st_mode 040700 gives 0700.
    return info.st_mode & 0777;
}

// All three runs share one storage folder. Each run's movie prints the value the run before it
// saved, so what each run prints shows that the data outlived a normal exit and a SIGKILL.
TEST(HostFeaturesEndToEnd, TheMovieHasItsFilesAddressAndItsSavedDataOutlivesTheProgramAndAKill) {
    ASSERT_FALSE(HostMovie().empty());
    TempDir dir;
    const std::string storage = (dir / "saved").string();
    // Every run prints the movie's own file address first, so each expected list starts with this
    // line.
    const std::string address = "trace: url " + FileAddress(HostMovie());

    // A first run keeps values; what passes the limit is refused.
    const PreviewRun first = Preview({HostMovie(), "--storage", storage, "--flashvars", "save=first"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Lines(first.out),
              (std::vector<std::string>{address, "trace: saved null", "trace: kept 0", "trace: flush flushed",
                                        "trace: medium flushed", "trace: big refused", "fscommand: quit "}))
        << first.err;
    // The storage folder is checked for owner-only access.
    EXPECT_EQ(Mode(storage), 0700u);

    // A second run sees it, keeps another and is killed as soon as its flush has returned.
    {
        // ChildProcess is used here instead of Preview, because Preview waits for the end; stay=1
        // keeps the movie running so its lines can be read as they come and the process killed.
        ChildProcess second({BuiltProgram("launcher-preview"), HostMovie(), "--storage", storage,
                             "--flashvars", "save=second&stay=1"});
        std::vector<std::string> lines;
        // At most four lines are read; an empty line from ReadLine stops the loop early, so the
        // assertion below shows what did arrive.
        for (std::string line; lines.size() < 4 && !(line = second.ReadLine(kRunMs)).empty();)
            lines.push_back(line);
        ASSERT_EQ(lines, (std::vector<std::string>{address, "trace: saved first", "trace: kept 4194304",
                                                   "trace: flush flushed"}));
        // The kill comes right after "flush flushed", so when the third run prints "saved second",
        // the data had been written by the flush itself and not at the program's exit.
        ASSERT_EQ(kill(second.Pid(), SIGKILL), 0);
        EXPECT_EQ(second.Wait(kRunMs), -1);
    }

    const PreviewRun third = Preview({HostMovie(), "--storage", storage, "--flashvars", "save=third"});
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(Lines(third.out),
              (std::vector<std::string>{address, "trace: saved second", "trace: kept 4194304",
                                        "trace: flush flushed", "trace: medium flushed", "trace: big refused",
                                        "fscommand: quit "}))
        << third.err;

    // Without a folder given, the saved data lives in a temporary folder that goes at the end.
    TempDir temporary;
    // TMPDIR points at a fresh folder, so the scan below can see where the temporary saved data
    // was put.
    const PreviewRun alone =
        Preview({HostMovie(), "--flashvars", "save=lost"}, {"TMPDIR=" + temporary.path().string()});
    // at() throws if the run printed fewer lines, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(Lines(alone.out).at(2), "trace: kept 0") << alone.err;
    EXPECT_EQ(Lines(alone.out).at(3), "trace: flush flushed") << alone.err;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary.path()))
        EXPECT_NE(entry.path().filename(), "saved-data") << entry.path();
}

// A red 3x2 picture.
const std::string kPicture("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02\x00"
                           "\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10IDATx\x9c\x63\xf8\xcf\xc0\x00\x41\x0c\x70"
                           "\x16\x00\x41\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                           73);

TEST(HostFeaturesEndToEnd, TheMoviesLoadsReachAServerWithoutCorsHeadersAndOtherSchemesAreRefused) {
    // Giving the length explicitly keeps the embedded zero bytes that a plain char* constructor
    // would cut off at the first zero.
    ASSERT_EQ(kPicture.size(), 73u);
    std::string bytes;
    // bytes holds each value from 0 to 255 once, in order; the movie reports it as hex, built
    // below for the comparison.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    // A content server as games had them: no CORS headers on any answer.
    httplib::Server server;
    // The handlers and the logger run on the server's thread, while the test reads requests and
    // posted, so both go through this lock.
    std::mutex lock;
    std::vector<std::string> requests;
    std::string posted;
    // One entry per answered request, e.g. "GET /moved 302".
    server.set_logger([&](const httplib::Request& request, const httplib::Response& response) {
        std::lock_guard<std::mutex> hold(lock);
        requests.push_back(request.method + " " + request.path + " " + std::to_string(response.status));
    });
    server.Get("/text", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("汉字 text", "text/plain; charset=utf-8");
    });
    // The expected requests show a 302 here followed by GET /bytes, so the movie's load must
    // follow the redirect.
    server.Get("/moved",
               [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/bytes"); });
    server.Get("/bytes", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(bytes, "application/octet-stream");
    });
    server.Get("/picture.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kPicture, "image/png");
    });
    server.Post("/echo", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(lock);
        posted = request.body;
        response.set_content(request.body, "text/plain; charset=utf-8");
    });
    testing_support::HttpServerThread thread(server);

    // The net flashvar gives the movie the server's base address and turns on its network checks.
    const PreviewRun run = Preview({HostMovie(), "--flashvars", "net=" + thread.Url("/")});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string hex;
    char digits[3];
    for (int i = 0; i < 256; ++i) {
        // %02X pads to two uppercase digits, so 10 becomes "0A", and the buffer of 3 holds them
        // plus the terminating zero; the full string is 512 characters.
        std::snprintf(digits, sizeof digits, "%02X", i);
        hex += digits;
    }
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"trace: url " + FileAddress(HostMovie()), "trace: text 汉字 text",
                                        "trace: bytes " + hex, "trace: picture 3x2", "trace: post a=1&b=汉",
                                        "trace: missing ioError", "trace: file ioError",
                                        "trace: relative ioError", "fscommand: quit "}))
        << run.err;
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(posted, "a=1&b=汉");
    // Of the three ioError loads, only /missing reaches the server; the file and relative ones
    // never show up as requests.
    EXPECT_EQ(requests,
              (std::vector<std::string>{"GET /text 200", "GET /moved 302", "GET /bytes 200",
                                        "GET /picture.png 200", "POST /echo 200", "GET /missing 404"}));
}

TEST(HostFeaturesEndToEnd, LinksOfAnyTargetOpenInTheUsersBrowserAndThePlayerStays) {
    // The desktop's opener, xdg-open, is one of the test's: it notes each address it is given.
    TempDir dir;
    const auto opened = dir / "opened";
    const auto opener = dir / "bin" / "xdg-open";
    std::filesystem::create_directories(opener.parent_path());
    // The fake opener appends its first argument as a line to the opened file.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    // owner_all makes the script executable for the user running the test.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");

    const PreviewRun run = Preview({HostMovie(), "--flashvars", "links=1"},
                                   {"PATH=" + opener.parent_path().string() + ":" + (path ? path : "")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"trace: url " + FileAddress(HostMovie()),
                                                        "trace: links followed", "fscommand: quit "}))
        << run.err;
    const std::vector<std::string> expected{"http://game.test/forum", "https://game.test/pay?a=1&b=2"};
    std::vector<std::string> seen;
    // The poll's result is not asserted; the comparison below reports whatever addresses arrived.
    testing_support::PollUntil([&] {
        seen = Lines(ReadText(opened));
        std::sort(seen.begin(), seen.end()); // the openers run side by side
        return seen.size() >= expected.size();
    });
    // expected is already in sorted order, since "http:" sorts before "https:", so it matches the
    // sorted seen.
    EXPECT_EQ(seen, expected);
    // The file: link never reaches the opener; only the player's standard error records that it
    // was refused.
    EXPECT_NE(run.err.find("link refused: file:///etc/hostname"), std::string::npos) << run.err;
}

} // namespace
