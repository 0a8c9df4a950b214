// launcher-tool inspect --online against serve-demo: a healthy deployment passes, and each way a
// deployment goes out of step is reported on a line of its own, a failed fetch with its cause.
#include "support/ChildProcess.h"
#include "support/HttpServerThread.h"
#include "support/SilentListener.h"
#include "support/TempDir.h"
#include "support/TextFile.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadText;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteText;

// A plain movie: "FWS", version 10, the file's length (little-endian), then a body.
std::string PlainMovie() {
    std::string body(40, '\x11');
    std::string movie = "FWS\x0a";
    const uint32_t length = static_cast<uint32_t>(8 + body.size());
    for (int shift = 0; shift < 32; shift += 8)
        movie += static_cast<char>(length >> shift);
    return movie + body;
}

class InspectOnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("LAUNCHER_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        fs::copy(fs::path(source) / "demo/package/config", dir / "config", fs::copy_options::recursive);
        std::smatch key;
        std::string settings = ReadText(dir / "config/cg.txt");
        ASSERT_TRUE(std::regex_search(settings, key, std::regex("\naesKey=([^\r\n]*)")));
        aesKey = key[1];

        fs::create_directories(dir / "resources/img");
        WriteText(dir / "resources/img/a.png", std::string(3000, 'p'));
        WriteText(dir / "resources/text.txt", "hello from the content server\n");
        WriteText(dir / "resources/table.dat", std::string(500, 'd'));
        WriteText(dir / "movie.swf", PlainMovie());
        Encrypt(aesKey, dir / "loader.dat");
        BuildContent();

        fs::create_directories(dir / "update");
        WriteText(dir / "update/version.txt", "1.0\n");
        fs::copy(fs::path(source) / "demo/login", dir / "login", fs::copy_options::recursive);
        backend = std::make_unique<ChildProcess>(std::vector<std::string>{
            BuiltProgram("launcher-tool"), "serve-demo", "--content", content.string(), "--update",
            (dir / "update").string(), "--login", (dir / "login").string()});
        int port = backend->ReadPort();
        ASSERT_GT(port, 0);
        backendBase = "http://127.0.0.1:" + std::to_string(port);
        start = backendBase + "/game/start";

        // The demo package with its start address, behind a small executable.
        settings = std::regex_replace(settings, std::regex("\nfirstUrl=[^\n]*"), "\nfirstUrl=" + start);
        settings = std::regex_replace(settings, std::regex("@DEMO_PORT@"), std::to_string(port));
        WriteText(dir / "config/cg.txt", settings);
        auto packed = RunTool({"pack", "--exe", "/bin/true", "--config", (dir / "config").string(), "--out",
                               packaged.string()});
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
    }

    void Encrypt(const std::string& key, const fs::path& out) {
        auto encrypted = RunTool(
            {"encrypt-frame", "--key", key, "--in", (dir / "movie.swf").string(), "--out", out.string()});
        ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
    }

    void BuildContent() {
        fs::remove_all(content);
        auto built = RunTool({"build-content", "--resources", (dir / "resources").string(), "--loader",
                              (dir / "loader.dat").string(), "--out", content.string()});
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }

    // The problem lines of the report: the indented lines under "problems (N):".
    std::vector<std::string> Problems(const std::string& report) {
        std::vector<std::string> lines;
        size_t header = report.find("problems (");
        if (header == std::string::npos)
            return lines;
        std::istringstream rest(report.substr(report.find('\n', header) + 1));
        for (std::string line; std::getline(rest, line);)
            if (line.rfind("  ", 0) == 0)
                lines.push_back(line.substr(2));
        return lines;
    }

    // The package's settings with key set to value in [global] (replaced, or added first).
    void SetGlobal(const std::string& key, const std::string& value, const fs::path& config) {
        std::string settings = ReadText(config / "cg.txt");
        const std::regex line("\n" + key + "=[^\r\n]*");
        settings = std::regex_search(settings, line)
                       ? std::regex_replace(settings, line, "\n" + key + "=" + value)
                       : std::regex_replace(settings, std::regex("\\[global\\]\r?\n"),
                                            "[global]\n" + key + "=" + value + "\n");
        WriteText(config / "cg.txt", settings);
    }

    void Pack(const fs::path& config, const fs::path& out) {
        auto packed =
            RunTool({"pack", "--exe", "/bin/true", "--config", config.string(), "--out", out.string()});
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
    }

    // A key pair of keygen; the public key as the package's updateKey value.
    std::string Keygen(const std::string& name) {
        auto made = RunTool({"keygen", "--out", (dir / "keys" / name).string()});
        std::smatch key;
        if (made.exitCode != 0 || !std::regex_search(made.out, key, std::regex("updateKey=(\\S+)"))) {
            ADD_FAILURE() << made.out << made.err;
            return {};
        }
        return key[1];
    }

    void Sign(const std::string& keyName) {
        auto signed_ = RunTool({"sign-update", "--key", (dir / "keys" / (keyName + ".key")).string(), "--exe",
                                (dir / "update/launcher").string()});
        ASSERT_EQ(signed_.exitCode, 0) << signed_.err;
    }

    TempDir dir;
    fs::path content = dir / "content";
    fs::path packaged = dir / "packaged";
    std::string aesKey, start, backendBase;
    std::unique_ptr<ChildProcess> backend;
};

TEST_F(InspectOnlineTest, HealthyDeploymentHasNoProblem) {
    auto report = RunTool({"inspect", packaged.string(), "--online", "--resources", "10"});
    EXPECT_EQ(report.exitCode, 0) << report.out << report.err;
    EXPECT_NE(report.out.find("no problems found"), std::string::npos) << report.out;
}

TEST_F(InspectOnlineTest, LoaderUnderAnotherKeyIsReported) {
    Encrypt("AnotherKey-16byt", dir / "loader.dat");
    BuildContent(); // the check file follows the new loader: only the key is wrong
    auto report = RunTool({"inspect", packaged.string(), "--online"});
    EXPECT_EQ(report.exitCode, 1);
    auto problems = Problems(report.out);
    ASSERT_EQ(problems.size(), 1u) << report.out;
    EXPECT_EQ(problems[0],
              "loader: " + start.substr(0, start.find("/game/")) +
                  "/cdn/GameLoader.dat does not decrypt with the package's aesKey to a SWF movie");
}

TEST_F(InspectOnlineTest, CheckFileOutOfStepIsReported) {
    // The dictionary's value is one higher than the served dictionary's; the loader's is right.
    std::string check = ReadText(content / "hashkey.txt");
    std::smatch values;
    ASSERT_TRUE(std::regex_match(check, values, std::regex("(\\d+) (\\d+)\n")));
    const std::string stale = std::to_string(std::stoull(values[2]) + 1);
    WriteText(content / "hashkey.txt", std::string(values[1]) + " " + stale + "\n");
    auto report = RunTool({"inspect", packaged.string(), "--online"});
    EXPECT_EQ(report.exitCode, 1);
    auto problems = Problems(report.out);
    ASSERT_EQ(problems.size(), 1u) << report.out;
    EXPECT_EQ(problems[0], "check file: the dictionary's value is " + stale +
                               ", the served dictionary's is " + std::string(values[2]) +
                               " (players download it at every start)");
}

TEST_F(InspectOnlineTest, DamagedResourceIsReportedOnlyWhenChecked) {
    // Same length, other bytes: the CRC-32 of a listed type tells them apart.
    WriteText(content / "text.txt", "HELLO FROM THE CONTENT SERVER\n");
    auto unchecked = RunTool({"inspect", packaged.string(), "--online"});
    EXPECT_EQ(unchecked.exitCode, 0) << unchecked.out;

    auto report = RunTool({"inspect", packaged.string(), "--online", "--resources", "3"});
    EXPECT_EQ(report.exitCode, 1);
    auto problems = Problems(report.out);
    ASSERT_EQ(problems.size(), 1u) << report.out;
    EXPECT_EQ(problems[0].rfind("resource text.txt: the served file's check value is ", 0), 0u)
        << problems[0];

    fs::remove(content / "img/a.png");
    report = RunTool({"inspect", packaged.string(), "--online", "--resources", "3"});
    problems = Problems(report.out);
    ASSERT_EQ(problems.size(), 2u) << report.out;
    EXPECT_EQ(problems[0], "resource img/a.png: " + backendBase +
                               "/cdn/img/a.png cannot be fetched: the server answered 404");
}

// A recorded list goes into the tree under the package's prefetchList name; build-content names
// the entries the launcher will skip, and inspect reports them against the served dictionary.
TEST_F(InspectOnlineTest, PrefetchListEntriesTheLauncherSkipsAreReported) {
    const std::string list = "img/a.png\r\ntext.txt\nimg/gone.png\n\n../hashkey.txt\n";
    WriteText(dir / "opening.rec", list);
    std::string settings = std::regex_replace(ReadText(dir / "config/cg.txt"), std::regex("\nfirstUrl="),
                                              "\nprefetchList=opening.txt\nfirstUrl=");
    WriteText(dir / "config/cg.txt", settings);
    ASSERT_EQ(RunTool({"pack", "--exe", "/bin/true", "--config", (dir / "config").string(), "--out",
                       packaged.string()})
                  .exitCode,
              0);
    fs::remove_all(content);
    std::vector<std::string> build{"build-content",
                                   "--resources",
                                   (dir / "resources").string(),
                                   "--loader",
                                   (dir / "loader.dat").string(),
                                   "--out",
                                   content.string(),
                                   "--prefetch",
                                   (dir / "opening.rec").string()};
    auto taken = RunTool(build); // without the package the list keeps its own name
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(ReadText(content / "opening.rec"), list);
    build.insert(build.end(), {"--package", packaged.string()});
    auto built = RunTool(build);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(built.out.find("prefetchList=opening.txt (4 names)"), std::string::npos) << built.out;
    EXPECT_NE(built.err.find("the launcher skips the prefetch list's img/gone.png: not in the dictionary"),
              std::string::npos)
        << built.err;
    EXPECT_EQ(ReadText(content / "opening.txt"), list);

    auto report = RunTool({"inspect", packaged.string(), "--online"});
    EXPECT_EQ(report.exitCode, 1);
    EXPECT_EQ(Problems(report.out),
              (std::vector<std::string>{
                  "prefetch list: img/gone.png: not in the dictionary (the launcher skips it)",
                  "prefetch list: ../hashkey.txt: a name the service refuses (the launcher "
                  "skips it)"}))
        << report.out;

    // A list cannot take the place of a resource.
    WriteText(dir / "text.txt", "img/a.png\n");
    build[build.size() - 3] = (dir / "text.txt").string();
    build.resize(build.size() - 2);
    auto clash = RunTool(build);
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("the prefetch list's name text.txt is taken by another file of the tree"),
              std::string::npos)
        << clash.err;
}

TEST_F(InspectOnlineTest, MissingVersionFileIsReported) {
    fs::remove(dir / "update/version.txt");
    auto report = RunTool({"inspect", packaged.string(), "--online"});
    EXPECT_EQ(report.exitCode, 1);
    auto problems = Problems(report.out);
    ASSERT_EQ(problems.size(), 1u) << report.out;
    EXPECT_EQ(problems[0],
              "update server: " + backendBase +
                  "/update/version.txt cannot be fetched: the server answered 404 (players never "
                  "hear of a new version)");
}

// A port that refuses connections and stays this test's: bound, never listening.
class RefusingPort {
public:
    RefusingPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port_ = -1;
};

// Each fault of a deployment that players would meet, on a signed update of a newer version and
// the login page: one problem line that names it and its cause.
TEST_F(InspectOnlineTest, DeploymentFaultsNameTheirCause) {
    const std::string updateKey = Keygen("update");
    const std::string otherKey = Keygen("other");
    ASSERT_FALSE(updateKey.empty());
    ASSERT_FALSE(otherKey.empty());
    SetGlobal("updateKey", updateKey, dir / "config");
    Pack(dir / "config", packaged);
    // The update: the same package as version 1.1, announced by the version file and signed.
    fs::copy(dir / "config", dir / "config-1.1", fs::copy_options::recursive);
    SetGlobal("version", "1.1", dir / "config-1.1");
    Pack(dir / "config-1.1", dir / "update/launcher");
    Sign("update");
    WriteText(dir / "update/version.txt", "1.1\n");
    auto healthy = RunTool({"inspect", packaged.string(), "--online"});
    ASSERT_EQ(healthy.exitCode, 0) << healthy.out << healthy.err;

    // The login page on servers of its own: one with a certificate nobody trusts, one that never
    // answers, a port that refuses.
    const fs::path certificate = dir / "self-signed.pem", privateKey = dir / "self-signed.key";
    ASSERT_EQ(testing_support::RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                           "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                                           "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                           "-keyout", privateKey.string(), "-out", certificate.string()},
                                          30000)
                  .exitCode,
              0);
    httplib::SSLServer tls(certificate.c_str(), privateKey.c_str());
    tls.Get("/login", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html></html>", "text/html");
    });
    testing_support::HttpServerThread serving(tls);
    testing_support::SilentListener silent;
    RefusingPort refusing;
    ASSERT_GT(silent.port(), 0);
    ASSERT_GT(refusing.port(), 0);
    const std::string loginPage = backendBase + "/login/index.html";
    const std::string tlsPage = "https://127.0.0.1:" + std::to_string(serving.port()) + "/login";
    const std::string silentPage = "http://127.0.0.1:" + std::to_string(silent.port()) + "/login";
    const std::string refusedPage = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/login";
    const std::string refused = " (players download it at every start and refuse it)";

    struct Case {
        const char* fault;
        std::function<void()> make, undo;
        std::string problem;        // the whole line, or its start when `detail` is set
        std::string detail = {};    // the rest of the line holds this (libcurl's own words)
        const char* timeout = "30"; // seconds
    };
    const std::string settings = ReadText(dir / "config/cg.txt");
    const std::string loginText = ReadText(dir / "login/index.html");
    auto loginAt = [&](const std::string& page) {
        std::string moved = settings;
        moved.replace(moved.find(loginPage), loginPage.size(), page);
        WriteText(dir / "config/cg.txt", moved);
        Pack(dir / "config", packaged);
    };
    auto loginBack = [&] { loginAt(loginPage); };
    auto signAgain = [&] { Sign("update"); };
    const Case cases[] = {
        {"no signature", [&] { fs::remove(dir / "update/launcher.sig"); }, signAgain,
         "update signature: " + backendBase +
             "/update/launcher.sig cannot be fetched: the server answered 404" + refused},
        {"signed with another key", [&] { Sign("other"); }, signAgain,
         "update signature: " + backendBase + "/update/launcher.sig: signature does not match the download" +
             refused},
        {"version file newer than the served update", [&] { WriteText(dir / "update/version.txt", "1.2\n"); },
         [&] { WriteText(dir / "update/version.txt", "1.1\n"); },
         "update: " + backendBase +
             "/update/launcher: its package carries version 1.1, the version file announces 1.2" + refused},
        {"no update served", [&] { fs::rename(dir / "update/launcher", dir / "launcher-1.1"); },
         [&] { fs::rename(dir / "launcher-1.1", dir / "update/launcher"); },
         "update: " + backendBase +
             "/update/launcher cannot be fetched: the server answered 404 (players never get version 1.1)"},
        {"login page missing", [&] { fs::remove(dir / "login/index.html"); },
         [&] { WriteText(dir / "login/index.html", loginText); },
         "login page: " + loginPage +
             " cannot be fetched: the server answered 404 (players see no login page)"},
        {"login server refuses", [&] { loginAt(refusedPage); }, loginBack,
         "login page: " + refusedPage + " cannot be fetched: no connection (", "Couldn't connect to server"},
        {"certificate not trusted", [&] { loginAt(tlsPage); }, loginBack,
         "login page: " + tlsPage + " cannot be fetched: the server's certificate is not trusted (",
         "self-signed certificate"},
        {"login server silent", [&] { loginAt(silentPage); }, loginBack,
         "login page: " + silentPage + " cannot be fetched: timed out (players see no login page)", "", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        c.make();
        auto report = RunTool({"inspect", packaged.string(), "--online", "--timeout", c.timeout});
        EXPECT_EQ(report.exitCode, 1) << report.out << report.err;
        auto problems = Problems(report.out);
        c.undo(); // back to the healthy deployment
        ASSERT_EQ(problems.size(), 1u) << report.out;
        if (c.detail.empty()) {
            EXPECT_EQ(problems[0], c.problem);
        } else {
            EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
            EXPECT_NE(problems[0].find(c.detail, c.problem.size()), std::string::npos) << problems[0];
        }
    }
}

TEST_F(InspectOnlineTest, StartAddressFromTheCommandLine) {
    // A package without firstUrl needs --start.
    std::string settings =
        std::regex_replace(ReadText(dir / "config/cg.txt"), std::regex("\nfirstUrl=[^\n]*"), "\nfirstUrl=");
    WriteText(dir / "config/cg.txt", settings);
    ASSERT_EQ(RunTool({"pack", "--exe", "/bin/true", "--config", (dir / "config").string(), "--out",
                       packaged.string()})
                  .exitCode,
              0);
    auto missing = RunTool({"inspect", packaged.string(), "--online"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("--start"), std::string::npos) << missing.err;
    auto report = RunTool({"inspect", packaged.string(), "--online", "--start", start});
    EXPECT_EQ(report.exitCode, 0) << report.out;

    auto wrong = RunTool({"inspect", packaged.string(), "--online", "--start", start + "/nowhere"});
    EXPECT_EQ(wrong.exitCode, 1);
    auto problems = Problems(wrong.out);
    ASSERT_EQ(problems.size(), 1u) << wrong.out;
    EXPECT_EQ(problems[0].rfind("start data: " + start + "/nowhere?connectPort=", 0), 0u) << problems[0];
}

// Start data a browser would take but the launcher fails: a content address longer than the
// resource service keeps, and a success other than 200.
TEST_F(InspectOnlineTest, StartDataTheLauncherFailsIsReported) {
    const std::string backendBase = start.substr(0, start.find("/game/"));
    // Dot segments make the address long and still lead to the content.
    std::string longCdn = backendBase + "/cdn/";
    while (longCdn.size() <= 127)
        longCdn += "./";
    struct Case {
        const char* name;
        std::string cdnUrl;
        int status;
        std::string problem; // after "start data: " and the address
    } cases[] = {
        {"long cdnUrl", longCdn, 200,
         " is " + std::to_string(longCdn.size()) +
             " bytes with its final slash; the resource service keeps 127 (the game's resources fail)"},
        {"status 203", backendBase + "/cdn/", 203, " answers with status 203 (the launcher takes only 200)"},
    };
    for (const Case& c : cases) {
        httplib::Server game;
        game.Get("/game/start", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            response.set_content("<root><flashVars>a=1</flashVars><cdnUrl>" + c.cdnUrl +
                                     "</cdnUrl><asynUrl>" + backendBase + "/game/notice</asynUrl></root>",
                                 "text/xml");
        });
        testing_support::HttpServerThread serving(game);
        auto report =
            RunTool({"inspect", packaged.string(), "--online", "--start", serving.Url("/game/start")});
        EXPECT_EQ(report.exitCode, 1) << c.name << report.out;
        auto problems = Problems(report.out);
        ASSERT_EQ(problems.size(), 1u) << c.name << report.out;
        EXPECT_EQ(problems[0].rfind("start data: ", 0), 0u) << problems[0];
        EXPECT_TRUE(problems[0].ends_with(c.problem)) << problems[0];
    }
}

} // namespace
