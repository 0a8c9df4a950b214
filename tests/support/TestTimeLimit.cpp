// Linked into every test program: a test that runs past its limit ends the program with a line
// that names it, so a hang (a modal loop nobody closes, a wait that never returns) fails within
// minutes instead of holding the whole run. LAUNCHER_TEST_LIMIT_SECONDS sets the limit.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr unsigned kDefaultLimitSeconds = 120;
constexpr int kExitCode = 124; // what timeout(1) uses

char g_message[640];

unsigned LimitSeconds() {
    const char* text = std::getenv("LAUNCHER_TEST_LIMIT_SECONDS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 3600 ? static_cast<unsigned>(value) : kDefaultLimitSeconds;
}

// Only async-signal-safe calls here: the test may be anywhere, holding any lock.
void OnLimit(int) {
    const ssize_t ignored = write(STDERR_FILENO, g_message, std::strlen(g_message));
    (void)ignored;
    _exit(kExitCode);
}

class TimeLimit : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        const unsigned limit = LimitSeconds();
        std::snprintf(g_message, sizeof g_message, "\n*** %s.%s ran longer than its limit of %u s\n",
                      test.test_suite_name(), test.name(), limit);
        alarm(limit);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }
};

struct Installer {
    Installer() {
        std::signal(SIGALRM, OnLimit);
        ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit);
    }
};

[[maybe_unused]] const Installer g_installer;

} // namespace
