/*
 * Starts programs detached from this process, reads when this process started, and records quit
 * requests. StartDetachedProcess uses the starter installed by SetProcessStarter, or otherwise
 * SpawnDetached. ProcessStartTime reads /proc/self/stat and /proc/stat on every call. A quit
 * request counts only on the main thread: it sets a flag that QuitRequested reports and then runs
 * the handler installed by SetQuitHandler. One mutex guards the starter and the handler.
 */
#include "platform/Process.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Guards g_starter and g_quitHandler. Callers copy a callback under it and call the copy after
// releasing it, so a callback can call SetProcessStarter or SetQuitHandler without deadlocking on
// this non-recursive mutex.
std::mutex g_mutex;
ProcessStarter g_starter;
std::function<void()> g_quitHandler;
std::atomic<bool> g_quitRequested{false};

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // argv[0] is the program path itself. The const_casts only satisfy posix_spawn's char*
    // signature.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Nothing of ours (sockets, the mapped package) is handed on to the new process.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `program` must be a path to the file. The child is not
    // waited for here.
    int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

} // namespace

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments) {
    ProcessStarter starter;
    {
        std::lock_guard lock(g_mutex);
        // The copy taken here lets another thread replace the starter while this call is still
        // using it.
        starter = g_starter;
    }
    return starter ? starter(program, arguments) : SpawnDetached(program, arguments);
}

std::chrono::system_clock::time_point ProcessStartTime() {
    using Clock = std::chrono::system_clock;
    // The start in clock ticks after boot (field 22 of /proc/self/stat, the 20th after the
    // command name, which may hold spaces and parentheses) plus the boot time in whole seconds
    // (rounded down, so the result is never late).
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The last ')' ends the command name, even when the name itself holds a ')'.
    size_t nameEnd = stat.rfind(')');
    long long ticks = -1;
    if (nameEnd != std::string::npos) {
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string field;
        // After the name, the first field is field 3 (the state), so i == 19 is field 22.
        for (int i = 0; i < 20 && fields >> field; ++i)
            if (i == 19)
                ticks = std::atoll(field.c_str());
    }
    std::ifstream system("/proc/stat");
    long long bootSeconds = -1;
    // Each line starts with its key; lines other than btime are skipped whole.
    for (std::string key; system >> key;) {
        if (key == "btime") {
            system >> bootSeconds;
            break;
        }
        system.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (ticks < 0 || bootSeconds < 0 || perSecond <= 0)
        return Clock::time_point::min();
    // Example: 12345 ticks at 100 per second gives 123450 ms after boot. The integer division
    // rounds down.
    return Clock::time_point(std::chrono::seconds(bootSeconds)) +
           std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ticks * 1000 / perSecond));
}

void SetProcessStarter(ProcessStarter starter) {
    std::lock_guard lock(g_mutex);
    g_starter = std::move(starter);
}

void TerminateProcess(int exitCode) {
    // _exit runs no atexit handlers and does not flush stdio buffers, so log lines still held in a
    // FILE buffer are lost.
    _exit(exitCode);
}

void SetQuitHandler(std::function<void()> handler) {
    std::lock_guard lock(g_mutex);
    g_quitHandler = std::move(handler);
}

bool IsMainThread() {
    // Only the thread-group leader has a thread id equal to the process id.
    return gettid() == getpid();
}

bool RequestQuit() {
    if (!IsMainThread())
        return false;
    // The flag is set before the handler runs, so QuitRequested is already true inside the
    // handler.
    g_quitRequested = true;
    std::function<void()> handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_quitHandler;
    }
    if (handler)
        handler();
    return true;
}

bool QuitRequested() {
    return g_quitRequested;
}

} // namespace platform
