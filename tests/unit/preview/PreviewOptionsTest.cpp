/*
 * Checks ParsePreviewOptions on argument lists. It returns -1 when the options were read and the
 * preview goes on, 0 for --help, and kUsageError with a message on the error stream. Parse builds
 * argv with a program name first and lets the parser fill PreviewOptions.
 */
#include "preview/PreviewOptions.h"

#include <gtest/gtest.h>

#include <sstream>

using preview::ParsePreviewOptions;
using preview::PreviewOptions;

namespace {

// The pointers in argv point into `arguments`, a copy that lives until Parse returns, so they stay
// valid for the call. Normal output is discarded.
int Parse(std::vector<std::string> arguments, PreviewOptions& options, std::string* err = nullptr) {
    arguments.insert(arguments.begin(), "launcher-preview");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out, error;
    const int status = ParsePreviewOptions(int(argv.size()), argv.data(), options, out, error);
    if (err)
        *err = error.str();
    return status;
}

TEST(PreviewOptions, EveryOptionIsRead) {
    PreviewOptions options;
    // The movie may stand between options, and --socket and --answer can repeat and keep their
    // order. An answer splits at its first '=' only, and a bracketed IPv6 host loses its brackets.
    ASSERT_EQ(Parse({"--socket", "game.example.com:443=127.0.0.1:9000", "movie.swf", "--key",
                     "0123456789abcdef", "--flashvars", "a=1&b=2", "--answer", "Name=a=b c", "--socket",
                     "[::1]:80=[::1]:8080", "--answer", "Other=", "--seconds", "30", "--size", "1024x768"},
                    options),
              -1);
    EXPECT_EQ(options.movie, "movie.swf");
    EXPECT_EQ(options.key, "0123456789abcdef");
    EXPECT_EQ(options.flashVars, "a=1&b=2");
    ASSERT_EQ(options.sockets.size(), 2u);
    EXPECT_EQ(options.sockets[0].host, "game.example.com");
    EXPECT_EQ(options.sockets[0].port, 443);
    EXPECT_EQ(options.sockets[0].targetHost, "127.0.0.1");
    EXPECT_EQ(options.sockets[0].targetPort, 9000);
    EXPECT_EQ(options.sockets[1].host, "::1");
    EXPECT_EQ(options.sockets[1].targetPort, 8080);
    const std::vector<std::pair<std::string, std::string>> answers{{"Name", "a=b c"}, {"Other", ""}};
    EXPECT_EQ(options.answers, answers);
    EXPECT_EQ(options.seconds, 30u);
    EXPECT_EQ(options.width, 1024);
    EXPECT_EQ(options.height, 768);
}

TEST(PreviewOptions, DefaultsRunUntilTheWindowCloses) {
    PreviewOptions options;
    ASSERT_EQ(Parse({"movie.swf"}, options), -1);
    EXPECT_FALSE(options.seconds.has_value());
    EXPECT_TRUE(options.key.empty());
    EXPECT_TRUE(options.sockets.empty());
    // Without --size the window is 800 by 600.
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
}

TEST(PreviewOptions, UsageErrorsEndWithStatusTwo) {
    // Each case breaks one rule next to an accepted form: a 15-character key where 16 pass, ports
    // 0 and 65536, an IPv6 host without brackets, a missing host or answer name, a width of 0 or
    // 9000, seconds of 0 or below, and two movies or none.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"a.swf", "b.swf"},
        {"movie.swf", "--seconds", "x"},
        {"movie.swf", "--seconds", "0"},
        {"movie.swf", "--seconds", "-5"},
        {"movie.swf", "--key", "0123456789abcde"},
        {"movie.swf", "--key"},
        {"movie.swf", "--socket", "game.test:80"},
        {"movie.swf", "--socket", "game.test:0=127.0.0.1:80"},
        {"movie.swf", "--socket", "game.test:80=127.0.0.1:65536"},
        {"movie.swf", "--socket", "::1:80=127.0.0.1:80"},
        {"movie.swf", "--socket", ":80=127.0.0.1:80"},
        {"movie.swf", "--answer", "=text"},
        {"movie.swf", "--answer", "no equals sign"},
        {"movie.swf", "--size", "800"},
        {"movie.swf", "--size", "0x600"},
        {"movie.swf", "--size", "9000x600"},
        {"movie.swf", "--no-such-option"},
    };
    for (const auto& arguments : cases) {
        PreviewOptions options;
        std::string err;
        EXPECT_EQ(Parse(arguments, options, &err), preview::kUsageError)
            << (arguments.empty() ? "(none)" : arguments.back());
        EXPECT_NE(err, "");
    }
}

TEST(PreviewOptions, HelpEndsWithStatusZero) {
    PreviewOptions options;
    EXPECT_EQ(Parse({"--help"}, options), 0);
}

} // namespace
